#include "settingswriter.h"

namespace {

using namespace SettingsKeys;

// Which keys go under which header when the file lacks them, in the order they are inserted.
constexpr std::array<int, 5> sdlKeys = {Output, Fullscreen, WindowResolution, FullDouble, Sensitivity};
constexpr std::array<int, 2> renderKeys = {Aspect, Scaler};

// Puts the keys of `keys` that the file lacks right behind line `at`.
template<std::size_t N>
qsizetype insertMissing(QStringList &lines, qsizetype at, const std::array<int, N> &keys,
                        const std::array<bool, keyCount> &seen, const KeyLines &keyLines)
{
    qsizetype count = 0;
    for (int key : keys)
        count += seen[key] ? 0 : 1;
    lines.insert(at + 1, count, QString());
    qsizetype next = at + 1;
    for (int key : keys) {
        if (!seen[key])
            lines[next++] = keyLines[key];
    }
    return next;
}

// The first line from `from` on that is `header`, appended after an empty line when there is none.
qsizetype findHeader(QStringList &lines, qsizetype from, QLatin1String header)
{
    for (qsizetype i = from; i < lines.size(); ++i) {
        if (lines.at(i).compare(header, Qt::CaseInsensitive) == 0)
            return i;
    }
    lines.append(QString());
    lines.append(header);
    return lines.size() - 1;
}

} // namespace

QStringList rewriteSettings(QStringList lines, const KeyLines &keyLines)
{
    std::array<bool, keyCount> seen{};
    for (QString &line : lines) {
        const int key = matchKey(line);
        if (key >= 0) {
            line = keyLines[key];
            seen[key] = true;
        }
    }
    // "[render]" counts only behind "[sdl]"; when "[sdl]" had to be appended, so has "[render]".
    const qsizetype sdl = findHeader(lines, 0, QLatin1String("[sdl]"));
    const qsizetype afterSdlKeys = insertMissing(lines, sdl, sdlKeys, seen, keyLines);
    const qsizetype render = findHeader(lines, afterSdlKeys, QLatin1String("[render]"));
    insertMissing(lines, render, renderKeys, seen, keyLines);
    return lines;
}

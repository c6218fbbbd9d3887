#include "settingswriter.h"

namespace {

using namespace SettingsKeys;
using ConfigSyntax::Section;

// Which keys go under which header when the file lacks them, in the order they are inserted.
constexpr std::array<int, 5> sdlKeys = {Output, Fullscreen, WindowResolution, FullDouble, Sensitivity};
constexpr std::array<int, 2> renderKeys = {Aspect, Scaler};

// Puts the keys of `keys` that the file lacks right behind line `at`.
template<std::size_t N>
void insertMissing(QStringList &lines, qsizetype at, const std::array<int, N> &keys,
                   const std::array<bool, keyCount> &seen, const KeyLines &keyLines)
{
    const auto missing = [&](int key) { return keyLines[key] && !seen[key]; };
    qsizetype count = 0;
    for (int key : keys)
        count += missing(key) ? 1 : 0;
    lines.insert(at + 1, count, QString());
    qsizetype next = at + 1;
    for (int key : keys) {
        if (missing(key))
            lines[next++] = *keyLines[key];
    }
}

qsizetype appendHeader(QStringList &lines, QLatin1String header)
{
    lines.append(QString());
    lines.append(header);
    return lines.size() - 1;
}

} // namespace

QStringList rewriteSettings(QStringList lines, const KeyLines &keyLines)
{
    std::array<bool, keyCount> seen{};
    qsizetype sdl = -1;
    qsizetype render = -1; // counts only behind the "[sdl]" header
    ConfigSyntax::Reader reader;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const ConfigSyntax::Line read = reader.next(lines.at(i));
        if (read.kind == ConfigSyntax::Line::Header) {
            if (read.section == Section::Sdl && sdl < 0)
                sdl = i;
            else if (read.section == Section::Render && sdl >= 0 && render < 0)
                render = i;
            continue;
        }
        const int key = keyOf(read);
        if (key >= 0 && keyLines[key]) {
            lines[i] = *keyLines[key];
            seen[key] = true;
        }
    }
    // When "[sdl]" has to be appended, so has "[render]", behind it.
    if (sdl < 0)
        sdl = appendHeader(lines, QLatin1String("[sdl]"));
    if (render < 0)
        render = appendHeader(lines, QLatin1String("[render]"));
    // The later header first, so that inserting there leaves the earlier one where it is.
    insertMissing(lines, render, renderKeys, seen, keyLines);
    insertMissing(lines, sdl, sdlKeys, seen, keyLines);
    return lines;
}

#include "settingswriter.h"

namespace {

using namespace SettingsKeys;

// Which keys go under which header when the file lacks them, in the order they are inserted.
constexpr std::array<int, 5> sdlKeys = {Output, Fullscreen, WindowResolution, FullDouble, Sensitivity};
constexpr std::array<int, 2> renderKeys = {Aspect, Scaler};

// Copies lines from `next` on up to and including the first one that is `header`. Returns whether
// it was found; `next` is then the line behind it, otherwise the end.
bool copyThroughHeader(const QStringList &lines, qsizetype &next, QLatin1String header, QStringList &out)
{
    while (next < lines.size()) {
        const QString &line = lines.at(next++);
        out.append(line);
        if (line.compare(header, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

template<std::size_t N>
void insertSection(const QStringList &lines, qsizetype &next, QLatin1String header, const std::array<int, N> &keys,
                   const std::array<bool, keyCount> &seen, const KeyLines &keyLines, QStringList &out)
{
    if (!copyThroughHeader(lines, next, header, out)) {
        out.append(QString());
        out.append(header);
    }
    for (int key : keys) {
        if (!seen[key])
            out.append(keyLines[key]);
    }
}

} // namespace

QStringList rewriteSettings(const QStringList &lines, const KeyLines &keyLines)
{
    QStringList rewritten = lines;
    std::array<bool, keyCount> seen{};
    for (qsizetype i = 0; i < rewritten.size(); ++i) {
        const int key = matchKey(rewritten.at(i));
        if (key >= 0) {
            rewritten[i] = keyLines[key];
            seen[key] = true;
        }
    }

    QStringList out;
    out.reserve(rewritten.size() + 2 * 2 + keyCount);
    qsizetype next = 0;
    // The "[render]" header counts only behind the "[sdl]" one; when "[sdl]" was appended, so is it.
    insertSection(rewritten, next, QLatin1String("[sdl]"), sdlKeys, seen, keyLines, out);
    insertSection(rewritten, next, QLatin1String("[render]"), renderKeys, seen, keyLines, out);
    while (next < rewritten.size())
        out.append(rewritten.at(next++));
    return out;
}

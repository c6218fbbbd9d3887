#include "settingskeys.h"

namespace SettingsKeys {

namespace {
const std::array<QLatin1String, keyCount> prefixes = {
    QLatin1String("output="),
    QLatin1String("fullscreen="),
    QLatin1String("aspect="),
    QLatin1String("scaler="),
    QLatin1String("windowresolution="),
    QLatin1String("fulldouble="),
    QLatin1String("sensitivity="),
};
} // namespace

QLatin1String prefix(int key)
{
    return prefixes.at(key);
}

int matchKey(const QString &line)
{
    // Most lines of a file are no key lines; their first character already tells.
    if (line.isEmpty())
        return -1;
    const QChar first = line.front();
    for (int key = 0; key < keyCount; ++key) {
        if (first == QLatin1Char(prefixes[key].front()) && line.startsWith(prefixes[key], Qt::CaseSensitive))
            return key;
    }
    return -1;
}

Values readValues(const QStringList &lines)
{
    Values values;
    for (const QString &line : lines) {
        const int key = matchKey(line);
        if (key >= 0)
            values[key] = line.mid(prefixes[key].size());
    }
    return values;
}

} // namespace SettingsKeys

/*
 * Backs the key functions with one table of prefixes and sections indexed by Key, so prefix and
 * section are lookups and keyOf tries each entry. readValues passes lines through one
 * ConfigSyntax::Reader in order, so a key's later line overwrites its earlier one.
 */
#include "settingskeys.h"

namespace SettingsKeys {

namespace {

struct KeyInfo {
    QLatin1String prefix;
    ConfigSyntax::Section section;
};

using ConfigSyntax::Section;

// Entries must follow the Key enum's order, since the enum value is the index.
const std::array<KeyInfo, keyCount> keys = {{
    {QLatin1String("output="), Section::Sdl},
    {QLatin1String("fullscreen="), Section::Sdl},
    {QLatin1String("aspect="), Section::Render},
    {QLatin1String("scaler="), Section::Render},
    {QLatin1String("windowresolution="), Section::Sdl},
    {QLatin1String("fulldouble="), Section::Sdl},
    {QLatin1String("sensitivity="), Section::Sdl},
}};

} // namespace

QLatin1String prefix(int key)
{
    return keys.at(key).prefix;
}

ConfigSyntax::Section section(int key)
{
    return keys.at(key).section;
}

int keyOf(const ConfigSyntax::Line &line)
{
    if (line.kind != ConfigSyntax::Line::Setting
        || (line.section != Section::Sdl && line.section != Section::Render))
        return -1;
    for (int key = 0; key < keyCount; ++key) {
        // The name is the prefix without its "=", "aspect" for "aspect="; equal sizes are checked
        // before the case-blind comparison.
        const QLatin1String name = keys[key].prefix.chopped(1);
        if (keys[key].section == line.section && line.name.size() == name.size()
            && line.name.compare(name, Qt::CaseInsensitive) == 0)
            return key;
    }
    return -1;
}

Qt::CaseSensitivity itemCase(int key)
{
    return key == Scaler ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

Values readValues(const QStringList &lines)
{
    Values values;
    ConfigSyntax::Reader reader;
    for (const QString &line : lines) {
        const ConfigSyntax::Line read = reader.next(line);
        const int key = keyOf(read);
        if (key >= 0)
            values[key] = read.value.toString();
    }
    return values;
}

} // namespace SettingsKeys

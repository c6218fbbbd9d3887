#ifndef SETTINGSKEYS_H
#define SETTINGSKEYS_H

#include "configsyntax.h"

#include <QLatin1String>
#include <QStringList>

#include <array>
#include <optional>

// The seven DOSBox settings the pages edit. Each is a key only in its own section: "output",
// "fullscreen", "windowresolution", "fulldouble" and "sensitivity" in "[sdl]", "aspect" and
// "scaler" in "[render]"; a setting of the same name anywhere else is not that key.
namespace SettingsKeys {

enum Key {
    Output,
    Fullscreen,
    Aspect,
    Scaler,
    WindowResolution,
    FullDouble,
    Sensitivity,
};
constexpr int keyCount = 7;

// "output=", "fullscreen=", ... in the order above: how a key's line begins when it is written.
QLatin1String prefix(int key);

// The section a key belongs to.
ConfigSyntax::Section section(int key);

// The key a line that ConfigSyntax::Reader read is, or -1.
int keyOf(const ConfigSyntax::Line &line);

// How a list key's value names an item of its list. The emulator takes the scaler's name only in
// lower case (it uses its default for "HQ2X"), and the output and window size in any letter case.
Qt::CaseSensitivity itemCase(int key);

// The value each key has after reading `lines` in order: the trimmed value of its last line in
// its own section; nullopt for a key that no line sets.
using Values = std::array<std::optional<QString>, keyCount>;
Values readValues(const QStringList &lines);

} // namespace SettingsKeys

#endif

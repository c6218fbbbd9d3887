#ifndef SETTINGSKEYS_H
#define SETTINGSKEYS_H

#include <QLatin1String>
#include <QStringList>

#include <array>
#include <optional>

// The seven DOSBox settings the pages edit. A key counts only at the very start of a line and
// only in exactly this letter case; its value is the rest of the line, taken whole.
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

// "output=", "fullscreen=", ... in the order above, which is the order a line is tested in.
QLatin1String prefix(int key);

// The key whose prefix `line` begins with, or -1. No prefix begins another, so at most one matches.
int matchKey(const QString &line);

// The value each key has after reading `lines` in order: the last occurrence wins; nullopt for a
// key that no line names.
using Values = std::array<std::optional<QString>, keyCount>;
Values readValues(const QStringList &lines);

} // namespace SettingsKeys

#endif

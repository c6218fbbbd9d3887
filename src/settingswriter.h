#ifndef SETTINGSWRITER_H
#define SETTINGSWRITER_H

#include "settingskeys.h"

#include <QString>
#include <QStringList>

#include <array>

// The line a save writes for each key, in SettingsKeys order: the key's prefix followed by the
// value the pages show, e.g. "output=Surface" or "scaler=" for a list with no current item.
using KeyLines = std::array<QString, SettingsKeys::keyCount>;

// The lines of a configuration file after saving `keyLines` into it.
//
// Every line that begins with a key's prefix becomes that key's line, wherever it stands and
// however often. Keys the file names nowhere are inserted right after the first line that is
// "[sdl]" ("output=", "fullscreen=", "windowresolution=", "fulldouble=", "sensitivity=") and after
// the first "[render]" line behind it ("aspect=", "scaler="), headers compared whole and in any
// letter case; a header that is not found is appended at the end after an empty line. Every other
// line is kept as it is and in its order.
//
// Taking `lines` by value lets a caller that no longer needs them hand them over with std::move,
// so that a large file is rewritten in place.
QStringList rewriteSettings(QStringList lines, const KeyLines &keyLines);

#endif

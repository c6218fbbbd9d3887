#ifndef SETTINGSWRITER_H
#define SETTINGSWRITER_H

#include "settingskeys.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The line a save writes for each key, in SettingsKeys order: the key's prefix followed by the
// value the pages show, e.g. "output=Surface". nullopt for a list that shows no item because the
// file's value is none of its items: the file keeps that value.
using KeyLines = std::array<std::optional<QString>, SettingsKeys::keyCount>;

// The lines of a configuration file after saving `keyLines` into it, read as ConfigSyntax reads
// them.
//
// Every line that sets a key in the key's own section becomes that key's line, however often the
// key stands there. A line of the same name in another section is not the key and stays as it is.
// Keys the file does not set are inserted right after the first "[sdl]" header ("output",
// "fullscreen", "windowresolution", "fulldouble", "sensitivity") and after the first "[render]"
// header behind it ("aspect", "scaler"); a header that is not found is appended at the end after
// an empty line. A key with no line to write keeps its lines and is not inserted. Every other line
// is kept as it is and in its order.
//
// Taking `lines` by value lets a caller that no longer needs them hand them over with std::move,
// so that a large file is rewritten in place.
QStringList rewriteSettings(QStringList lines, const KeyLines &keyLines);

#endif

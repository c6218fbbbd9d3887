#ifndef CONFIGSYNTAX_H
#define CONFIGSYNTAX_H

#include <QStringView>

// DOSBox 0.74's configuration syntax, read line by line the way the emulator reads it. The rules
// were taken from the emulator itself, by having it dump what it uses (config -writeconf):
//
// - A line is trimmed of blanks (space, tab, carriage return, form feed) at both ends.
// - An empty line, or one that starts with "#" or "%", is a comment.
// - A line that starts with "[" is a section header when it holds "]": the section's name is the
//   text between "[" and the first "]", in any letter case; what follows "]" does not matter. A
//   "[" line without "]" is passed over.
// - A header of a section the emulator does not know ("[glide]", "[ sdl]") leaves the lines
//   after it in the section before it. Lines before the first known header belong to no section.
//   A section may appear more than once; its settings add up.
// - Any other line with "=" is a setting: the name is the text before the first "=", the value
//   the text after it, both trimmed; names match in any letter case. The emulator compares names
//   as C strings, so a name ends at a NUL character.
// - A setting that stands more than once in its section takes the value of its last line.
namespace ConfigSyntax {

// The sections that matter here; Other stands for every other section the emulator knows.
enum class Section {
    None, // before the first header the emulator knows
    Sdl,
    Render,
    Serial,
    Other,
    Unknown, // only as what a header names: a section the emulator does not know
};

struct Line {
    enum Kind {
        Skipped, // a comment, a line the emulator takes nothing from, or a line of another section
        Header,
        Setting, // a setting in [sdl], [render] or [serial]; the settings of other sections are not read
    };
    Kind kind = Skipped;
    // A header: the section it names. A setting: the section it belongs to, Sdl, Render or Serial.
    Section section = Section::None;
    QStringView name;  // a setting's name, trimmed
    QStringView value; // a setting's value, trimmed
};

// Reads the lines of one file in order, keeping track of the section they are in.
class Reader
{
public:
    // The views in the result point into `line`.
    Line next(QStringView line);

private:
    Section m_section = Section::None;
};

// What the emulator makes of a true/false setting: the value's first word, in any letter case,
// is false when it is "off" or begins with "0", "d" or "f" (false, 0, disabled); anything else,
// the empty value and "yes" and "no" included, is true.
bool readFlag(QStringView value);

// What the emulator makes of a whole-number setting: the decimal number at the start of the
// value (after white space, with an optional sign), cut to the range of int; 0 when there is none.
int readNumber(QStringView value);

} // namespace ConfigSyntax

#endif

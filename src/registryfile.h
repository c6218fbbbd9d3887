#ifndef REGISTRYFILE_H
#define REGISTRYFILE_H

#include <QByteArray>
#include <QList>
#include <QString>

// The UTF-8 text file that stands in for the registry where there is none. A line "[NAME]" starts
// the subkey NAME, and each "NAME=value" line below it is one of its values; a line whose first
// character other than a blank is ";" or "#" is a comment, and other lines without "=" are passed
// over, as are values before the first subkey. Everything is taken literally: the value is the text
// after the first "=", with blanks (spaces and tabs) trimmed at both ends and, if it then starts and
// ends with a double quote, those two quotes removed; there are no escapes, lists or inline
// comments. Subkey and value names are trimmed too and otherwise taken as written ("General" is an
// ordinary name).
namespace RegistryFile {

struct Entry {
    QString subkey;
    QString name; // null for the "[NAME]" line that starts the subkey
    QString value;
};

// The subkey lines and value lines of the file's `bytes`, in the file's order.
QList<Entry> parse(const QByteArray &bytes);

} // namespace RegistryFile

#endif

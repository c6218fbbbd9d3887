#ifndef CONFIGFILE_H
#define CONFIGFILE_H

#include <QByteArray>
#include <QStringList>

#include <functional>

// Reading and writing DOSBox configuration files line by line without changing a byte the
// program does not mean to change. Every byte is read as the Latin-1 character of the same code
// and written back as that byte, so paths and DOS code-page text in a file survive a rewrite.
namespace ConfigFile {

// A game's configuration file: `baseName` followed by `ending` (".conf", "_addon.conf",
// "_client.conf", ...) in the game folder.
QString filePath(const QString &gameFolder, const QString &baseName, const QString &ending);

// Splits bytes into lines. A line feed, with any carriage returns right before it, ends a line and
// is not part of it; a last line without a line feed is a line too, without its carriage returns.
QStringList splitLines(const QByteArray &bytes);

// Each line as Latin-1 bytes followed by a single line feed.
QByteArray joinLines(const QStringList &lines);

// Reads the whole file into `lines`. Only a regular file is read (a symbolic link to one is
// followed); anything else is refused without waiting on it. On failure returns false and says why
// in `errorString`.
bool readLines(const QString &fileName, QStringList *lines, QString *errorString = nullptr);

// Replaces the file's content with `lines`, or makes the file when there is none. A write that
// fails, a full disk, an I/O error or a kill at any moment leaves the old content whole:
// - Normally the new content goes into a new file beside the old one, which takes the old file's
//   owner, group, mode and extended attributes, reaches the disk, and only then takes the old
//   one's place. A symbolic link keeps pointing at the file it named.
// - A file with other names (hard links), or in a folder that takes no new file, is written over,
//   after the disk has been found to have room and its old content has been copied into a backup:
//   beside the file where its folder takes one, else in the user's cache folder. The backup goes
//   once the new content is on the disk; should writing fail and the old content not be put back,
//   the backup stays and `errorString` names it.
// Only a regular file is written. On failure returns false and says why in `errorString`.
bool writeLines(const QString &fileName, const QStringList &lines, QString *errorString = nullptr);

// The step of a rewrite that failed.
enum class Step { Read, Write };

// Reads the file, hands its lines to `rewrite` and writes the lines it returns back as writeLines
// does. On failure to read or to write returns false, says why in `errorString` and which step
// failed in `failedStep`.
// The lines handed over share one copy of the file's text instead of each holding its own, which
// spares a large file a string allocation for every line; they are valid only during the call, so
// `rewrite` must keep none of them.
bool rewriteLines(const QString &fileName, const std::function<QStringList(QStringList)> &rewrite,
                  QString *errorString = nullptr, Step *failedStep = nullptr);

} // namespace ConfigFile

#endif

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

// Splits bytes into lines. A line feed, or a carriage return followed by a line feed, ends a line
// and is not part of it; a last line without a line end is a line too.
QStringList splitLines(const QByteArray &bytes);

// Each line as Latin-1 bytes followed by a single line feed.
QByteArray joinLines(const QStringList &lines);

// Reads the whole file into `lines`. On failure returns false and says why in `errorString`.
bool readLines(const QString &fileName, QStringList *lines, QString *errorString = nullptr);

// Replaces the file's content with `lines` atomically: a write that fails leaves the old file whole.
// Where no new file can be made beside it, a writable file is written in place. The file keeps its
// permissions, and a symbolic link keeps pointing at the file it named.
bool writeLines(const QString &fileName, const QStringList &lines, QString *errorString = nullptr);

// Reads the file, hands its lines to `rewrite` and writes the lines it returns back as writeLines
// does. On failure to read or to write returns false and says why in `errorString`.
// The lines handed over share one copy of the file's text instead of each holding its own, which
// spares a large file a string allocation for every line; they are valid only during the call, so
// `rewrite` must keep none of them.
bool rewriteLines(const QString &fileName, const std::function<QStringList(QStringList)> &rewrite,
                  QString *errorString = nullptr);

} // namespace ConfigFile

#endif

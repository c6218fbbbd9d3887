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

// The whole content of the regular file `fileName`, read once. A file larger than
// FileSystem::maxFileSize is refused ("File too large"), not read. On failure returns false, says
// why in `errorString` and, when the file does not exist, sets `missing`.
bool readBytes(const QString &fileName, QByteArray *bytes, QString *errorString = nullptr, bool *missing = nullptr);

// Reads the whole file into `lines`, as readBytes reads it.
bool readLines(const QString &fileName, QStringList *lines, QString *errorString = nullptr);

// What a rewrite came to.
enum class Result {
    Written,
    Missing,         // there is no such file: nothing was written or made
    ReadFailed,
    WriteFailed,     // the file is as it was, or a backup that `errorString` names holds it
    FolderNotSynced, // the new content is in place, but its name may not be on the disk yet
    BackupLeft,      // the new content is in place and on the disk, but the backup of the old content
                     // could not be removed: `errorString` names it and says why
};

// Reads the file, hands its lines to `rewrite` and puts the lines it returns in the file's place.
// The file is found once, and everything after works on what was found: a symbolic link is followed
// only as FileSystem::locate allows, the file is read and checked through one open descriptor, and
// its new content goes into the same folder, never through a link; should another file have taken
// its name meanwhile, nothing is written. A write that fails, a full disk, an I/O error or a kill at
// any moment leaves the old content whole:
// - Normally the new content goes into a new file beside the old one, which takes the old file's
//   owner, group, mode and extended attributes, reaches the disk, and only then takes the old
//   one's place. A symbolic link keeps pointing at the file it named.
// - A file with other names (hard links), or in a folder that takes no new file or lets no new file
//   take its name, is written over, after the disk has been found to have room and its old content
//   has been copied into a backup: beside the file where its folder takes one and lets it go again,
//   else in the user's cache folder. The backup goes once the new content is on the disk; should
//   writing fail and the old content not be put back, the backup stays and `errorString` names it.
//   A file whose other names another user may have made (FileSystem::mayHaveForeignNames) is not
//   written at all.
// Only a regular file is read and written.
// The lines handed over share one copy of the file's text instead of each holding its own, which
// spares a large file a string allocation for every line; they are valid only during the call, so
// `rewrite` must keep none of them.
Result rewriteLines(const QString &fileName, const std::function<QStringList(QStringList)> &rewrite,
                    QString *errorString = nullptr);

// Replaces the file's content with `lines` as rewriteLines does, or makes the file when there is
// none: in the folder found, never over a name that appears meanwhile and never through a link.
bool writeLines(const QString &fileName, const QStringList &lines, QString *errorString = nullptr);

} // namespace ConfigFile

#endif

#include "configfile.h"

#include "filesystem.h"
#include "platform.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <type_traits>

namespace ConfigFile {

namespace {

// Calls add(start, length) for each line of `text`. A line feed ends a line, together with the
// carriage returns right before it; neither is part of the line. A last line without a line feed is
// a line too, without the carriage returns at its end. DOSBox ignores carriage returns at the end of
// a line, and taking them all as line end makes a rewritten line read back as it was written.
template<typename View, typename Add>
void forEachLine(View text, Add add)
{
    using Char = std::remove_const_t<typename View::value_type>;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(Char(u'\n'), start);
        if (end < 0)
            end = text.size();
        qsizetype length = end - start;
        while (length > 0 && text[start + length - 1] == Char(u'\r'))
            --length;
        add(start, length);
        start = end + 1;
    }
}

// Puts `line` as Latin-1 and a line feed at `out`, which has room for line.size() + 1 bytes, and
// returns the end. As QString::toLatin1, a character above U+00FF becomes "?".
char *putLine(char *out, const QString &line)
{
    // constData(), not utf16(): the latter copies a string that shares the file's text.
    const char16_t *in = reinterpret_cast<const char16_t *>(line.constData());
    const qsizetype size = line.size();
    for (qsizetype i = 0; i < size; ++i)
        out[i] = in[i] <= 0xff ? char(in[i]) : '?';
    out[size] = '\n';
    return out + size + 1;
}

using FileSystem::Error;
using FileSystem::Handle;
using FileSystem::Place;

// Writes what joinLines gives from the start of the file, a piece at a time, so that a large file is
// not held twice.
bool writeJoined(const Handle &file, const QStringList &lines, Error *error)
{
    QByteArray piece(64 * 1024, Qt::Uninitialized);
    char *out = piece.data();
    qint64 offset = 0;
    const auto flush = [&] {
        const qint64 size = out - piece.data();
        out = piece.data();
        offset += size;
        return FileSystem::writeAt(file, offset - size, piece.constData(), size, error);
    };
    for (const QString &line : lines) {
        const qsizetype needed = line.size() + 1;
        if (out - piece.data() + needed > piece.size()) {
            if (!flush())
                return false;
            if (needed > piece.size()) {
                piece.resize(needed);
                out = piece.data();
            }
        }
        out = putLine(out, line);
    }
    return flush();
}

qint64 joinedSize(const QStringList &lines)
{
    qint64 size = 0;
    for (const QString &line : lines)
        size += line.size() + 1;
    return size;
}

bool failTooLarge(Error *error)
{
    error->kind = Error::Other;
    error->text = QStringLiteral("File too large");
    return false;
}

// Calls begin(size) with the open file's size, then take(data, size) for each piece of the file, from
// its start to its end, as long as it returns true. A file larger than FileSystem::maxFileSize is
// refused before it is read, or when it grows beyond that meanwhile.
template<typename Begin, typename Take>
bool readPieces(const Handle &file, Error *error, Begin begin, Take take)
{
    qint64 size = 0;
    if (!FileSystem::fileSize(file, &size, error))
        return false;
    if (size > FileSystem::maxFileSize)
        return failTooLarge(error);
    begin(size);
    QByteArray piece(64 * 1024, Qt::Uninitialized);
    qint64 offset = 0;
    for (;;) {
        const qint64 read = FileSystem::readAt(file, offset, piece.data(), piece.size(), error);
        if (read < 0)
            return false;
        if (read == 0)
            return true;
        offset += read;
        if (offset > FileSystem::maxFileSize)
            return failTooLarge(error);
        if (!take(piece.constData(), read))
            return false;
    }
}

// Copies the whole of `from` over the start of `to`.
bool copyContent(const Handle &from, const Handle &to, Error *error)
{
    qint64 offset = 0;
    return readPieces(from, error, [](qint64) {}, [&](const char *data, qint64 size) {
        offset += size;
        return FileSystem::writeAt(to, offset - size, data, size, error);
    });
}

// Reads the open file as Latin-1 text a piece at a time, so that its bytes and its text are not held
// side by side, and counts its line feeds on the way.
bool readText(const Handle &file, QString *text, qsizetype *lineFeeds, Error *error)
{
    *lineFeeds = 0;
    return readPieces(file, error, [text](qint64 size) { text->reserve(size); }, [&](const char *data, qint64 size) {
        *lineFeeds += std::count(data, data + size, '\n');
        text->append(QLatin1String(data, size));
        return true;
    });
}

// A copy of a file's old content, kept until its new content is on the disk.
struct Backup {
    Place cache;                   // the user's cache folder, when the backup is kept there
    const Place *folder = nullptr; // the backup's folder: the file's own or `cache`
    QString name;
    Handle file;

    QString path() const { return QDir::toNativeSeparators(Platform::joinPath(folder->folderPath, name)); }

    bool remove(Error *error)
    {
        file.close();
        return FileSystem::removeFile(*folder, name, error);
    }

    // Removes the backup after the failure that `error` tells; one that stays is named there too.
    void removeAfter(Error *error)
    {
        Error removal;
        if (!remove(&removal))
            error->text += QStringLiteral("; a copy of the old content is left in %1").arg(path());
    }
};

// Creates a backup of `fileName` in `folder`, of a name no other file has, so that no earlier
// backup, which may be the only whole copy of a file, is ever overwritten.
bool createBackupIn(const Place &folder, const QString &fileName, Backup *backup, Error *error)
{
    backup->folder = &folder;
    return FileSystem::createUniqueFile(folder, fileName, QStringLiteral(".velmora-backup-"), true, &backup->file,
                                        &backup->name, error);
}

// Creates the backup of the file of `place`: beside it where its folder takes a new file and lets
// it go again, otherwise in the user's cache folder.
bool createBackup(const Place &place, bool appendOnly, Backup *backup, Error *error)
{
    if (!appendOnly && (createBackupIn(place, place.name, backup, error) || error->kind != Error::Refused))
        return backup->file.isOpen();
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
            + QStringLiteral("/velmora/backups");
    // Made by the same walk as every file is found by, so a missing folder is made by no link of
    // another user's, and the reason it cannot be made is kept.
    if (FileSystem::locate(Platform::joinPath(cache, place.name), &backup->cache, error,
                           FileSystem::MissingFolders::Make)
        && createBackupIn(backup->cache, place.name, backup, error))
        return true;
    error->text = QStringLiteral("No backup could be made in %1: %2").arg(QDir::toNativeSeparators(cache), error->text);
    return false;
}

// Copies the whole file into a new backup and makes sure the copy is on the disk. On failure nothing
// is left behind.
bool makeBackup(const Place &place, const Handle &file, bool appendOnly, Backup *backup, Error *error)
{
    if (!createBackup(place, appendOnly, backup, error))
        return false;
    if (copyContent(file, backup->file, error) && FileSystem::syncFile(backup->file, error)
        && FileSystem::syncFolder(*backup->folder, error))
        return true;
    Error ignored; // a copy cut short is no backup to name
    backup->remove(&ignored);
    return false;
}

// Cuts the file, just written from its start, to `size` and makes sure it is on the disk.
bool finishInPlace(const Handle &file, qint64 size, Error *error)
{
    return FileSystem::resize(file, size, error) && FileSystem::syncFile(file, error);
}

enum class Written {
    No,
    Yes,
    FolderNotSynced,
    BackupLeft, // written over, but the backup could not be removed: the error names it
};

// Writes a file that has other names too, or whose folder takes no new file, over its old content.
// A backup holds the old content until the new content is written whole, cut to its length and on
// the disk: at any moment the file or its backup holds a whole version.
Written writeInPlace(const Place &place, const Handle &file, bool appendOnly, const QStringList &lines, Error *error)
{
    qint64 oldSize = 0;
    if (!FileSystem::fileSize(file, &oldSize, error))
        return Written::No;
    const qint64 newSize = joinedSize(lines);
    Backup backup;
    if (!makeBackup(place, file, appendOnly, &backup, error))
        return Written::No;
    // Room first, so that a full disk fails before the file changes.
    if (!FileSystem::reserveSpace(file, newSize, error)) {
        backup.removeAfter(error);
        return Written::No;
    }
    if (writeJoined(file, lines, error) && finishInPlace(file, newSize, error)) {
        Error removal;
        if (backup.remove(&removal))
            return Written::Yes;
        error->kind = removal.kind;
        error->text = QStringLiteral("%1 could not be removed: %2").arg(backup.path(), removal.text);
        return Written::BackupLeft;
    }
    // Put the old content back; where even that fails, the backup keeps it and the message names it.
    Error ignored;
    if (copyContent(backup.file, file, &ignored) && finishInPlace(file, oldSize, &ignored))
        backup.removeAfter(error);
    else
        error->text += QStringLiteral("; the old content is kept in %1").arg(backup.path());
    return Written::No;
}

// Writes the new content into a new file beside the old one and puts it in the old one's place once
// it is whole and on the disk. `refused` tells that the folder takes no new file, or lets none take
// the old one's name: nothing has changed then, and writing in place is left.
Written replaceFile(const Place &place, Handle &current, const FileSystem::Identity &identity,
                    const QStringList &lines, bool *refused, Error *error)
{
    FileSystem::Replacement replacement;
    if (!FileSystem::createReplacement(place, &replacement, error)) {
        *refused = error->kind == Error::Refused;
        return Written::No;
    }
    if (!writeJoined(replacement.file, lines, error) || !FileSystem::applyIdentity(replacement.file, identity, error)
        || !FileSystem::syncFile(replacement.file, error)) {
        FileSystem::discard(place, &replacement);
        return Written::No;
    }
    if (!FileSystem::putInPlace(place, &replacement, &current, identity.id, error)) {
        *refused = error->kind == Error::Refused;
        return Written::No;
    }
    // Only now is the new name on the disk as well.
    return FileSystem::syncFolder(place, error) ? Written::Yes : Written::FolderNotSynced;
}

// Writes `lines` over the open file of `place`.
Written writeOver(const Place &place, Handle &file, const QStringList &lines, Error *error)
{
    FileSystem::Identity identity;
    if (!FileSystem::readIdentity(file, &identity, error))
        return Written::No;
    // Such a name may lead to another user's file: neither written over nor parted from it.
    bool foreignNames = false;
    if (!FileSystem::mayHaveForeignNames(place, identity, &foreignNames, error))
        return Written::No;
    if (foreignNames) {
        error->kind = Error::Other;
        error->text = QStringLiteral("It has another name (a hard link) that another user may have made");
        return Written::No;
    }
    // A new file in its place would part the file from its other names, and nothing made in an
    // append-only folder could be removed again.
    const bool appendOnly = FileSystem::isAppendOnly(place);
    if (identity.linkCount <= 1 && !appendOnly) {
        bool refused = false;
        const Written written = replaceFile(place, file, identity, lines, &refused, error);
        if (!refused)
            return written;
    }
    return writeInPlace(place, file, appendOnly, lines, error);
}

// Opens the file of `place` for a rewrite. `readable` tells, on failure, whether the file could
// have been read: then it is writing that failed.
bool openForRewrite(const Place &place, Handle *file, bool *readable, Error *error)
{
    *readable = false;
    if (FileSystem::openFile(place, FileSystem::Access::ReadWrite, file, error))
        return true;
    if (error->kind != Error::Other)
        return false;
    Error readError;
    *readable = FileSystem::openFile(place, FileSystem::Access::Read, file, &readError);
    file->close();
    if (!*readable)
        *error = readError;
    return false;
}

void setError(QString *errorString, const Error &error)
{
    if (errorString)
        *errorString = error.text;
}

} // namespace

QString filePath(const QString &gameFolder, const QString &baseName, const QString &ending)
{
    return Platform::joinPath(gameFolder, baseName + ending);
}

QStringList splitLines(const QByteArray &bytes)
{
    QStringList lines;
    lines.reserve(std::count(bytes.cbegin(), bytes.cend(), '\n') + 1);
    forEachLine(QByteArrayView(bytes), [&lines, data = bytes.constData()](qsizetype start, qsizetype length) {
        lines.append(QString::fromLatin1(data + start, length));
    });
    return lines;
}

QByteArray joinLines(const QStringList &lines)
{
    QByteArray bytes(joinedSize(lines), Qt::Uninitialized);
    char *out = bytes.data();
    for (const QString &line : lines)
        out = putLine(out, line);
    return bytes;
}

bool readBytes(const QString &fileName, QByteArray *bytes, QString *errorString, bool *missing)
{
    Place place;
    Handle file;
    Error error;
    QByteArray read;
    if (FileSystem::locate(fileName, &place, &error) && FileSystem::openFile(place, FileSystem::Access::Read, &file, &error)
        && readPieces(file, &error, [&read](qint64 size) { read.reserve(size); }, [&read](const char *data, qint64 size) {
               read.append(data, size);
               return true;
           })) {
        *bytes = std::move(read);
        return true;
    }
    setError(errorString, error);
    if (missing)
        *missing = error.kind == Error::Missing;
    return false;
}

bool readLines(const QString &fileName, QStringList *lines, QString *errorString)
{
    QByteArray bytes;
    if (!readBytes(fileName, &bytes, errorString))
        return false;
    *lines = splitLines(bytes);
    return true;
}

Result rewriteLines(const QString &fileName, const std::function<QStringList(QStringList)> &rewrite,
                    QString *errorString)
{
    Place place;
    Handle file;
    Error error;
    bool readable = false;
    if (!FileSystem::locate(fileName, &place, &error) || !openForRewrite(place, &file, &readable, &error)) {
        setError(errorString, error);
        if (error.kind == Error::Missing)
            return Result::Missing;
        return readable ? Result::WriteFailed : Result::ReadFailed;
    }
    QString text;
    qsizetype lineFeeds = 0;
    if (!readText(file, &text, &lineFeeds, &error)) {
        setError(errorString, error);
        return Result::ReadFailed;
    }
    // Every line but the last ends in a line feed, so there are at most lineFeeds + 1 of them.
    QStringList lines(lineFeeds + 1);
    QString *line = lines.data();
    forEachLine(QStringView(text), [&line, data = text.constData()](qsizetype start, qsizetype length) {
        *line++ = QString::fromRawData(data + start, length);
    });
    lines.resize(line - lines.constData());
    // The lines, and any copies of them, are gone by the end of this statement, before `text` is.
    const Written written = writeOver(place, file, rewrite(std::move(lines)), &error);
    if (written != Written::Yes)
        setError(errorString, error);
    switch (written) {
    case Written::Yes:
        return Result::Written;
    case Written::FolderNotSynced:
        return Result::FolderNotSynced;
    case Written::BackupLeft:
        return Result::BackupLeft;
    case Written::No:
        break;
    }
    return Result::WriteFailed;
}

bool writeLines(const QString &fileName, const QStringList &lines, QString *errorString)
{
    Place place;
    Handle file;
    Error error;
    bool readable = false;
    bool written = false;
    if (FileSystem::locate(fileName, &place, &error)) {
        if (openForRewrite(place, &file, &readable, &error)) {
            written = writeOver(place, file, lines, &error) == Written::Yes;
        } else if (error.kind == Error::Missing) {
            // Only "no such file" makes a file new; it is made where the name was looked for.
            written = FileSystem::createFile(place, place.name, false, &file, &error)
                    && writeJoined(file, lines, &error) && FileSystem::syncFile(file, &error)
                    && FileSystem::syncFolder(place, &error);
        }
    }
    if (!written)
        setError(errorString, error);
    return written;
}

} // namespace ConfigFile

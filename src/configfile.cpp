#include "configfile.h"

#include "filesystem.h"
#include "platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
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

// A full disk first shows as a write that takes fewer bytes than offered; only the next write
// fails and says why.
bool writeAll(QFileDevice &file, const char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 written = file.write(data + done, size - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

// Writes what joinLines gives, a piece at a time, so that a large file is not held twice.
bool writeJoined(QFileDevice &file, const QStringList &lines)
{
    QByteArray piece(64 * 1024, Qt::Uninitialized);
    char *out = piece.data();
    for (const QString &line : lines) {
        const qsizetype needed = line.size() + 1;
        if (out - piece.data() + needed > piece.size()) {
            if (!writeAll(file, piece.constData(), out - piece.data()))
                return false;
            if (needed > piece.size())
                piece.resize(needed);
            out = piece.data();
        }
        out = putLine(out, line);
    }
    return writeAll(file, piece.constData(), out - piece.data());
}

qint64 joinedSize(const QStringList &lines)
{
    qint64 size = 0;
    for (const QString &line : lines)
        size += line.size() + 1;
    return size;
}

// Copies what remains of `from` to `to`, a piece at a time.
bool copyRest(QFileDevice &from, QFileDevice &to, QString *error)
{
    QByteArray piece(64 * 1024, Qt::Uninitialized);
    qint64 read;
    while ((read = from.read(piece.data(), piece.size())) > 0) {
        if (!writeAll(to, piece.constData(), read)) {
            *error = to.errorString();
            return false;
        }
    }
    if (read < 0)
        *error = from.errorString();
    return read == 0;
}

// Where the backup of a file that is written in place goes: beside the file where its folder takes
// a new file, otherwise in the user's cache folder.
QString backupFolder(const QString &fileFolder)
{
    if (QFileInfo(fileFolder).isWritable())
        return fileFolder;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
            + QStringLiteral("/velmora/backups");
    QDir().mkpath(cache);
    return cache;
}

// Creates a backup of a name no other file has, so that no earlier backup, which may be the only
// whole copy of a file, is ever overwritten.
bool createBackup(QFile &backup, const QString &folder, const QString &name, QString *error)
{
    const QString prefix = Platform::joinPath(folder, name + QStringLiteral(".velmora-backup-"));
    for (int attempt = 0; attempt < 100; ++attempt) {
        backup.setFileName(prefix + QString::number(QRandomGenerator::global()->generate(), 36));
        if (backup.open(QIODevice::ReadWrite | QIODevice::NewOnly | QIODevice::Unbuffered,
                        QFile::ReadOwner | QFile::WriteOwner))
            return true;
        if (!QFileInfo::exists(backup.fileName()))
            break;
    }
    *error = backup.errorString();
    return false;
}

// Copies the whole file into a new backup file and makes sure the copy is on the disk. On failure
// nothing is left behind.
bool makeBackup(QFile &file, const QString &folder, const QString &name, QFile &backup, QString *error)
{
    if (!createBackup(backup, folder, name, error))
        return false;
    bool copied = file.seek(0);
    if (!copied)
        *error = file.errorString();
    else
        copied = copyRest(file, backup, error) && FileSystem::syncFile(backup, error)
                && FileSystem::syncFolder(folder, error);
    if (!copied)
        backup.remove();
    return copied;
}

// Cuts the file, just written from its start, to `size` and makes sure it is on the disk.
bool finishInPlace(QFile &file, qint64 size, QString *error)
{
    if (!file.resize(size)) {
        *error = file.errorString();
        return false;
    }
    return FileSystem::syncFile(file, error);
}

// Writes a file that has other names too, or whose folder takes no new file, over its old content.
// A backup holds the old content until the new content is written whole, cut to its length and on
// the disk: at any moment the file or its backup holds a whole version. `file` is open for reading
// and writing, without a write buffer, so that a failed write leaves nothing pending.
bool writeInPlace(QFile &file, const QString &fileName, const QStringList &lines, QString *error)
{
    const QFileInfo info(QFileInfo(fileName).canonicalFilePath());
    const QString folder = backupFolder(info.absolutePath());
    const qint64 oldSize = file.size();
    const qint64 newSize = joinedSize(lines);
    QFile backup;
    if (!makeBackup(file, folder, info.fileName(), backup, error))
        return false;
    // Room first, so that a full disk fails before the file changes.
    if (!FileSystem::reserveSpace(file, newSize, error)) {
        backup.remove();
        return false;
    }
    bool written = file.seek(0) && writeJoined(file, lines);
    if (!written)
        *error = file.errorString();
    else
        written = finishInPlace(file, newSize, error);
    if (written) {
        backup.remove();
        return true;
    }
    // Put the old content back; where even that fails, the backup keeps it and the message names it.
    QString ignored;
    if (file.seek(0) && backup.seek(0) && copyRest(backup, file, &ignored) && finishInPlace(file, oldSize, &ignored))
        backup.remove();
    else
        *error += QStringLiteral("; the old content is kept in %1").arg(QDir::toNativeSeparators(backup.fileName()));
    return false;
}

// Writes the new content into a new file beside the old one and puts it in the old one's place once
// it is whole and on the disk.
bool replaceFile(const QString &fileName, const FileSystem::Identity &identity, const QStringList &lines,
                 QString *error)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    // QSaveFile::commit() renames even when the last flush or the sync failed: check both first.
    if (!writeJoined(file, lines) || !file.flush()) {
        *error = file.errorString();
        return false;
    }
    if (!FileSystem::applyIdentity(file, identity, error) || !FileSystem::syncFile(file, error))
        return false; // the new file goes with `file`; the old one stays
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    // Only now is the new name on the disk as well.
    return FileSystem::syncFolder(QFileInfo(QFileInfo(fileName).canonicalFilePath()).absolutePath(), error);
}

// Writes over the file, or makes it when there is none.
bool writeOver(const QString &fileName, const QStringList &lines, QString *error)
{
    FileSystem::Identity identity; // a file made anew takes what the system gives it
    if (QFileInfo::exists(fileName)) {
        QFile file(fileName);
        if (!FileSystem::openRegular(file, QIODevice::ReadWrite | QIODevice::Unbuffered, error)
            || !FileSystem::readIdentity(file, &identity, error))
            return false;
        // A new file in its place would part the file from its other names, and a folder that takes
        // no new file leaves no other way.
        const QString folder = QFileInfo(QFileInfo(fileName).canonicalFilePath()).absolutePath();
        if (identity.linkCount > 1 || !QFileInfo(folder).isWritable())
            return writeInPlace(file, fileName, lines, error);
    }
    return replaceFile(fileName, identity, lines, error);
}

bool readBytes(const QString &fileName, QByteArray *bytes, QString *error)
{
    QFile file(fileName);
    if (!FileSystem::openRegular(file, QIODevice::ReadOnly, error))
        return false;
    *bytes = file.readAll();
    if (file.error() == QFileDevice::NoError)
        return true;
    *error = file.errorString();
    return false;
}

// Reads the file as Latin-1 text a piece at a time, so that its bytes and its text are not held
// side by side, and counts its line feeds on the way.
bool readText(const QString &fileName, QString *text, qsizetype *lineFeeds, QString *error)
{
    QFile file(fileName);
    if (!FileSystem::openRegular(file, QIODevice::ReadOnly, error))
        return false;
    text->reserve(file.size());
    *lineFeeds = 0;
    QByteArray piece(64 * 1024, Qt::Uninitialized);
    qint64 read;
    while ((read = file.read(piece.data(), piece.size())) > 0) {
        *lineFeeds += std::count(piece.constData(), piece.constData() + read, '\n');
        text->append(QLatin1String(piece.constData(), read));
    }
    if (read == 0)
        return true;
    *error = file.errorString();
    return false;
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
    qsizetype size = 0;
    for (const QString &line : lines)
        size += line.size() + 1;
    QByteArray bytes(size, Qt::Uninitialized);
    char *out = bytes.data();
    for (const QString &line : lines)
        out = putLine(out, line);
    return bytes;
}

bool readLines(const QString &fileName, QStringList *lines, QString *errorString)
{
    QByteArray bytes;
    QString error;
    if (!readBytes(fileName, &bytes, &error)) {
        if (errorString)
            *errorString = error;
        return false;
    }
    *lines = splitLines(bytes);
    return true;
}

bool writeLines(const QString &fileName, const QStringList &lines, QString *errorString)
{
    QString error;
    const bool written = writeOver(fileName, lines, &error);
    if (!written && errorString)
        *errorString = error;
    return written;
}

bool rewriteLines(const QString &fileName, const std::function<QStringList(QStringList)> &rewrite,
                  QString *errorString, Step *failedStep)
{
    QString text;
    qsizetype lineFeeds = 0;
    QString error;
    if (!readText(fileName, &text, &lineFeeds, &error)) {
        if (errorString)
            *errorString = error;
        if (failedStep)
            *failedStep = Step::Read;
        return false;
    }
    // Every line but the last ends in a line feed, so there are at most lineFeeds + 1 of them.
    QStringList lines(lineFeeds + 1);
    QString *line = lines.data();
    forEachLine(QStringView(text), [&line, data = text.constData()](qsizetype start, qsizetype length) {
        *line++ = QString::fromRawData(data + start, length);
    });
    lines.resize(line - lines.constData());
    // The lines, and any copies of them, are gone by the end of this statement, before `text` is.
    if (writeLines(fileName, rewrite(std::move(lines)), errorString))
        return true;
    if (failedStep)
        *failedStep = Step::Write;
    return false;
}

} // namespace ConfigFile

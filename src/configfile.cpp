#include "configfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ConfigFile {

QStringList splitLines(const QByteArray &bytes)
{
    QStringList lines;
    const char *data = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype start = 0;
    while (start < size) {
        qsizetype end = bytes.indexOf('\n', start);
        const bool hasLineFeed = end >= 0;
        if (!hasLineFeed)
            end = size;
        qsizetype length = end - start;
        if (length > 0 && data[end - 1] == '\r')
            --length;
        lines.append(QString::fromLatin1(data + start, length));
        start = hasLineFeed ? end + 1 : size;
    }
    return lines;
}

QByteArray joinLines(const QStringList &lines)
{
    qsizetype size = 0;
    for (const QString &line : lines)
        size += line.size() + 1;
    QByteArray bytes;
    bytes.reserve(size);
    for (const QString &line : lines) {
        bytes.append(line.toLatin1());
        bytes.append('\n');
    }
    return bytes;
}

namespace {

// A full disk first shows as a write that takes fewer bytes than offered; only the next write
// fails and says why.
bool writeAll(QFileDevice &file, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

// Whether the file can be changed but no new file can be made beside it, as in a folder without
// write permission or an immutable one. QSaveFile falls back to writing in place only when the
// folder refuses with EACCES; an immutable folder refuses with EPERM.
bool canOnlyWriteInPlace(const QString &fileName)
{
    const QFileInfo file(QFileInfo(fileName).canonicalFilePath());
    return file.isFile() && file.isWritable() && !QFileInfo(file.absolutePath()).isWritable();
}

bool writeInPlace(const QString &fileName, const QByteArray &bytes, QString *errorString)
{
    QFile file(fileName);
    const bool written = file.open(QIODevice::WriteOnly) && writeAll(file, bytes) && file.flush();
    if (!written && errorString)
        *errorString = file.errorString();
    return written;
}

} // namespace

bool readLines(const QString &fileName, QStringList *lines, QString *errorString)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (errorString)
            *errorString = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (errorString)
            *errorString = file.errorString();
        return false;
    }
    *lines = splitLines(bytes);
    return true;
}

bool writeLines(const QString &fileName, const QStringList &lines, QString *errorString)
{
    const QByteArray bytes = joinLines(lines);
    QSaveFile file(fileName);
    file.setDirectWriteFallback(true);
    bool written = false;
    if (file.open(QIODevice::WriteOnly)) {
        // Committing replaces the old file even when the last flush failed, so flush first and
        // commit only what was written whole.
        written = writeAll(file, bytes) && file.flush() && file.commit();
    } else if (canOnlyWriteInPlace(fileName)) {
        return writeInPlace(fileName, bytes, errorString);
    }
    if (!written && errorString)
        *errorString = file.errorString();
    return written;
}

} // namespace ConfigFile

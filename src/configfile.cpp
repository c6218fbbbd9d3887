#include "configfile.h"

#include "platform.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <type_traits>

namespace ConfigFile {

namespace {

// Calls add(start, length) for each line of `text`. A line feed, or a carriage return followed by
// a line feed, ends a line and is not part of it; a last line without a line end is a line too.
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
        if (length > 0 && text[end - 1] == Char(u'\r'))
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

// Whether the file can be changed but no new file can be made beside it, as in a folder without
// write permission or an immutable one. QSaveFile falls back to writing in place only when the
// folder refuses with EACCES; an immutable folder refuses with EPERM.
bool canOnlyWriteInPlace(const QString &fileName)
{
    const QFileInfo file(QFileInfo(fileName).canonicalFilePath());
    return file.isFile() && file.isWritable() && !QFileInfo(file.absolutePath()).isWritable();
}

bool writeInPlace(const QString &fileName, const QStringList &lines, QString *errorString)
{
    QFile file(fileName);
    const bool written = file.open(QIODevice::WriteOnly) && writeJoined(file, lines) && file.flush();
    if (!written && errorString)
        *errorString = file.errorString();
    return written;
}

bool readBytes(const QString &fileName, QByteArray *bytes, QString *errorString)
{
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly)) {
        *bytes = file.readAll();
        if (file.error() == QFileDevice::NoError)
            return true;
    }
    if (errorString)
        *errorString = file.errorString();
    return false;
}

// Reads the file as Latin-1 text a piece at a time, so that its bytes and its text are not held
// side by side, and counts its line feeds on the way.
bool readText(const QString &fileName, QString *text, qsizetype *lineFeeds, QString *errorString)
{
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly)) {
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
    }
    if (errorString)
        *errorString = file.errorString();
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
    if (!readBytes(fileName, &bytes, errorString))
        return false;
    *lines = splitLines(bytes);
    return true;
}

bool writeLines(const QString &fileName, const QStringList &lines, QString *errorString)
{
    QSaveFile file(fileName);
    file.setDirectWriteFallback(true);
    bool written = false;
    if (file.open(QIODevice::WriteOnly)) {
        // Committing replaces the old file even when the last flush failed, so flush first and
        // commit only what was written whole.
        written = writeJoined(file, lines) && file.flush() && file.commit();
    } else if (canOnlyWriteInPlace(fileName)) {
        return writeInPlace(fileName, lines, errorString);
    }
    if (!written && errorString)
        *errorString = file.errorString();
    return written;
}

bool rewriteLines(const QString &fileName, const std::function<QStringList(QStringList)> &rewrite,
                  QString *errorString)
{
    QString text;
    qsizetype lineFeeds = 0;
    if (!readText(fileName, &text, &lineFeeds, errorString))
        return false;
    // Every line but the last ends in a line feed, so there are at most lineFeeds + 1 of them.
    QStringList lines(lineFeeds + 1);
    QString *line = lines.data();
    forEachLine(QStringView(text), [&line, data = text.constData()](qsizetype start, qsizetype length) {
        *line++ = QString::fromRawData(data + start, length);
    });
    lines.resize(line - lines.constData());
    // The lines, and any copies of them, are gone by the end of this statement, before `text` is.
    return writeLines(fileName, rewrite(std::move(lines)), errorString);
}

} // namespace ConfigFile

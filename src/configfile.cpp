#include "configfile.h"

#include <QFile>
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
    QSaveFile file(fileName);
    file.setDirectWriteFallback(true);
    const QByteArray bytes = joinLines(lines);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (errorString)
            *errorString = file.errorString();
        return false;
    }
    return true;
}

} // namespace ConfigFile

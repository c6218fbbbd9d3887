/*
 * Shared file-layer helpers built on each platform's single calls: Handle's move assignment,
 * readAt and writeAt, which repeat readOnce or writeOnce until the span is done, and the making of
 * a file under a fresh random name. createUniqueFile asks uniqueName for candidates and hands each
 * to createFile.
 */
#include "filesystem.h"

#include <QRandomGenerator>

// What the two platforms' file layers share.
namespace FileSystem {

Handle &Handle::operator=(Handle &&other) noexcept
{
    // Without the self-check, close() would shut the very handle about to be taken over.
    if (this != &other) {
        close();
        m_native = std::exchange(other.m_native, invalid());
    }
    return *this;
}

qint64 readAt(const Handle &file, qint64 offset, char *data, qint64 size, Error *error)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 read = readOnce(file, offset + done, data + done, size - done, error);
        if (read < 0)
            return -1;
        // A read of 0 marks the end of the file, so fewer than `size` bytes are returned.
        if (read == 0)
            break;
        done += read;
    }
    return done;
}

bool writeAt(const Handle &file, qint64 offset, const char *data, qint64 size, Error *error)
{
    qint64 done = 0;
    while (done < size) {
        // A full disk first shows as a write that takes fewer bytes than offered; only the next
        // write fails and says why.
        const qint64 written = writeOnce(file, offset + done, data + done, size - done, error);
        if (written < 0)
            return false;
        done += written;
    }
    return true;
}

QString uniqueName(const QString &name, const QString &tag)
{
    const QString ending = tag + QString::number(QRandomGenerator::global()->generate(), 36);
    QString start = name;
    while (!start.isEmpty() && nameLength(start + ending) > maxNameLength) {
        start.chop(1);
        // Cutting the low half of a surrogate pair leaves a lone high surrogate, which goes too.
        if (!start.isEmpty() && start.back().isHighSurrogate())
            start.chop(1);
    }
    return start + ending;
}

bool createUniqueFile(const Place &place, const QString &name, const QString &tag, bool ownerOnly, Handle *file,
                      QString *created, Error *error)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = uniqueName(name, tag);
        if (createFile(place, candidate, ownerOnly, file, error)) {
            *created = candidate;
            return true;
        }
        // Only a name clash earns another try with new random digits; after 100 clashes false
        // returns with Exists.
        if (error->kind != Error::Exists)
            return false;
    }
    return false;
}

} // namespace FileSystem

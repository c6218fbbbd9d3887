#ifndef FILESYSTEM_H
#define FILESYSTEM_H

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

#include <utility>

class QFile;
class QFileDevice;

// The means of the file system that differ between POSIX systems and Windows. Every function that
// can fail returns false and puts the system's reason into `error`.
namespace FileSystem {

// The system's text for an error number, as errno holds it.
QString errorText(int errorNumber);

// Opens the file that `file` names with `mode` (ReadOnly or ReadWrite) without waiting for a
// writer or a device, and keeps it open only when it is a regular file. A FIFO, a device, a
// socket, a folder, or a symbolic link to one of them, is refused with "Not a regular file".
bool openRegular(QFile &file, QIODevice::OpenMode mode, QString *error);

// What a file that replaces an existing one must take over from it. On Windows nothing beyond what
// QSaveFile already keeps.
struct Identity {
    bool known = false;
    unsigned owner = 0;
    unsigned group = 0;
    unsigned mode = 0;
    int linkCount = 1;
    QList<std::pair<QByteArray, QByteArray>> attributes; // extended attributes, names and values
};

// The identity of the open regular file.
bool readIdentity(const QFile &file, Identity *identity, QString *error);

// Gives the open new file the owner and group (as far as the process may set them), the mode and
// the extended attributes of `identity`.
bool applyIdentity(QFileDevice &file, const Identity &identity, QString *error);

// Makes sure the file system holds blocks for `size` bytes of the open file, without changing
// its content or its size, so that writing that many bytes cannot find the disk full. Where the
// file system cannot reserve, nothing is done and true is returned.
bool reserveSpace(QFileDevice &file, qint64 size, QString *error);

// Waits until the content of the open file is on the disk.
bool syncFile(QFileDevice &file, QString *error);

// Waits until the names in the folder, a renamed or a new one, are on the disk.
bool syncFolder(const QString &folder, QString *error);

} // namespace FileSystem

#endif

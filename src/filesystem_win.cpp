#include "filesystem.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <io.h>
#include <windows.h>

namespace FileSystem {

namespace {

HANDLE nativeHandle(const QFileDevice &file)
{
    const int fd = file.handle();
    return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

bool failWithLastError(QString *error)
{
    *error = qt_error_string(int(GetLastError()));
    return false;
}

} // namespace

QString errorText(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

bool openRegular(QFile &file, QIODevice::OpenMode mode, QString *error)
{
    if (!file.open(mode)) {
        // Windows opens no folder as a file; it is refused as on the other systems.
        *error = QFileInfo(file.fileName()).isDir() ? QStringLiteral("Not a regular file") : file.errorString();
        return false;
    }
    // A disk file, not a console, a printer port, a pipe or another device.
    const HANDLE handle = nativeHandle(file);
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) {
        file.close();
        *error = QStringLiteral("Not a regular file");
        return false;
    }
    return true;
}

bool readIdentity(const QFile &file, Identity *identity, QString *error)
{
    // Owner, permissions and the like stay QSaveFile's affair here; only the links count.
    BY_HANDLE_FILE_INFORMATION information {};
    if (!GetFileInformationByHandle(nativeHandle(file), &information))
        return failWithLastError(error);
    identity->linkCount = int(information.nNumberOfLinks);
    return true;
}

bool applyIdentity(QFileDevice &, const Identity &, QString *)
{
    return true;
}

bool reserveSpace(QFileDevice &, qint64, QString *)
{
    return true;
}

bool syncFile(QFileDevice &file, QString *error)
{
    if (!FlushFileBuffers(nativeHandle(file)))
        return failWithLastError(error);
    return true;
}

bool syncFolder(const QString &, QString *)
{
    return true;
}

} // namespace FileSystem

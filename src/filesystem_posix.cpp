#include "filesystem.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace FileSystem {

namespace {

bool fail(QString *error, int errorNumber)
{
    *error = errorText(errorNumber);
    return false;
}

// Which extended attributes the file has, as a list of zero-terminated names.
bool listAttributes(int fd, QByteArray *names)
{
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP; // a file system without them
        names->resize(size);
        const ssize_t got = ::flistxattr(fd, names->data(), names->size());
        if (got >= 0) {
            names->resize(got);
            return true;
        }
        if (errno != ERANGE) // ERANGE: the list grew in between
            return false;
    }
}

// false with ENODATA when the attribute went away in between.
bool readAttribute(int fd, const char *name, QByteArray *value)
{
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name, nullptr, 0);
        if (size < 0)
            return false;
        value->resize(size);
        const ssize_t got = ::fgetxattr(fd, name, value->data(), value->size());
        if (got >= 0) {
            value->resize(got);
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
}

const char accessAcl[] = "system.posix_acl_access";

} // namespace

QString errorText(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

bool openRegular(QFile &file, QIODevice::OpenMode mode, QString *error)
{
    // Without O_NONBLOCK opening a FIFO waits for the other end, which may never come.
    const int access = mode & QIODevice::WriteOnly ? O_RDWR : O_RDONLY;
    const int fd = ::open(QFile::encodeName(file.fileName()).constData(),
                          access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(error, errno);
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int errorNumber = errno;
        ::close(fd);
        return fail(error, errorNumber);
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        *error = QStringLiteral("Not a regular file");
        return false;
    }
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        *error = file.errorString();
        ::close(fd);
        return false;
    }
    return true;
}

bool readIdentity(const QFile &file, Identity *identity, QString *error)
{
    const int fd = file.handle();
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return fail(error, errno);
    identity->known = true;
    identity->owner = status.st_uid;
    identity->group = status.st_gid;
    identity->mode = status.st_mode & 07777;
    identity->linkCount = int(status.st_nlink);
    identity->attributes.clear();

    QByteArray names;
    if (!listAttributes(fd, &names))
        return fail(error, errno);
    for (const QByteArray &name : names.split('\0')) {
        if (name.isEmpty())
            continue;
        QByteArray value;
        if (readAttribute(fd, name.constData(), &value))
            identity->attributes.append({name, value});
        else if (errno != ENODATA)
            return fail(error, errno);
    }
    return true;
}

bool applyIdentity(QFileDevice &file, const Identity &identity, QString *error)
{
    if (!identity.known)
        return true;
    const int fd = file.handle();
    if (::fchown(fd, identity.owner, identity.group) != 0) {
        if (errno != EPERM)
            return fail(error, errno);
        // Only a privileged process gives a file away; a member of the old group may still set that.
        if (::fchown(fd, uid_t(-1), identity.group) != 0 && errno != EPERM)
            return fail(error, errno);
    }
    // A new file takes the folder's default ACL, which the old file may not have had.
    const bool hadAcl = std::any_of(identity.attributes.cbegin(), identity.attributes.cend(),
                                    [](const auto &attribute) { return attribute.first == accessAcl; });
    if (!hadAcl && ::fremovexattr(fd, accessAcl) != 0 && errno != ENODATA && errno != ENOTSUP)
        return fail(error, errno);
    if (::fchmod(fd, identity.mode) != 0)
        return fail(error, errno);
    for (const auto &[name, value] : identity.attributes) {
        if (::fsetxattr(fd, name.constData(), value.constData(), value.size(), 0) == 0)
            continue;
        // Names outside "user." (security labels, capabilities, trusted.*) may be the system's
        // or a privileged process's to set; such a refusal is no failure of the save.
        if ((errno == EPERM || errno == EACCES) && !name.startsWith("user."))
            continue;
        return fail(error, errno);
    }
    return true;
}

bool reserveSpace(QFileDevice &file, qint64 size, QString *error)
{
#ifdef __linux__
    if (size <= 0)
        return true;
    int result;
    do
        result = ::fallocate(file.handle(), FALLOC_FL_KEEP_SIZE, 0, size);
    while (result != 0 && errno == EINTR);
    // posix_fallocate() is no stand-in where fallocate() is missing: it makes the file longer.
    if (result != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
        return fail(error, errno);
#else
    Q_UNUSED(file);
    Q_UNUSED(size);
    Q_UNUSED(error);
#endif
    return true;
}

bool syncFile(QFileDevice &file, QString *error)
{
    if (::fdatasync(file.handle()) != 0)
        return fail(error, errno);
    return true;
}

bool syncFolder(const QString &folder, QString *error)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return fail(error, errno);
    // EINVAL: a file system that cannot sync a folder, and keeps its names some other way.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    const int errorNumber = errno;
    ::close(fd);
    if (!synced)
        return fail(error, errorNumber);
    return true;
}

} // namespace FileSystem

#include "filesystem.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <iterator>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#ifdef __linux__
#include <linux/fs.h>
#endif

namespace FileSystem {

namespace {

bool fail(Error *error, int errorNumber)
{
    switch (errorNumber) {
    case ENOENT:
        error->kind = Error::Missing;
        break;
    case EEXIST:
        error->kind = Error::Exists;
        break;
    default:
        error->kind = Error::Other;
    }
    error->text = errorText(errorNumber);
    return false;
}

bool fail(Error *error, Error::Kind kind, const QString &text)
{
    error->kind = kind;
    error->text = text;
    return false;
}

bool failNotRegular(Error *error)
{
    return fail(error, Error::NotRegular, QStringLiteral("Not a regular file"));
}

bool failChanged(Error *error)
{
    return fail(error, Error::Changed, QStringLiteral("Another file took its name meanwhile"));
}

// A folder that takes no new file, or lets no file take another's name.
bool isRefusal(int errorNumber)
{
    return errorNumber == EACCES || errorNumber == EPERM || errorNumber == EROFS;
}

QByteArray encoded(const QString &name)
{
    return QFile::encodeName(name);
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

// The text of the symbolic link open as `link`.
bool readLink(int link, QByteArray *target, Error *error)
{
    QByteArray buffer(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t size = ::readlinkat(link, "", buffer.data(), buffer.size());
        if (size < 0)
            return fail(error, errno);
        if (size < buffer.size()) {
            *target = buffer.left(size);
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

void pushFront(std::deque<QByteArray> *parts, const QByteArray &path)
{
    const QList<QByteArray> split = path.split('/');
    for (auto part = split.crbegin(); part != split.crend(); ++part) {
        if (!part->isEmpty() && *part != ".")
            parts->push_front(*part);
    }
}

Handle openFolder(int at, const char *name)
{
    return Handle(::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

const QString newTag = QStringLiteral(".velmora-new-");

bool failOwners(Error *error, const QString &link)
{
    return fail(error, Error::Other,
                QStringLiteral("The symbolic link %1 and the file it leads to have different owners").arg(link));
}

// A link whose text the walk is in: it has led somewhere once only `end` names are left to walk.
struct OpenLink {
    std::size_t end;
    FollowedLink link; // owner 0: root's, which may lead anywhere
};

// The walk has reached a folder of `owner` with `left` names still to walk: the links whose text
// ends there must be that owner's, or root's. Nested links end no earlier than the link whose text
// holds them, so those that end here are the last ones.
bool reachFolder(std::vector<OpenLink> *links, std::size_t left, uid_t owner, Error *error)
{
    auto first = links->end();
    while (first != links->begin() && std::prev(first)->end == left)
        --first;
    // Outermost first, so that the message names the link the path itself holds.
    for (auto open = first; open != links->end(); ++open) {
        if (open->link.owner != 0 && open->link.owner != owner)
            return failOwners(error, open->link.path);
    }
    links->erase(first, links->end());
    return true;
}

} // namespace

QString errorText(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

Handle::Native Handle::invalid()
{
    return -1;
}

void Handle::close()
{
    if (isOpen())
        ::close(std::exchange(m_native, invalid()));
}

QString Place::path() const
{
    return folderPath.endsWith(QLatin1Char('/')) ? folderPath + name : folderPath + QLatin1Char('/') + name;
}

bool locate(const QString &path, Place *place, Error *error, MissingFolders folders)
{
    const QByteArray whole = encoded(path);
    if (whole.isEmpty())
        return fail(error, ENOENT);
    std::deque<QByteArray> parts;
    pushFront(&parts, whole);

    // The folder reached so far, open and as a path without links.
    const bool absolute = whole.startsWith('/');
    Handle folder = openFolder(AT_FDCWD, absolute ? "/" : ".");
    if (!folder.isOpen())
        return fail(error, errno);
    QString folderPath = absolute ? QStringLiteral("/") : QDir::currentPath();

    std::vector<OpenLink> links;
    // The file is reached: every link still open ends at it, which openFile judges once it is open.
    const auto arrive = [&](const QString &name) {
        place->folder = std::move(folder);
        place->folderPath = folderPath;
        place->name = name;
        place->links.clear();
        for (const OpenLink &link : links) {
            if (link.link.owner != 0)
                place->links.append(link.link);
        }
        return true;
    };
    int followed = 0;
    while (!parts.empty()) {
        const QByteArray part = parts.front();
        parts.pop_front();
        const QString name = QFile::decodeName(part);
        // Opened without following anything: what is judged below is what was opened.
        const auto openPart = [&] {
            return Handle(::openat(folder.native(), part.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        };
        Handle opened = openPart();
        if (!opened.isOpen() && errno == ENOENT && links.empty()) {
            if (parts.empty()) // a file that does not exist (yet)
                return arrive(name);
            if (folders == MissingFolders::Make
                && (::mkdirat(folder.native(), part.constData(), 0700) == 0 || errno == EEXIST))
                opened = openPart();
        }
        if (!opened.isOpen())
            return fail(error, errno);
        struct stat status {};
        if (::fstat(opened.native(), &status) != 0)
            return fail(error, errno);

        if (S_ISLNK(status.st_mode)) {
            if (++followed > 40)
                return fail(error, ELOOP);
            QByteArray leadsTo;
            if (!readLink(opened.native(), &leadsTo, error))
                return false;
            links.push_back({parts.size(), {unsigned(status.st_uid), QDir(folderPath).filePath(name)}});
            if (leadsTo.startsWith('/')) {
                folder = openFolder(AT_FDCWD, "/");
                if (!folder.isOpen())
                    return fail(error, errno);
                folderPath = QStringLiteral("/");
            }
            pushFront(&parts, leadsTo);
            if (parts.size() == links.back().end) { // the text names the folder reached: "/" or "."
                if (parts.empty())
                    return failNotRegular(error);
                if (::fstat(folder.native(), &status) != 0)
                    return fail(error, errno);
                if (!reachFolder(&links, parts.size(), status.st_uid, error))
                    return false;
            }
            continue;
        }

        if (parts.empty())
            return arrive(name);
        if (!S_ISDIR(status.st_mode))
            return fail(error, ENOTDIR);
        if (!reachFolder(&links, parts.size(), status.st_uid, error))
            return false;
        folder = std::move(opened);
        folderPath = QDir::cleanPath(QDir(folderPath).filePath(name));
    }
    return failNotRegular(error); // the path names a folder
}

bool openFile(const Place &place, Access access, Handle *file, Error *error)
{
    const QByteArray name = encoded(place.name);
    struct stat status {};
    if (::fstatat(place.folder.native(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return fail(error, errno);
    // Checked before opening too: opening a device may do something.
    if (S_ISLNK(status.st_mode))
        return failChanged(error);
    if (!S_ISREG(status.st_mode))
        return failNotRegular(error);
    // Without O_NONBLOCK opening a FIFO that took the name meanwhile would wait for a writer.
    const int flags = (access == Access::ReadWrite ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    Handle opened(::openat(place.folder.native(), name.constData(), flags));
    if (!opened.isOpen())
        return errno == ELOOP ? failChanged(error) : fail(error, errno);
    if (::fstat(opened.native(), &status) != 0)
        return fail(error, errno);
    if (!S_ISREG(status.st_mode))
        return failNotRegular(error);
    for (const FollowedLink &link : place.links) {
        if (link.owner != status.st_uid)
            return failOwners(error, link.path);
    }
    *file = std::move(opened);
    return true;
}

bool createFile(const Place &place, const QString &name, bool ownerOnly, Handle *file, Error *error)
{
    Handle created(::openat(place.folder.native(), encoded(name).constData(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, ownerOnly ? 0600 : 0666));
    if (!created.isOpen()) {
        const int errorNumber = errno;
        fail(error, errorNumber);
        if (isRefusal(errorNumber))
            error->kind = Error::Refused;
        return false;
    }
    *file = std::move(created);
    return true;
}

bool removeFile(const Place &place, const QString &name, Error *error)
{
    if (::unlinkat(place.folder.native(), encoded(name).constData(), 0) != 0)
        return fail(error, errno);
    return true;
}

qsizetype nameLength(const QString &name)
{
    return encoded(name).size();
}

bool readIdentity(const Handle &file, Identity *identity, Error *error)
{
    const int fd = file.native();
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return fail(error, errno);
    identity->id = {quint64(status.st_dev), quint64(status.st_ino)};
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

bool mayHaveForeignNames(const Place &place, const Identity &identity, bool *foreign, Error *error)
{
    *foreign = false;
    if (identity.linkCount <= 1)
        return true;
    struct stat folder {};
    if (::fstat(place.folder.native(), &folder) != 0)
        return fail(error, errno);
    *foreign = (folder.st_uid != 0 && folder.st_uid != identity.owner) || (folder.st_mode & S_IWOTH);
    return true;
}

bool applyIdentity(const Handle &file, const Identity &identity, Error *error)
{
    if (!identity.known)
        return true;
    const int fd = file.native();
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

bool fileSize(const Handle &file, qint64 *size, Error *error)
{
    struct stat status {};
    if (::fstat(file.native(), &status) != 0)
        return fail(error, errno);
    *size = status.st_size;
    return true;
}

qint64 readOnce(const Handle &file, qint64 offset, char *data, qint64 size, Error *error)
{
    for (;;) {
        const ssize_t read = ::pread(file.native(), data, size_t(size), off_t(offset));
        if (read >= 0)
            return read;
        if (errno != EINTR) {
            fail(error, errno);
            return -1;
        }
    }
}

qint64 writeOnce(const Handle &file, qint64 offset, const char *data, qint64 size, Error *error)
{
    for (;;) {
        const ssize_t written = ::pwrite(file.native(), data, size_t(size), off_t(offset));
        if (written > 0)
            return written;
        if (written == 0) {
            fail(error, EIO);
            return -1;
        }
        if (errno != EINTR) {
            fail(error, errno);
            return -1;
        }
    }
}

bool resize(const Handle &file, qint64 size, Error *error)
{
    int result;
    do
        result = ::ftruncate(file.native(), off_t(size));
    while (result != 0 && errno == EINTR);
    if (result != 0)
        return fail(error, errno);
    return true;
}

bool reserveSpace(const Handle &file, qint64 size, Error *error)
{
#ifdef __linux__
    if (size <= 0)
        return true;
    int result;
    do
        result = ::fallocate(file.native(), FALLOC_FL_KEEP_SIZE, 0, size);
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

bool syncFile(const Handle &file, Error *error)
{
    if (::fdatasync(file.native()) != 0)
        return fail(error, errno);
    return true;
}

bool syncFolder(const Place &place, Error *error)
{
    const Handle folder(::openat(place.folder.native(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen())
        return errno == EACCES ? true : fail(error, errno); // a folder one may only write to and pass
    // EINVAL: a file system that cannot sync a folder, and keeps its names some other way.
    if (::fsync(folder.native()) != 0 && errno != EINVAL)
        return fail(error, errno);
    return true;
}

bool isAppendOnly(const Place &place)
{
#ifdef FS_IOC_GETFLAGS
    const Handle folder(::openat(place.folder.native(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int flags = 0;
    return folder.isOpen() && ::ioctl(folder.native(), FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL);
#else
    Q_UNUSED(place);
    return false;
#endif
}

bool createReplacement(const Place &place, Replacement *replacement, Error *error)
{
#ifdef O_TMPFILE
    // A file without a name until it is whole: a kill on the way leaves nothing behind. It is given
    // a name through /proc, so only where that is there.
    if (::access("/proc/self/fd", X_OK) == 0) {
        Handle unnamed(::openat(place.folder.native(), ".", O_RDWR | O_TMPFILE | O_CLOEXEC, 0600));
        if (unnamed.isOpen()) {
            replacement->file = std::move(unnamed);
            replacement->name.clear();
            return true;
        }
        if (isRefusal(errno)) {
            fail(error, errno);
            error->kind = Error::Refused;
            return false;
        }
        // Otherwise the file system has no unnamed files: a named one is made below.
    }
#endif
    return createUniqueFile(place, place.name, newTag, true, &replacement->file, &replacement->name, error);
}

bool putInPlace(const Place &place, Replacement *replacement, Handle *, const FileId &expected, Error *error)
{
    const int folder = place.folder.native();
    if (replacement->name.isEmpty()) {
        const QByteArray proc = "/proc/self/fd/" + QByteArray::number(replacement->file.native());
        for (int attempt = 0; attempt < 100 && replacement->name.isEmpty(); ++attempt) {
            const QString name = uniqueName(place.name, newTag);
            if (::linkat(AT_FDCWD, proc.constData(), folder, encoded(name).constData(), AT_SYMLINK_FOLLOW) == 0)
                replacement->name = name;
            else if (errno != EEXIST)
                return fail(error, errno);
        }
        if (replacement->name.isEmpty())
            return fail(error, EEXIST);
    }

    const QByteArray name = encoded(place.name);
    const QByteArray from = encoded(replacement->name);
    struct stat now {};
    if (::fstatat(folder, name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0
        || FileId{quint64(now.st_dev), quint64(now.st_ino)} != expected) {
        discard(place, replacement);
        return failChanged(error);
    }
    // The rename replaces whatever the name holds now, a link included, and follows nothing: should
    // the name change after the look above, the new file still lands in this folder only.
    if (::renameat(folder, from.constData(), folder, name.constData()) != 0) {
        const int errorNumber = errno;
        discard(place, replacement);
        fail(error, errorNumber);
        if (isRefusal(errorNumber))
            error->kind = Error::Refused;
        return false;
    }
    replacement->name.clear();
    return true;
}

void discard(const Place &place, Replacement *replacement)
{
    if (!replacement->name.isEmpty())
        ::unlinkat(place.folder.native(), encoded(replacement->name).constData(), 0);
    replacement->name.clear();
    replacement->file.close();
}

} // namespace FileSystem

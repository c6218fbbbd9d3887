#ifndef FILESYSTEM_H
#define FILESYSTEM_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <utility>

// The means of the file system that differ between POSIX systems and Windows.
//
// An operation on a file finds it once (locate) and from then on works on what it found: the open
// folder that holds the file and the file's name in it, and the open file. A name that changes
// meanwhile, a folder that is renamed or a symbolic link put in a file's place, never leads a read
// or a write elsewhere.
//
// Every function that can fail returns false and says why in an Error.
namespace FileSystem {

// No configuration or registry file comes near this; a larger one is refused, not read into memory.
constexpr qint64 maxFileSize = 32 * 1024 * 1024;

struct Error {
    enum Kind {
        Other,
        Missing,    // no such file
        Exists,     // the name is taken
        Refused,    // the folder takes no new file, or lets no file take another's name
        NotRegular, // a FIFO, a device, a socket, a folder
        Changed,    // the name was given to another file meanwhile
    };
    Kind kind = Other;
    QString text;
};

// The system's text for an error number, as errno holds it.
QString errorText(int errorNumber);

// An open file or folder of the system, closed when the object goes.
class Handle
{
public:
#ifdef Q_OS_WIN
    using Native = void *; // a HANDLE
#else
    using Native = int;    // a file descriptor
#endif
    static Native invalid();

    Handle() = default;
    explicit Handle(Native native) : m_native(native) {}
    Handle(Handle &&other) noexcept : m_native(std::exchange(other.m_native, invalid())) {}
    Handle &operator=(Handle &&other) noexcept;
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    ~Handle() { close(); }

    bool isOpen() const { return m_native != invalid(); }
    Native native() const { return m_native; }
    void close();

private:
    Native m_native = invalid();
};

// A symbolic link of another user than root that led to a file: the file must be that user's.
struct FollowedLink {
    unsigned owner = 0;
    QString path;
};

// Where a file is: the open folder that holds it, that folder's path as the system resolved it,
// and the file's name in it. The file itself may be missing.
struct Place {
    Handle folder;
    QString folderPath;
    QString name;
    QList<FollowedLink> links; // the links of users other than root that led to the file

    QString path() const; // folderPath and name, with the platform's separator
};

enum class MissingFolders { Fail, Make };

// Finds the file `path` names, walking it one name at a time from the folder reached so far. A
// symbolic link, in place of the file or of a folder on the way, is followed only where root owns
// it or its owner owns what it leads to: a user's link never leads a privileged process to another
// user's file. The link's owner and its text are taken from the link itself, once, and the owner
// is compared with that of the folder or the file its text actually reaches, never with a look
// taken before; for the file that is done when openFile opens it. A file that does not exist is
// found as a place whose file is missing; a missing folder, or a dangling link, is an
// Error::Missing. With MissingFolders::Make the missing folders on the way are made, readable by
// their owner only, where no link's text names them.
bool locate(const QString &path, Place *place, Error *error, MissingFolders folders = MissingFolders::Fail);

enum class Access { Read, ReadWrite };

// Opens the regular file of `place` without following a link, and without waiting for a writer or
// a device. Error::Missing when it does not exist, Error::NotRegular for anything else than a
// regular file, Error::Changed when a link has taken its name since it was found. Refused when
// the opened file is not the owner's of a link that led to it (Place::links).
bool openFile(const Place &place, Access access, Handle *file, Error *error);

// Makes the file `name` in the folder of `place`, open for reading and writing: never over an
// existing name (Error::Exists) and never through a link. `ownerOnly` gives it to its owner alone;
// otherwise it takes what the system gives a new file. Error::Refused when the folder takes no new
// file.
bool createFile(const Place &place, const QString &name, bool ownerOnly, Handle *file, Error *error);

// The longest name a folder takes, and a name's length as the system counts it (bytes on Linux,
// UTF-16 units on Windows).
constexpr qsizetype maxNameLength = 255;
qsizetype nameLength(const QString &name);

// `name` followed by `tag` and a few random letters and digits, with `name` cut short where the
// whole would be longer than a name may be.
QString uniqueName(const QString &name, const QString &tag);

// Makes a file as createFile does, of a name that no file in the folder has, made by uniqueName
// from `name` and `tag`; `created` gets it.
bool createUniqueFile(const Place &place, const QString &name, const QString &tag, bool ownerOnly, Handle *file,
                      QString *created, Error *error);

// Removes the name from the folder of `place`.
bool removeFile(const Place &place, const QString &name, Error *error);

// What identifies a file on its disk.
struct FileId {
    quint64 device = 0;
    quint64 index = 0;
    bool operator==(const FileId &other) const { return device == other.device && index == other.index; }
    bool operator!=(const FileId &other) const { return !(*this == other); }
};

// What a file that replaces an existing one must take over from it. On Windows only the identity
// and the links.
struct Identity {
    FileId id;
    bool known = false;
    unsigned owner = 0;
    unsigned group = 0;
    unsigned mode = 0;
    int linkCount = 1;
    QList<std::pair<QByteArray, QByteArray>> attributes; // extended attributes, names and values
};

bool readIdentity(const Handle &file, Identity *identity, Error *error);

// Whether another user than the file's owner may have given it one of its other names (hard
// links): it has more than one, and its folder belongs to neither root nor the file's owner, or
// anyone may add names to it. Writing over such a file could write over another user's file that
// only that name leads to. Windows, which has no owners here, says false.
bool mayHaveForeignNames(const Place &place, const Identity &identity, bool *foreign, Error *error);

// Gives the open new file the owner and group (as far as the process may set them), the mode and
// the extended attributes of `identity`.
bool applyIdentity(const Handle &file, const Identity &identity, Error *error);

bool fileSize(const Handle &file, qint64 *size, Error *error);

// Reads up to `size` bytes at `offset`; the count read, fewer only at the end of the file, or -1.
qint64 readAt(const Handle &file, qint64 offset, char *data, qint64 size, Error *error);

// Writes all `size` bytes at `offset`.
bool writeAt(const Handle &file, qint64 offset, const char *data, qint64 size, Error *error);

// One read or write of the system at `offset`, of at most `size` bytes: the count it took (0 for a
// read at the end of the file), or -1.
qint64 readOnce(const Handle &file, qint64 offset, char *data, qint64 size, Error *error);
qint64 writeOnce(const Handle &file, qint64 offset, const char *data, qint64 size, Error *error);

// Cuts or extends the file to `size` bytes.
bool resize(const Handle &file, qint64 size, Error *error);

// Makes sure the file system holds blocks for `size` bytes of the open file, without changing
// its content or its size, so that writing that many bytes cannot find the disk full. Where the
// file system cannot reserve, nothing is done and true is returned.
bool reserveSpace(const Handle &file, qint64 size, Error *error);

// Waits until the content of the open file is on the disk.
bool syncFile(const Handle &file, Error *error);

// Waits until the names in the folder of `place` are on the disk. A folder the process may not
// read cannot be synced; that is no failure.
bool syncFolder(const Place &place, Error *error);

// Whether the folder of `place` takes new names but lets none go (Linux's append-only attribute):
// a file there can only be written over, and nothing made there could be removed again.
bool isAppendOnly(const Place &place);

// A new file in the folder of a place, to take the place of its file once it is whole.
struct Replacement {
    Handle file;
    QString name; // empty while the file has no name (Linux's unnamed temporary files)
};

// Makes the replacement, open for writing and readable by its owner only. Error::Refused when the
// folder takes no new file.
bool createReplacement(const Place &place, Replacement *replacement, Error *error);

// Puts the replacement, written and on the disk, in the place of the file, provided the place's
// name still names the file `expected` (Error::Changed otherwise). Error::Refused when the folder
// lets no new file take that name, as a sticky folder does for another user's file: `current`, the
// open file that was to be replaced, is still open then. Where the system renames nothing over an
// open file (Windows), `current` is closed first. On failure the file and its name stay as they
// were, and the replacement is gone.
bool putInPlace(const Place &place, Replacement *replacement, Handle *current, const FileId &expected, Error *error);

// Removes a replacement that is not put in place.
void discard(const Place &place, Replacement *replacement);

} // namespace FileSystem

#endif

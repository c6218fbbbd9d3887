/*
 * Implements the FileSystem operations on Windows with Win32 handles. locate() splits a path into
 * folder and name and keeps the folder handle in the Place. The other calls join that folder path
 * with a name again to open, create or remove files. A rewrite creates a uniquely named
 * replacement in the same folder, writes through readOnce/writeOnce, and then putInPlace() checks
 * that the name still holds the expected file id before MoveFileExW renames the replacement over
 * it. Win32 error codes become Error kinds in failWith(); applyIdentity, reserveSpace and
 * syncFolder always succeed without doing anything.
 */
#include "filesystem.h"

#include "platform.h"

#include <QDir>

#include <cstring>
#include <string>
#include <windows.h>

// Windows has neither descriptors of folders nor an owner rule for links. What stands in for them:
// the folder is held open without FILE_SHARE_DELETE, so that it can be neither renamed nor removed
// while an operation works in it, and the name is checked to name the same file (by its volume and
// index) right before the new file takes it.
namespace FileSystem {

namespace {

std::wstring wide(const QString &path)
{
    // Forward slashes become backslashes, which makeFolders and locate depend on because they
    // split only at '\\'.
    return QDir::toNativeSeparators(path).toStdWString();
}

bool failWith(Error *error, DWORD code)
{
    // Any code not listed maps to Other; callers may still change the kind afterwards, as
    // createFile does.
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        error->kind = Error::Missing;
        break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        error->kind = Error::Exists;
        break;
    default:
        error->kind = Error::Other;
    }
    error->text = qt_error_string(int(code));
    return false;
}

bool failWithLastError(Error *error)
{
    // Must run straight after the failing call, since any later Win32 call may overwrite the
    // thread's last error.
    return failWith(error, GetLastError());
}

bool failNotRegular(Error *error)
{
    error->kind = Error::NotRegular;
    error->text = QStringLiteral("Not a regular file");
    return false;
}

bool identify(HANDLE handle, FileId *id, DWORD *links, Error *error)
{
    // The id joins the volume serial with the 64-bit file index; for example, index high 1 and low
    // 5 give 0x100000005.
    BY_HANDLE_FILE_INFORMATION information {};
    if (!GetFileInformationByHandle(handle, &information))
        return failWithLastError(error);
    *id = {information.dwVolumeSerialNumber,
           (quint64(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
    if (links)
        *links = information.nNumberOfLinks;
    return true;
}

// Whether `path` names the file `expected` itself, not a link to it.
bool namesFile(const std::wstring &path, const FileId &expected)
{
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than its target, so a link to the
    // expected file gets the link's own id and does not match. Backup semantics also let a folder
    // be opened, and full sharing keeps the check from blocking other users.
    const Handle now(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                 nullptr));
    FileId id;
    Error ignored;
    // Any failure to open or identify counts as "not the same file".
    return now.isOpen() && identify(now.native(), &id, nullptr, &ignored) && id == expected;
}

// Makes the folder `path` and the missing folders above it, keeping the reason it could not.
bool makeFolders(const QString &path, Error *error)
{
    // An existing folder ends the recursion; otherwise the parent is made first, so "C:\\a\\b"
    // makes "C:\\a" before "b".
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return true;
    const qsizetype separator = path.lastIndexOf(QLatin1Char('\\'));
    // A separator at index 0, as in "\\a", has no parent to make, so recursion stops there.
    if (separator > 0 && !makeFolders(path.left(separator), error))
        return false;
    // ERROR_ALREADY_EXISTS is accepted so that a folder made by someone else in between still
    // counts as made.
    if (!CreateDirectoryW(wide(path).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return failWithLastError(error);
    return true;
}

OVERLAPPED at(qint64 offset)
{
    OVERLAPPED overlapped {};
    // A 64-bit offset is split into its low and high DWORDs; for example, 0x100000010 gives Offset
    // 0x10 and OffsetHigh 1.
    overlapped.Offset = DWORD(quint64(offset) & 0xffffffffu);
    overlapped.OffsetHigh = DWORD(quint64(offset) >> 32);
    return overlapped;
}

} // namespace

QString errorText(int errorNumber)
{
    // Takes a C errno value, not a Win32 code; strerror describes the C runtime's numbers.
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

Handle::Native Handle::invalid()
{
    return INVALID_HANDLE_VALUE;
}

void Handle::close()
{
    // The member is set to invalid before closing, so a second close() does nothing.
    if (isOpen())
        CloseHandle(std::exchange(m_native, invalid()));
}

QString Place::path() const
{
    return Platform::joinPath(folderPath, name);
}

bool locate(const QString &path, Place *place, Error *error, MissingFolders folders)
{
    const QString native = QDir::toNativeSeparators(path);
    const qsizetype separator = native.lastIndexOf(QLatin1Char('\\'));
    // "C:/d/f.txt" gives folder "C:\\d" and name "f.txt"; a bare "f.txt" uses folder "."; "\\f"
    // gives an empty folder path, opened below as the root "\\".
    const QString folderPath = separator < 0 ? QStringLiteral(".") : native.left(separator);
    const QString name = native.mid(separator + 1);
    // A path ending in a separator leaves an empty name and is refused like "." and "..".
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return failNotRegular(error);
    if (folders == MissingFolders::Make && !makeFolders(folderPath, error))
        return false;
    // Without FILE_SHARE_DELETE: nobody renames or removes the folder while it is held.
    Handle folder(CreateFileW(wide(folderPath.isEmpty() ? QStringLiteral("\\") : folderPath).c_str(),
                              FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder.isOpen())
        return failWithLastError(error);
    // The Place now owns the folder handle, and any links recorded from an earlier use are
    // dropped.
    place->folder = std::move(folder);
    place->folderPath = folderPath;
    place->name = name;
    place->links.clear();
    return true;
}

bool openFile(const Place &place, Access access, Handle *file, Error *error)
{
    const std::wstring path = wide(place.path());
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return failWithLastError(error);
    // Windows opens no folder as a file; it is refused as on the other systems.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return failNotRegular(error);
    // ReadOnly asks only for GENERIC_READ, so a read-only file can still be opened for reading.
    const DWORD rights = access == Access::ReadWrite ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    Handle opened(CreateFileW(path.c_str(), rights, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!opened.isOpen())
        return failWithLastError(error);
    // A disk file, not a console, a printer port, a pipe or another device.
    if (GetFileType(opened.native()) != FILE_TYPE_DISK)
        return failNotRegular(error);
    *file = std::move(opened);
    return true;
}

// The unnamed bool is ignored on this system.
bool createFile(const Place &place, const QString &name, bool, Handle *file, Error *error)
{
    // CREATE_NEW takes no existing name, a link's included.
    Handle created(CreateFileW(wide(Platform::joinPath(place.folderPath, name)).c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!created.isOpen()) {
        const DWORD code = GetLastError();
        failWith(error, code);
        // Access denied and write protection are reported as Refused; the text set by failWith
        // stays.
        if (code == ERROR_ACCESS_DENIED || code == ERROR_WRITE_PROTECT)
            error->kind = Error::Refused;
        return false;
    }
    *file = std::move(created);
    return true;
}

bool removeFile(const Place &place, const QString &name, Error *error)
{
    if (!DeleteFileW(wide(Platform::joinPath(place.folderPath, name)).c_str()))
        return failWithLastError(error);
    return true;
}

qsizetype nameLength(const QString &name)
{
    return name.size();
}

bool readIdentity(const Handle &file, Identity *identity, Error *error)
{
    // Owner, permissions and the like follow the folder's inheritable access list here; only the
    // identity and the links count.
    DWORD links = 1;
    // links starts at 1 but is always overwritten when identify succeeds.
    if (!identify(file.native(), &identity->id, &links, error))
        return false;
    identity->known = true;
    identity->linkCount = int(links);
    return true;
}

// Always reports that no foreign names exist.
bool mayHaveForeignNames(const Place &, const Identity &, bool *foreign, Error *)
{
    *foreign = false;
    return true;
}

bool applyIdentity(const Handle &, const Identity &, Error *)
{
    return true;
}

bool fileSize(const Handle &file, qint64 *size, Error *error)
{
    LARGE_INTEGER value {};
    if (!GetFileSizeEx(file.native(), &value))
        return failWithLastError(error);
    *size = value.QuadPart;
    return true;
}

qint64 readOnce(const Handle &file, qint64 offset, char *data, qint64 size, Error *error)
{
    OVERLAPPED overlapped = at(offset);
    DWORD read = 0;
    // Each call reads at most 1 GiB (1 << 30) so the size fits a DWORD; asking for 3 GiB returns
    // up to 1073741824 bytes, and callers must loop. Reading at or past the end gives 0.
    if (ReadFile(file.native(), data, DWORD(std::min<qint64>(size, 1 << 30)), &read, &overlapped))
        return read;
    if (GetLastError() == ERROR_HANDLE_EOF)
        return 0;
    failWithLastError(error);
    return -1;
}

qint64 writeOnce(const Handle &file, qint64 offset, const char *data, qint64 size, Error *error)
{
    OVERLAPPED overlapped = at(offset);
    DWORD written = 0;
    if (!WriteFile(file.native(), data, DWORD(std::min<qint64>(size, 1 << 30)), &written, &overlapped)) {
        failWithLastError(error);
        return -1;
    }
    // Zero bytes written is treated as a failure so that a caller looping until all is written
    // cannot spin forever.
    if (written == 0) {
        failWith(error, ERROR_WRITE_FAULT);
        return -1;
    }
    return written;
}

bool resize(const Handle &file, qint64 size, Error *error)
{
    FILE_END_OF_FILE_INFO end {};
    end.EndOfFile.QuadPart = size;
    // Setting the end of file either truncates the file or extends it to `size`.
    if (!SetFileInformationByHandle(file.native(), FileEndOfFileInfo, &end, sizeof end))
        return failWithLastError(error);
    return true;
}

bool reserveSpace(const Handle &, qint64, Error *)
{
    return true;
}

bool syncFile(const Handle &file, Error *error)
{
    if (!FlushFileBuffers(file.native()))
        return failWithLastError(error);
    return true;
}

bool syncFolder(const Place &, Error *)
{
    return true; // the file system journals its names; a folder cannot be flushed
}

bool isAppendOnly(const Place &)
{
    return false;
}

bool createReplacement(const Place &place, Replacement *replacement, Error *error)
{
    // The replacement is made in the same folder, so the later rename stays on one volume; its
    // name is kept in replacement->name for putInPlace and discard.
    return createUniqueFile(place, place.name, QStringLiteral(".velmora-new-"), true, &replacement->file,
                            &replacement->name, error);
}

bool putInPlace(const Place &place, Replacement *replacement, Handle *current, const FileId &expected, Error *error)
{
    const std::wstring path = wide(place.path());
    // The identity check comes right before the rename; if the name now holds another file, the
    // replacement is deleted and Changed is reported.
    if (!namesFile(path, expected)) {
        discard(place, replacement);
        error->kind = Error::Changed;
        error->text = QStringLiteral("Another file took its name meanwhile");
        return false;
    }
    // Windows renames no file over one that is open.
    replacement->file.close();
    // `current` is closed even if the move then fails, so callers must not use it after this call.
    current->close();
    // REPLACE_EXISTING lets the move take over the old name, and WRITE_THROUGH returns only once
    // the move is flushed to disk.
    if (!MoveFileExW(wide(Platform::joinPath(place.folderPath, replacement->name)).c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        failWithLastError(error);
        discard(place, replacement);
        return false;
    }
    // Clearing the name keeps a later discard from deleting the file that now holds the real name.
    replacement->name.clear();
    return true;
}

void discard(const Place &place, Replacement *replacement)
{
    replacement->file.close();
    // An empty name means there is nothing on disk to delete; a failed DeleteFileW is ignored.
    if (!replacement->name.isEmpty())
        DeleteFileW(wide(Platform::joinPath(place.folderPath, replacement->name)).c_str());
    replacement->name.clear();
}

} // namespace FileSystem

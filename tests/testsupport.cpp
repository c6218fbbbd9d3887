/*
 * Gives the tests helpers for files, dialogs, the registry, write access, disk space and hangs;
 * each scoped class undoes in its destructor what its constructor set up. ScopedRegistry points
 * the program at an ini file through an environment variable and, on Windows, copies the file's
 * entries into HKEY_LOCAL_MACHINE through the TestRegistry functions. Unwritable and ScopedTmpfs
 * report through ok() and error() instead of failing the test. DialogAnswerer answers modal
 * dialogs from a queue on a timer, and Watchdog runs a thread that ends the process when it is not
 * destroyed in time. Helpers that wait spin the event loop with QTest::qWait so the program under
 * test keeps running.
 */
#include "testsupport.h"

#include "registryfile.h"
#include "widget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QStorageInfo>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#ifdef Q_OS_WIN
#include <windows.h>
#include <aclapi.h>
#else
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

void writeFile(const QString &path, const QByteArray &bytes)
{
    // The folders are made first so a path below a folder that does not exist yet still opens; a
    // short write counts as a failure too.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        QFAIL(qPrintable(QStringLiteral("cannot write %1: %2").arg(path, file.errorString())));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file yields an empty array, the same as an empty file, which is what
    // the polling loop below relies on.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QStringList tabTitles(const QTabWidget *tabs)
{
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    return titles;
}

bool readSettings(Widget &window, const QString &gameKey)
{
    bool result = false;
    // Calling by name reaches the slot though it is private; DirectConnection runs it now on this
    // thread, so `result` is set before the call returns. When no slot of that name and signature
    // exists, `invoked` is false.
    const bool invoked = QMetaObject::invokeMethod(&window, "read_settings", Qt::DirectConnection,
                                                   Q_RETURN_ARG(bool, result), Q_ARG(QString, gameKey));
    return invoked && result;
}

QStringList waitForStandInRecord(const QString &emulatorFolder, int milliseconds)
{
    // A record is never empty. On Windows it may not open for a moment after it appeared, while
    // the stand-in's rename still holds it.
    const QString record = QDir(emulatorFolder).filePath(QStringLiteral("record"));
    const QDeadlineTimer deadline(milliseconds);
    QByteArray bytes;
    // Polls every 10 ms until the file has bytes or the deadline passes; with the default 30000 ms
    // that is at most about 3000 rounds.
    while ((bytes = readFile(record)).isEmpty() && !deadline.hasExpired())
        QTest::qWait(10);
    // Text "dir\narg\n" splits into "dir", "arg" and an empty piece from the final newline, which
    // is dropped. When nothing was read, the split gives one empty piece and removing it leaves an
    // empty list.
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool removeFolder(const QString &folder, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    // A failed round keeps what it already deleted and the next round removes the rest. At least
    // one attempt is made even with a deadline of zero.
    while (!QDir(folder).removeRecursively()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
    return true;
}

#ifdef Q_OS_WIN

namespace TestRegistry {

namespace {

REGSAM viewFlag(View view)
{
    // Bits32 selects the 32-bit registry view and anything else the 64-bit one, so a key lands in
    // the same view whether the test is built as a 32-bit or a 64-bit program.
    return view == View::Bits32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
}

bool setValue(View view, const QString &key, const QString &name, DWORD type, const void *data, DWORD size)
{
    HKEY handle = nullptr;
    // Opens the key, creating it and any missing keys above it.
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, reinterpret_cast<const wchar_t *>(key.utf16()), 0, nullptr, 0,
                        KEY_SET_VALUE | viewFlag(view), nullptr, &handle, nullptr) != ERROR_SUCCESS)
        return false;
    const bool ok = RegSetValueExW(handle, reinterpret_cast<const wchar_t *>(name.utf16()), 0, type,
                                   static_cast<const BYTE *>(data), size) == ERROR_SUCCESS;
    RegCloseKey(handle);
    return ok;
}

} // namespace

bool setKey(View view, const QString &key)
{
    HKEY handle = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, reinterpret_cast<const wchar_t *>(key.utf16()), 0, nullptr, 0,
                        KEY_WRITE | viewFlag(view), nullptr, &handle, nullptr) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

bool setString(View view, const QString &key, const QString &name, const QString &value)
{
    // The size is in bytes and includes the terminating null: the value "1" takes (1 + 1) * 2 = 4
    // bytes.
    return setValue(view, key, name, REG_SZ, value.utf16(), DWORD((value.size() + 1) * sizeof(wchar_t)));
}

bool setDword(View view, const QString &key, const QString &name, quint32 value)
{
    // Copied into a DWORD so the pointer and size match the four bytes REG_DWORD expects.
    const DWORD data = value;
    return setValue(view, key, name, REG_DWORD, &data, sizeof data);
}

bool exists(View view, const QString &key)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, reinterpret_cast<const wchar_t *>(key.utf16()), 0,
                      KEY_READ | viewFlag(view), &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

bool remove(View view, const QString &key)
{
    // Splits at the last backslash: "A\\B\\C" gives parent "A\\B" and child "C".
    const int split = key.lastIndexOf(QLatin1Char('\\'));
    const QString parent = key.left(split);
    const QString child = key.mid(split + 1);
    HKEY handle = nullptr;
    // When the parent cannot be opened, the result depends only on whether the key is there, so an
    // absent parent counts as success.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, reinterpret_cast<const wchar_t *>(parent.utf16()), 0,
                      KEY_ALL_ACCESS | viewFlag(view), &handle) != ERROR_SUCCESS)
        return !exists(view, key);
    // The tree is emptied first, and the then-empty key itself is removed in the chosen view. Both
    // results are ignored because the final exists() check decides.
    RegDeleteTreeW(handle, reinterpret_cast<const wchar_t *>(child.utf16()));
    RegDeleteKeyExW(handle, reinterpret_cast<const wchar_t *>(child.utf16()), viewFlag(view), 0);
    RegCloseKey(handle);
    return !exists(view, key);
}

} // namespace TestRegistry

namespace {

// A value of this name in the root key marks games the tests wrote, which a test that died midway
// may have left behind. A root key without it belongs to real games and is never touched.
const QString testMarker = QStringLiteral("VelmoraTests");

bool rootKeyIsOurs()
{
    HKEY handle = nullptr;
    // Only the 32-bit view is checked, the one ScopedRegistry writes. A key that is missing or
    // cannot be opened counts as not ours.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, reinterpret_cast<const wchar_t *>(TestRegistry::rootKey().utf16()), 0,
                      KEY_QUERY_VALUE | KEY_WOW64_32KEY, &handle) != ERROR_SUCCESS)
        return false;
    // All output pointers are null, so this only tests whether the value is present without
    // reading it.
    const bool marked = RegQueryValueExW(handle, reinterpret_cast<const wchar_t *>(testMarker.utf16()), nullptr,
                                         nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(handle);
    return marked;
}

} // namespace

#endif

// Both the value and whether it was set are kept, since qgetenv alone gives the same empty array
// for an unset variable and an empty one.
ScopedRegistry::ScopedRegistry(const QString &path, const QByteArray &ini)
    : m_previous(qgetenv("VELMORA_REGISTRY"))
    , m_hadPrevious(qEnvironmentVariableIsSet("VELMORA_REGISTRY"))
{
    writeFile(path, ini);
    qputenv("VELMORA_REGISTRY", QFile::encodeName(path));
#ifdef Q_OS_WIN
    using namespace TestRegistry;
    // Order matters: refuse a key without the marker, remove one a dead test left, then write the
    // marker before any game, so a run that dies after any entry still leaves a marked key.
    if (exists(View::Bits32, rootKey()) && !rootKeyIsOurs())
        QFAIL("HKEY_LOCAL_MACHINE\\SOFTWARE\\Rostik (32-bit view) holds games the tests did not write; "
              "run the tests where it does not exist, in a Wine prefix of their own for example");
    if (!remove(View::Bits32, rootKey()))
        QFAIL("cannot remove the games an earlier test left in the registry");
    // Set before the first write so the destructor removes the key even when a later check returns
    // from the constructor early.
    m_wroteRegistry = true;
    QVERIFY(setString(View::Bits32, rootKey(), testMarker, QStringLiteral("1")));
    // The same games the program reads from the file where there is no registry.
    for (const RegistryFile::Entry &entry : RegistryFile::parse(ini)) {
        // An entry with a null name only creates its key; every other entry is written as a
        // string, even one that looks numeric.
        const QString key = rootKey() + QLatin1Char('\\') + entry.subkey;
        QVERIFY2(entry.name.isNull() ? setKey(View::Bits32, key) : setString(View::Bits32, key, entry.name, entry.value),
                 qPrintable(key));
    }
#endif
}

ScopedRegistry::~ScopedRegistry()
{
    if (m_hadPrevious)
        qputenv("VELMORA_REGISTRY", m_previous);
    else
        qunsetenv("VELMORA_REGISTRY");
#ifdef Q_OS_WIN
    // Registry keys are removed only when this object got far enough to write them.
    if (m_wroteRegistry && !TestRegistry::remove(TestRegistry::View::Bits32, TestRegistry::rootKey()))
        qWarning("cannot remove the games the test wrote into the registry");
#endif
}

DialogAnswerer::DialogAnswerer(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    // The timer is a child of this object, so it stops and is deleted with it; it fires every 10
    // ms.
    connect(m_timer, &QTimer::timeout, this, &DialogAnswerer::poll);
    m_timer->start(10);
}

void DialogAnswerer::queueAnswer(const QString &text)
{
    // A null string in the queue means cancel, so a null answer is turned into an empty one:
    // queueAnswer(QString()) accepts with empty text.
    m_answers.append(text.isNull() ? QLatin1String("") : text);
}

void DialogAnswerer::queueCancel()
{
    m_answers.append(QString());
}

void DialogAnswerer::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    // A dialog that exists but is not shown yet is left for a later tick.
    if (!modal || !modal->isVisible())
        return;
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        // Every message box is recorded as "warning" whatever its icon, with an empty label.
        seen.append({QStringLiteral("warning"), box->windowTitle(), box->text(), QString()});
        // OK is clicked when the box has that button; otherwise the box is rejected.
        box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
    } else if (auto *input = qobject_cast<QInputDialog *>(modal)) {
        // The text is read before setTextValue, so the record holds the dialog's initial text.
        seen.append({QStringLiteral("input"), input->windowTitle(), input->textValue(), input->labelText()});
        // With nothing queued the answer is null and the dialog is cancelled, so an unexpected
        // input dialog cannot stall the test.
        const QString answer = m_answers.isEmpty() ? QString() : m_answers.takeFirst();
        if (answer.isNull()) {
            input->reject();
        } else {
            input->setTextValue(answer);
            input->accept();
        }
    }
}

#ifdef Q_OS_WIN

namespace {

QString windowsErrorText(DWORD code)
{
    wchar_t *buffer = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address in
    // `buffer`, hence the cast of its address; when the code has no text, `buffer` stays null and
    // "error N" is used. trimmed() drops the trailing line break.
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    const QString text = buffer ? QString::fromWCharArray(buffer).trimmed() : QStringLiteral("error %1").arg(code);
    LocalFree(buffer);
    return text;
}

// Whether something can still be written at `path`: a folder takes a new file, a file opens for writing.
bool stillWritable(const QString &path)
{
    if (QFileInfo(path).isDir()) {
        // Creating and removing a file tests the right to add to the folder without leaving
        // anything behind.
        QFile probe(QDir(path).filePath(QStringLiteral("velmora-probe")));
        if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return false;
        probe.close();
        probe.remove();
        return true;
    }
    QFile file(path);
    // Append opens for writing without truncating what the file holds.
    return file.open(QIODevice::WriteOnly | QIODevice::Append);
}

// Gives `folder` the access list `oldAcl` with an entry added that denies everyone adding files and
// folders to it.
DWORD denyAdding(const QString &folder, PACL oldAcl)
{
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    // The SID for Everyone: the world authority with one sub-authority.
    PSID everyone = nullptr;
    if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone))
        return GetLastError();
    EXPLICIT_ACCESSW entry{};
    entry.grfAccessPermissions = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY;
    entry.grfAccessMode = DENY_ACCESS;
    entry.grfInheritance = NO_INHERITANCE;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    entry.Trustee.ptstrName = static_cast<LPWSTR>(everyone);
    PACL newAcl = nullptr;
    // The deny entry is merged into a new list; `oldAcl` itself is left as it was.
    DWORD result = SetEntriesInAclW(1, &entry, oldAcl, &newAcl);
    if (result == ERROR_SUCCESS) {
        std::wstring name = QDir::toNativeSeparators(folder).toStdWString();
        result = SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                       newAcl, nullptr);
        // The list made by SetEntriesInAclW is freed here with LocalFree once it has been applied
        // or has failed.
        LocalFree(newAcl);
    }
    FreeSid(everyone);
    return result;
}

} // namespace

Unwritable::Unwritable(const QString &path)
    : m_path(path)
    , m_permissions(QFile::permissions(path))
{
    // The permissions were read in the initializer, before any change, so restoring gives back
    // exactly the old bits.
    const bool folder = QFileInfo(path).isDir();
    if (folder) {
        // The read-only attribute of a folder does not stop new files; its access list does.
        std::wstring name = QDir::toNativeSeparators(path).toStdWString();
        PACL oldAcl = nullptr;
        PSECURITY_DESCRIPTOR security = nullptr;
        // The descriptor belongs to this object and is freed in restore(); `oldAcl` points into
        // it, so it stays valid for denyAdding and for restoring later.
        DWORD result = GetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                             nullptr, &oldAcl, nullptr, &security);
        if (result == ERROR_SUCCESS) {
            // Stored even when denyAdding fails, so restore() still frees it.
            m_folderSecurity = security;
            result = denyAdding(path, oldAcl);
        }
        m_ok = result == ERROR_SUCCESS;
        if (!m_ok)
            m_error = QStringLiteral("cannot deny adding files to %1: %2").arg(path, windowsErrorText(result));
    } else {
        m_ok = QFile::setPermissions(path, m_permissions & ~(QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup
                                                             | QFile::WriteOther));
        if (!m_ok)
            m_error = QStringLiteral("cannot give %1 the read-only attribute").arg(path);
    }
    // When the change succeeded but writing still works, it is undone while m_ok is still true,
    // and m_ok is cleared afterwards so the destructor does not undo it a second time.
    if (m_ok && stillWritable(path)) {
        m_error = folder ? QStringLiteral("the system does not enforce the access list of %1 (Wine run by root does not)").arg(path)
                         : QStringLiteral("the system does not enforce the read-only attribute of %1 (Wine run by root does not)").arg(path);
        restore();
        m_ok = false;
    }
}

Unwritable::~Unwritable()
{
    restore();
}

void Unwritable::restore()
{
    if (m_ok) {
        // A folder gets back the access list from the saved descriptor; when that descriptor had
        // none, a null list is passed.
        if (m_folderSecurity) {
            PACL oldAcl = nullptr;
            BOOL present = FALSE;
            BOOL defaulted = FALSE;
            GetSecurityDescriptorDacl(m_folderSecurity, &present, &oldAcl, &defaulted);
            std::wstring name = QDir::toNativeSeparators(m_path).toStdWString();
            SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                  present ? oldAcl : nullptr, nullptr);
        } else {
            QFile::setPermissions(m_path, m_permissions);
        }
    }
    // The descriptor is freed whatever m_ok is and then cleared, so a second call, from the
    // destructor after the constructor's, frees nothing twice.
    if (m_folderSecurity)
        LocalFree(m_folderSecurity);
    m_folderSecurity = nullptr;
}

// On Windows nothing is mounted; the options are ignored and ok() stays false with this error.
ScopedTmpfs::ScopedTmpfs(const QString &path, const char *)
    : m_path(QFile::encodeName(path))
    , m_error(QStringLiteral("a file system of a set size to fill needs Linux's tmpfs"))
{
}

ScopedTmpfs::~ScopedTmpfs() = default;

qint64 freeBytes(const QString &path)
{
    // bytesAvailable counts the space open to the current user, not the total free space.
    return QStorageInfo(path).bytesAvailable();
}

#else

namespace {

QString errnoText()
{
    // Reads errno as it is now, so it must be called right after the failing call, before anything
    // else can change it.
    return QString::fromLocal8Bit(strerror(errno));
}

bool setImmutable(const QString &path, bool immutable, QString *error)
{
    return setInodeFlag(path, FS_IMMUTABLE_FL, immutable, error);
}

} // namespace

bool setInodeFlag(const QString &path, int flag, bool on, QString *error)
{
    // O_NONBLOCK keeps the open from blocking on a FIFO or device; reading the flags and setting
    // them both go through this descriptor.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = errnoText();
        return false;
    }
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        // Read, change and write back, so flags other than `flag` stay as they were.
        flags = on ? flags | flag : flags & ~flag;
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    // The error is taken before close(), which could change errno.
    if (!ok)
        *error = errnoText();
    ::close(fd);
    return ok;
}

Unwritable::Unwritable(const QString &path)
    : m_path(path)
    , m_permissions(QFile::permissions(path))
    , m_immutable(geteuid() == 0)
{
    if (m_immutable) {
        m_ok = setImmutable(path, true, &m_error);
        if (!m_ok)
            m_error = QStringLiteral("cannot make %1 immutable: %2").arg(path, m_error);
    } else {
        const QFile::Permissions writable = QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther;
        m_ok = QFile::setPermissions(path, m_permissions & ~writable);
        if (!m_ok)
            m_error = QStringLiteral("cannot take the write permission from %1").arg(path);
    }
}

Unwritable::~Unwritable()
{
    // Nothing was changed when the constructor failed, so there is nothing to undo.
    if (!m_ok)
        return;
    QString ignored;
    if (m_immutable)
        setImmutable(m_path, false, &ignored);
    else
        QFile::setPermissions(m_path, m_permissions);
}

ScopedTmpfs::ScopedTmpfs(const QString &path, const char *options)
    : m_path(QFile::encodeName(path))
{
    // The mount point must exist before mounting.
    QDir().mkpath(path);
    // The options string, such as "size=64k", is passed as the tmpfs mount data; without the
    // rights to mount, this fails and m_ok stays false.
    m_ok = ::mount("velmora-test", m_path.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options) == 0;
    if (!m_ok)
        m_error = QStringLiteral("cannot mount a tmpfs on %1: %2").arg(path, errnoText());
}

ScopedTmpfs::~ScopedTmpfs()
{
    if (m_ok)
        ::umount2(m_path.constData(), MNT_DETACH);
}

qint64 freeBytes(const QString &path)
{
    struct statvfs stats {};
    if (::statvfs(QFile::encodeName(path).constData(), &stats) != 0)
        return -1;
    // Blocks free to unprivileged users times the fragment size: 16 blocks of 4096 bytes give
    // 65536. -1 when statvfs fails.
    return qint64(stats.f_bavail) * qint64(stats.f_frsize);
}

#endif

Watchdog::Watchdog(int milliseconds, const QString &what)
{
    // Converted before the thread starts, so the lambda holds its own copy and no reference to
    // `what`.
    const QByteArray text = what.toLocal8Bit();
    m_thread = std::thread([this, milliseconds, text] {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate covers spurious wakeups and a notify sent before the wait began; true
        // means the destructor ran in time.
        if (m_gone.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_done; }))
            return;
        std::fprintf(stderr, "FAIL!  : %s did not end within %d ms\n", text.constData(), milliseconds);
        std::fflush(stderr);
        // _Exit ends the process at once, running no destructors or exit handlers, so a hung main
        // thread cannot hold it up; stderr was flushed first because _Exit does not flush streams.
        std::_Exit(EXIT_FAILURE);
    });
}

Watchdog::~Watchdog()
{
    {
        // m_done is set under the mutex so the thread sees it either before it starts waiting or
        // when it wakes.
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
    }
    m_gone.notify_one();
    // Joined before the members go away, since the thread uses m_mutex and m_gone.
    m_thread.join();
}

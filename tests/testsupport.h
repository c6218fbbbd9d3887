#ifndef TESTSUPPORT_H
#define TESTSUPPORT_H

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <thread>

class QTabWidget;
class Widget;
class QTimer;

// Writes `bytes` to `path`, creating the folders above it. Fails the running test on error.
void writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

// The titles of the tabs of `tabs`, in order.
QStringList tabTitles(const QTabWidget *tabs);

// Loads the game `gameKey` into `window` through its private slot read_settings; its result.
bool readSettings(Widget &window, const QString &gameKey);

// The record the stand-in emulator (standin_emulator.cpp) leaves in `emulatorFolder`: the folder it
// ran in, then its arguments. Empty when it did not run within `milliseconds`.
QStringList waitForStandInRecord(const QString &emulatorFolder, int milliseconds = 30000);

// Removes `folder` and everything in it. Windows keeps a folder while a program runs in it, so this
// waits up to `milliseconds` for programs started there to end.
bool removeFolder(const QString &folder, int milliseconds = 10000);

// Writes `ini` as the registry file at `path` and makes it the program's registry until the object
// is destroyed: through VELMORA_REGISTRY, and on Windows by writing its subkeys and values, read as
// the program reads the file elsewhere, into the real registry (HKEY_LOCAL_MACHINE\SOFTWARE\Rostik,
// 32-bit view, every value a string), which is removed again afterwards. Tests that use it on
// Windows must not run at the same time.
class ScopedRegistry
{
public:
    ScopedRegistry(const QString &path, const QByteArray &ini);
    ~ScopedRegistry();
    ScopedRegistry(const ScopedRegistry &) = delete;
    ScopedRegistry &operator=(const ScopedRegistry &) = delete;

private:
    QByteArray m_previous;
    bool m_hadPrevious;
#ifdef Q_OS_WIN
    bool m_wroteRegistry = false;
#endif
};

#ifdef Q_OS_WIN
// The registry below HKEY_LOCAL_MACHINE as the tests write it: through the Windows API, not QSettings,
// so that the program's reading is checked against a writer of its own. `key` is a path such as
// "SOFTWARE\\Rostik\\GAME"; missing keys above it are created.
namespace TestRegistry {

enum class View { Bits32, Bits64 };

bool setKey(View view, const QString &key);
bool setString(View view, const QString &key, const QString &name, const QString &value);
bool setDword(View view, const QString &key, const QString &name, quint32 value);
bool exists(View view, const QString &key);
// Removes `key` with everything below it; true when it is gone.
bool remove(View view, const QString &key);

// Where the program looks for games.
inline QString rootKey() { return QStringLiteral("SOFTWARE\\Rostik"); }

} // namespace TestRegistry
#endif

// Answers the modal dialogs the program opens while it exists: closes each message box with OK
// and answers each input dialog with the next queued answer (or cancels it when none is queued).
// Records every dialog it saw, in order.
class DialogAnswerer : public QObject
{
    Q_OBJECT

public:
    struct Seen {
        QString kind;  // "warning" for a message box, "input" for an input dialog
        QString title;
        QString text;  // the message, or the input dialog's initial text
        QString label; // the input dialog's label
    };

    explicit DialogAnswerer(QObject *parent = nullptr);

    void queueAnswer(const QString &text); // accepted with this text
    void queueCancel();

    QList<Seen> seen;

private:
    void poll();

    QTimer *m_timer;
    QList<QString> m_answers; // a null string stands for cancel
};

// Makes a file or folder unwritable until destroyed, in a way that holds for root too: for root
// the immutable attribute (chattr +i; on a folder no name can be added), for anyone else taking
// away the write permission. On Windows a file gets the read-only attribute and a folder an entry
// in its access list that denies adding files and folders to everyone. ok() is false, and error()
// says why, when the system refuses or does not enforce it (Wine run by root does not).
class Unwritable
{
public:
    explicit Unwritable(const QString &path);
    ~Unwritable();
    Unwritable(const Unwritable &) = delete;
    Unwritable &operator=(const Unwritable &) = delete;

    bool ok() const { return m_ok; }
    QString error() const { return m_error; }

private:
    QString m_path;
    QFile::Permissions m_permissions;
    bool m_immutable = false;
    bool m_ok = false;
    QString m_error;
#ifdef Q_OS_WIN
    void restore();
    void *m_folderSecurity = nullptr; // the folder's security descriptor before, to put back
#endif
};

#ifndef Q_OS_WIN
// Sets or clears an inode flag of Linux (FS_IMMUTABLE_FL, FS_APPEND_FL, ...) on `path`, as chattr
// does.
bool setInodeFlag(const QString &path, int flag, bool on, QString *error);
#endif

// A tmpfs of the given mount options (e.g. "size=64k") on `path` until destroyed, to fill a disk
// for real. Needs root and Linux; ok() is false, and error() says why, when the system refuses.
class ScopedTmpfs
{
public:
    ScopedTmpfs(const QString &path, const char *options);
    ~ScopedTmpfs();
    ScopedTmpfs(const ScopedTmpfs &) = delete;
    ScopedTmpfs &operator=(const ScopedTmpfs &) = delete;

    bool ok() const { return m_ok; }
    QString error() const { return m_error; }

private:
    QByteArray m_path;
    bool m_ok = false;
    QString m_error;
};

// Bytes an unprivileged writer can still put on the file system that holds `path`.
qint64 freeBytes(const QString &path);

// Ends the test program with a failure when it is still alive `milliseconds` after the watchdog
// was made and the watchdog has not gone yet: a call that hangs fails the run instead of stalling it.
class Watchdog
{
public:
    Watchdog(int milliseconds, const QString &what);
    ~Watchdog();
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_gone;
    bool m_done = false;
    std::thread m_thread;
};

#endif

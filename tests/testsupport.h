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
class QTimer;

// Writes `bytes` to `path`, creating the folders above it. Fails the running test on error.
void writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

// The titles of the tabs of `tabs`, in order.
QStringList tabTitles(const QTabWidget *tabs);

// Writes `ini` as the registry file at `path` and makes it the program's registry
// (VELMORA_REGISTRY) until the object is destroyed.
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
};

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
// away the write permission. ok() is false, and error() says why, when the system refuses.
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
    bool m_immutable;
    bool m_ok = false;
    QString m_error;
};

// A tmpfs of the given mount options (e.g. "size=64k") on `path` until destroyed, to fill a disk
// for real. Needs root; ok() is false, and error() says why, when the system refuses.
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

/*
 * Wraps POSIX calls and strace runs for the tests: it makes special files and links, and reads
 * file types, owners, inodes and extended attributes. The process helpers build on one another:
 * runUnderStrace starts through startUnderStrace and then waits; runAsNobody uses it with strace's
 * -u option to run a shell script as another user; straceCallNumbers uses it with a log to number
 * calls. Failures come back as text built from errno, so a caller can show the reason or skip on
 * it.
 */
#include "filefaults.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTemporaryFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// This must run right after the failing call, before anything else can overwrite errno; the text
// reads, for example, "mkfifo: File exists".
QString failure(const QString &what)
{
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
}

QString makeFifo(const QString &path)
{
    return ::mkfifo(encoded(path).constData(), 0644) == 0 ? QString() : failure(QStringLiteral("mkfifo"));
}

QString makeLink(const QString &target, const QString &path)
{
    return ::symlink(encoded(target).constData(), encoded(path).constData()) == 0 ? QString()
                                                                                   : failure(QStringLiteral("symlink"));
}

} // namespace

QString makeOddFile(const QString &kind, const QString &path)
{
    if (kind == QLatin1String("FIFO"))
        return makeFifo(path);
    if (kind == QLatin1String("symlink to FIFO")) {
        // The FIFO is made first, at the path plus ".fifo" (/tmp/a.fifo for /tmp/a), so the link
        // has a real target; if mkfifo fails, no link is made.
        const QString fifo = path + QStringLiteral(".fifo");
        const QString error = makeFifo(fifo);
        return error.isEmpty() ? makeLink(fifo, path) : error;
    }
    if (kind == QLatin1String("symlink to /dev/zero"))
        return makeLink(QStringLiteral("/dev/zero"), path);
    if (kind == QLatin1String("character device")) {
        // fileKind later reports this node as "character device 1:5". mknod of a character device
        // normally needs privileges, so a refusal comes back as the mknod error.
        if (::mknod(encoded(path).constData(), S_IFCHR | 0666, makedev(1, 5)) != 0)
            return failure(QStringLiteral("mknod"));
        return {};
    }
    // Nothing ever creates the path plus ".gone", so the link points nowhere.
    if (kind == QLatin1String("dangling symlink"))
        return makeLink(path + QStringLiteral(".gone"), path);
    return QStringLiteral("no odd file of kind %1").arg(kind);
}

QString fileKind(const QString &path)
{
    struct stat status {};
    // lstat is used rather than stat so that a link is reported as a link and not as its target.
    if (::lstat(encoded(path).constData(), &status) != 0)
        return QStringLiteral("missing");
    if (S_ISLNK(status.st_mode))
        return QStringLiteral("symlink to ") + QFile::symLinkTarget(path);
    if (S_ISFIFO(status.st_mode))
        return QStringLiteral("FIFO");
    if (S_ISCHR(status.st_mode))
        return QStringLiteral("character device %1:%2").arg(major(status.st_rdev)).arg(minor(status.st_rdev));
    if (S_ISREG(status.st_mode))
        return QStringLiteral("regular");
    return QStringLiteral("other");
}

QString nobodyIds(unsigned *user, unsigned *group)
{
    const passwd *entry = ::getpwnam("nobody");
    if (!entry)
        return QStringLiteral("no user nobody");
    *user = entry->pw_uid;
    *group = entry->pw_gid;
    return {};
}

QString changeOwner(const QString &path, unsigned user, unsigned group)
{
    return ::chown(encoded(path).constData(), user, group) == 0 ? QString() : failure(QStringLiteral("chown"));
}

bool ownerOf(const QString &path, unsigned *user, unsigned *group)
{
    struct stat status {};
    // stat follows links, so for a link this reads the owner of the target, unlike fileKind.
    if (::stat(encoded(path).constData(), &status) != 0)
        return false;
    *user = status.st_uid;
    *group = status.st_gid;
    return true;
}

unsigned long long inodeOf(const QString &path)
{
    struct stat status {};
    return ::stat(encoded(path).constData(), &status) == 0 ? status.st_ino : 0;
}

QString setAttribute(const QString &path, const char *name, const QByteArray &value)
{
    if (::setxattr(encoded(path).constData(), name, value.constData(), value.size(), 0) != 0)
        return failure(QStringLiteral("setxattr %1").arg(QLatin1String(name)));
    return {};
}

QByteArray attribute(const QString &path, const char *name)
{
    // The 4096-byte buffer caps the value read; a longer value makes getxattr fail, and so does a
    // missing attribute, and both give an empty array.
    QByteArray value(4096, Qt::Uninitialized);
    const ssize_t size = ::getxattr(encoded(path).constData(), name, value.data(), value.size());
    return size < 0 ? QByteArray() : value.left(size);
}

QString straceUnusable()
{
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        return QStringLiteral("strace is not installed (scripts/install-deps installs it)");
    QProcess probe;
    // Tracing "true" is a cheap child that shows whether ptrace works here; it must end normally
    // with code 0 within 10 seconds.
    probe.start(QStringLiteral("strace"), {QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                           QStringLiteral("true")});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return QStringLiteral("strace cannot trace a child here (ptrace refused?): %1")
                .arg(QString::fromLocal8Bit(probe.readAllStandardError()).trimmed());
    return {};
}

void startUnderStrace(QProcess &process, const QStringList &strace, const QString &program, const QStringList &arguments)
{
    // LeakSanitizer cannot work in a traced process; the sanitizer build checks leaks elsewhere.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
    // Existing options are kept and the leak setting appended, so "abort_on_error=1" becomes
    // "abort_on_error=1:detect_leaks=0".
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       sanitizer + (sanitizer.isEmpty() ? "" : ":") + QStringLiteral("detect_leaks=0"));
    process.setProcessEnvironment(environment);
    // -f follows the child's own children and -qq quiets strace; the caller's options come after
    // these fixed ones, which is where straceCallNumbers passes its own -o log.
    process.start(QStringLiteral("strace"),
                  QStringList{QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null")}
                          + strace + QStringList{program} + arguments);
    process.waitForStarted();
}

int runUnderStrace(const QStringList &strace, const QString &program, const QStringList &arguments,
                   bool *killed, QString *output)
{
    QProcess process;
    startUnderStrace(process, strace, program, arguments);
    // After a minute the run is killed and -1 returned, with killed set to false so that a timeout
    // is not mistaken for an injected signal.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        *output = QStringLiteral("did not end within a minute");
        *killed = false;
        return -1;
    }
    // strace ends itself with the signal that ended the child.
    *killed = process.exitStatus() == QProcess::CrashExit;
    *output = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return process.exitCode();
}

QString runAsNobody(const QString &script, const QStringList &arguments)
{
    bool killed = false;
    QString output;
    // sh -c takes the script and then "sh" as $0, so the arguments become $1, $2 and so on in
    // order; strace's -u runs the shell as "nobody".
    const int code = runUnderStrace({QStringLiteral("-u"), QStringLiteral("nobody")}, QStringLiteral("/bin/sh"),
                                    QStringList{QStringLiteral("-c"), script, QStringLiteral("sh")} + arguments, &killed,
                                    &output);
    return code == 0 && !killed ? QString() : QStringLiteral("nobody could not run %1: %2").arg(script, output);
}

QString swapForLinkAsNobody(const QString &path, const QString &target)
{
    // With path /d/f and target /t, nobody moves /d/f to /d/f.moved and then makes /d/f a link to
    // /t; the link is made only if the move worked.
    return runAsNobody(QStringLiteral("mv -- \"$1\" \"$1.moved\" && ln -s -- \"$2\" \"$1\""), {path, target});
}

bool waitUntilHeldIn(const QProcess &strace, long syscall, int milliseconds)
{
    const auto inSyscall = [syscall](const QString &process) {
        QFile file(QStringLiteral("/proc/%1/syscall").arg(process));
        // The first field of /proc/PID/syscall is the number of the call the process is in.
        return file.open(QIODevice::ReadOnly) && file.readAll().split(' ').first().trimmed().toLong() == syscall;
    };
    // strace's children: the traced one, and those with which strace tries the system's means first.
    const QByteArray parent = QByteArray::number(strace.processId());
    const auto children = [&parent] {
        QStringList found;
        for (const QString &process : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(process));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // pid (name) state ppid ...: the name may hold blanks and parentheses, the rest not.
            const QByteArray line = stat.readAll();
            // This skips past the last ")" and its blank, so "12 (a) b) S 7 ..." yields "S", "7",
            // ...; field 1 is the parent's pid.
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields.at(1) == parent)
                found.append(process);
        }
        return found;
    };
    const QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        for (const QString &child : children()) {
            // A call that strace delays stays for the whole delay; one that passes is not seen twice.
            if (inSyscall(child)) {
                QThread::msleep(100);
                if (inSyscall(child))
                    return true;
            }
        }
        QThread::msleep(2);
    }
    return false;
}

QList<int> straceCallNumbers(const QString &syscall, const QString &needle, const QString &program,
                             const QStringList &arguments)
{
    QList<int> numbers;
    QTemporaryFile log;
    if (!log.open())
        return numbers;
    bool killed = false;
    QString output;
    // The log option keeps the trace lines in the temporary file, and the file is then read from
    // its start.
    runUnderStrace({QStringLiteral("-o"), log.fileName(), QStringLiteral("-e"), QStringLiteral("trace=") + syscall},
                   program, arguments, &killed, &output);
    int number = 0;
    // Each line that names the syscall counts once, in log order: with "write" and the needle
    // "settings", the lines write(1, ..), write(3, "settings"..) and write(3, ..) give [2].
    for (const QByteArray &line : log.readAll().split('\n')) {
        if (!line.contains(syscall.toLatin1() + '('))
            continue;
        ++number;
        if (line.contains(needle.toUtf8()))
            numbers.append(number);
    }
    return numbers;
}

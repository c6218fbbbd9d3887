#ifndef FILEFAULTS_H
#define FILEFAULTS_H

#include <QString>
#include <QStringList>

class QProcess;

// Means to make file faults for real that only Linux has: special files, a second owner, and
// strace stopping or disturbing a child process at a chosen system call. A function that can meet
// a refusal of the machine returns the reason a test skips, or an empty string when it worked.

// Makes `path` an odd file: "FIFO", "symlink to FIFO", "symlink to /dev/zero", "character
// device" (a node made with mknod, of the same device as /dev/zero) or "dangling symlink". Whatever
// a link points at is made beside `path`, never in the system's /dev (but the link to /dev/zero).
QString makeOddFile(const QString &kind, const QString &path);

// What `path` is, without following a symbolic link: "regular", "FIFO", "character device M:N",
// "symlink to TARGET", "missing", ...
QString fileKind(const QString &path);

// The user "nobody" and its group.
QString nobodyIds(unsigned *user, unsigned *group);
QString changeOwner(const QString &path, unsigned user, unsigned group);
bool ownerOf(const QString &path, unsigned *user, unsigned *group);

// The inode number of the file `path` names, 0 when there is none.
unsigned long long inodeOf(const QString &path);

// Sets and reads an extended attribute of `path`.
QString setAttribute(const QString &path, const char *name, const QByteArray &value);
QByteArray attribute(const QString &path, const char *name);

// Why strace cannot run a child here, or empty when it can.
QString straceUnusable();

// Runs `program` with `arguments` under strace with the strace options `strace` (such as
// "-e inject=write:signal=SIGKILL:when=3"), bounded by a time limit. `killed` tells whether the
// child ended by a signal; `output` gets what it printed on stderr. Returns the exit code.
// Starts what runUnderStrace runs, without waiting for it.
void startUnderStrace(QProcess &process, const QStringList &strace, const QString &program, const QStringList &arguments);

int runUnderStrace(const QStringList &strace, const QString &program, const QStringList &arguments,
                   bool *killed, QString *output);

// Runs the shell script `script` with `arguments` ($1, $2, ...) as the user "nobody". Returns why
// that failed, or an empty string.
QString runAsNobody(const QString &script, const QStringList &arguments);

// Waits until the process that `strace`, started by startUnderStrace, traces is held in the system
// call of number `syscall`, as strace's delay_enter or delay_exit holds it. False when it was not
// within `milliseconds`.
bool waitUntilHeldIn(const QProcess &strace, long syscall, int milliseconds);

// Has the user "nobody" put a symbolic link to `target` in the place of `path`, which is moved
// aside to `path`.moved: what another user who owns the folder can do while a save runs. Returns
// why that failed, or an empty string.
QString swapForLinkAsNobody(const QString &path, const QString &target);

// The numbers that strace's "when=" gives the calls of `syscall` made by `program` run with
// `arguments` whose traced lines hold `needle`, counting the calls of that syscall from 1.
QList<int> straceCallNumbers(const QString &syscall, const QString &needle, const QString &program,
                             const QStringList &arguments);

#endif

#include "testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        QFAIL(qPrintable(QStringLiteral("cannot write %1: %2").arg(path, file.errorString())));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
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

ScopedRegistry::ScopedRegistry(const QString &path, const QByteArray &ini)
    : m_previous(qgetenv("VELMORA_REGISTRY"))
    , m_hadPrevious(qEnvironmentVariableIsSet("VELMORA_REGISTRY"))
{
    writeFile(path, ini);
    qputenv("VELMORA_REGISTRY", QFile::encodeName(path));
}

ScopedRegistry::~ScopedRegistry()
{
    if (m_hadPrevious)
        qputenv("VELMORA_REGISTRY", m_previous);
    else
        qunsetenv("VELMORA_REGISTRY");
}

DialogAnswerer::DialogAnswerer(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    connect(m_timer, &QTimer::timeout, this, &DialogAnswerer::poll);
    m_timer->start(10);
}

void DialogAnswerer::queueAnswer(const QString &text)
{
    m_answers.append(text.isNull() ? QLatin1String("") : text);
}

void DialogAnswerer::queueCancel()
{
    m_answers.append(QString());
}

void DialogAnswerer::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        seen.append({QStringLiteral("warning"), box->windowTitle(), box->text(), QString()});
        box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
    } else if (auto *input = qobject_cast<QInputDialog *>(modal)) {
        seen.append({QStringLiteral("input"), input->windowTitle(), input->textValue(), input->labelText()});
        const QString answer = m_answers.isEmpty() ? QString() : m_answers.takeFirst();
        if (answer.isNull()) {
            input->reject();
        } else {
            input->setTextValue(answer);
            input->accept();
        }
    }
}

namespace {

QString errnoText()
{
    return QString::fromLocal8Bit(strerror(errno));
}

bool setImmutable(const QString &path, bool immutable, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = errnoText();
        return false;
    }
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (!ok)
        *error = errnoText();
    ::close(fd);
    return ok;
}

} // namespace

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
    QDir().mkpath(path);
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
    return qint64(stats.f_bavail) * qint64(stats.f_frsize);
}

Watchdog::Watchdog(int milliseconds, const QString &what)
{
    const QByteArray text = what.toLocal8Bit();
    m_thread = std::thread([this, milliseconds, text] {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_gone.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_done; }))
            return;
        std::fprintf(stderr, "FAIL!  : %s did not end within %d ms\n", text.constData(), milliseconds);
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    });
}

Watchdog::~Watchdog()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
    }
    m_gone.notify_one();
    m_thread.join();
}

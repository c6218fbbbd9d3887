#include "platform.h"
#include "testsupport.h"
#include "widget.h"

#include <QCommandLinkButton>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#ifndef Q_OS_WIN
#include <cerrno>
#include <csignal>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#endif

// "Start Game" with Debian's real emulator, which runs without a screen or sound card here.
// Each emulator folder holds a wrapper named as the emulator that notes its process id and then
// becomes the emulator, so every emulator the program starts can be ended by its id.
class TestEmulator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void singlePlayerRunsAndExits();
    void clientConnectsToHost_data();
    void clientConnectsToHost();
    void serialSettingTakesTypedHost_data();
    void serialSettingTakesTypedHost();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // A folder holding the wrapper, made at `name` in the temporary folder.
    QString makeEmulatorFolder(const QString &name);
    std::unique_ptr<Widget> startedWindow(const QString &emulatorFolder, int mode);
    // Starts a network client from `emulatorFolder`, answering the host dialog with 127.0.0.1. The
    // address the dialog offered; null when there was not one dialog, or the window stayed open.
    QString startedClientOffered(const QString &emulatorFolder);
    // The id of the emulator started from `emulatorFolder`, or 0 when none started in time.
    qint64 emulatorPid(const QString &emulatorFolder);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_savedCurrent;
    QList<qint64> m_pids;
};

const QString emulator = QStringLiteral("/usr/bin/dosbox");
const QString gameBase = QStringLiteral("game");

namespace {

#ifdef Q_OS_WIN
// The emulator these tests drive is Debian's dosbox, a Linux program: initTestCase skips them on
// Windows, where the helpers that watch its process and its port have nothing to do.
bool isRunning(qint64)
{
    return false;
}
#else
bool isRunning(qint64 pid)
{
    if (::kill(pid_t(pid), 0) != 0)
        return false;
    // A finished emulator whose parent has not collected it yet counts as gone.
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const int end = stat.lastIndexOf(')');
    return end < 0 || stat.mid(end + 2, 1) != "Z";
}
#endif

bool waitUntilGone(qint64 pid, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (isRunning(pid) && !deadline.hasExpired())
        QTest::qWait(20);
    return !isRunning(pid);
}

void endProcess(qint64 pid)
{
    if (!isRunning(pid))
        return;
#ifndef Q_OS_WIN
    ::kill(pid_t(pid), SIGTERM);
    if (!waitUntilGone(pid, 5000)) {
        ::kill(pid_t(pid), SIGKILL);
        waitUntilGone(pid, 5000);
    }
#endif
}

// The emulator gives the files it creates upper-case names; find `name` in `folder` in any case.
QByteArray readDosFile(const QString &folder, const QString &name)
{
    const QStringList entries = QDir(folder).entryList(QDir::Files);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return readFile(QDir(folder).filePath(entry));
    }
    return QByteArray();
}

bool waitForDosFile(const QString &folder, const QString &name, const QByteArray &content, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!readDosFile(folder, name).contains(content) && !deadline.hasExpired())
        QTest::qWait(50);
    return readDosFile(folder, name).contains(content);
}

// Why the emulator's network server could not listen on `port` right now; empty when it could.
QString udpPortProblem(quint16 port)
{
#ifdef Q_OS_WIN
    Q_UNUSED(port);
    return QStringLiteral("not on Windows");
#else
    const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (socket < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    QString problem;
    if (::bind(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        problem = QString::fromLocal8Bit(std::strerror(errno));
    ::close(socket);
    return problem;
#endif
}

} // namespace

void TestEmulator::initTestCase()
{
#ifdef Q_OS_WIN
    QSKIP("these tests run Debian's dosbox, a Linux program");
#endif
    if (!QFileInfo(emulator).isExecutable())
        QSKIP("Debian's dosbox is not installed (scripts/install-deps installs it)");
    qputenv("SDL_VIDEODRIVER", "dummy");
    qputenv("SDL_AUDIODRIVER", "dummy");
}

void TestEmulator::init()
{
    m_savedCurrent = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestEmulator::cleanup()
{
    for (qint64 pid : std::as_const(m_pids))
        endProcess(pid);
    m_pids.clear();
    QDir::setCurrent(m_savedCurrent);
    m_dir.reset();
}

QString TestEmulator::makeEmulatorFolder(const QString &name)
{
    const QString folder = path(name);
    const QString wrapper = Platform::joinPath(folder, Platform::emulatorFileName());
    writeFile(wrapper,
              "#!/bin/sh\n"
              "folder=\"$(dirname \"$0\")\"\n"
              "echo $$ > \"$folder/pid.part\" && mv \"$folder/pid.part\" \"$folder/pid\"\n"
              "exec " + emulator.toUtf8() + " \"$@\" > \"$folder/emulator.log\" 2>&1\n");
    QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

std::unique_ptr<Widget> TestEmulator::startedWindow(const QString &emulatorFolder, int mode)
{
    auto window = std::make_unique<Widget>();
    window->dosbox_folder = emulatorFolder;
    window->game_path = path(QStringLiteral("game"));
    window->dosbox_conf = gameBase;
    window->game_mode = mode;
    window->show();
    window->start_button->click();
    return window;
}

QString TestEmulator::startedClientOffered(const QString &emulatorFolder)
{
    DialogAnswerer answerer;
    answerer.queueAnswer(QStringLiteral("127.0.0.1"));
    const auto client = startedWindow(emulatorFolder, 1);
    if (client->isVisible() || answerer.seen.size() != 1)
        return QString();
    return answerer.seen.at(0).text;
}

qint64 TestEmulator::emulatorPid(const QString &emulatorFolder)
{
    const QString pidFile = QDir(emulatorFolder).filePath(QStringLiteral("pid"));
    const QDeadlineTimer deadline(10000);
    while (!QFile::exists(pidFile) && !deadline.hasExpired())
        QTest::qWait(20);
    const qint64 pid = readFile(pidFile).trimmed().toLongLong();
    if (pid > 0)
        m_pids.append(pid);
    return pid;
}

void TestEmulator::singlePlayerRunsAndExits()
{
    const QString emulatorFolder = makeEmulatorFolder(QStringLiteral("emulator"));
    const QString drive = path(QStringLiteral("drive"));
    QVERIFY(QDir().mkpath(drive));
    writeFile(path("game/game.conf"),
              "[sdl]\noutput=surface\n[autoexec]\nmount c " + drive.toUtf8() + "\nc:\necho started > marker.txt\n");
    writeFile(path("game/game_single.conf"), "[sdl]\nfullscreen=false\n");

    const auto window = startedWindow(emulatorFolder, 0);
    QVERIFY(!window->isVisible());
    const qint64 pid = emulatorPid(emulatorFolder);
    QVERIFY2(pid > 0, "the emulator did not start");
    const QString log = QDir(emulatorFolder).filePath(QStringLiteral("emulator.log"));
    QVERIFY2(waitForDosFile(drive, QStringLiteral("marker.txt"), "started", 30000), readFile(log).constData());
    // "-c" "exit" closes the emulator once the game's own start-up commands are done.
    QVERIFY2(waitUntilGone(pid, 30000), readFile(log).constData());
}

void TestEmulator::clientConnectsToHost_data()
{
    QTest::addColumn<int>("port"); // the UDP port the host listens on
    QTest::addColumn<QByteArray>("networkLine"); // the client file's, before the address is written
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("default port") << 213 << QByteArray("ipxnet connect 192.0.2.1")
                                  << QByteArray("IPXNET CONNECT 127.0.0.1");
    // The shell runs an indented line with runs of spaces; the port after the host stays.
    QTest::newRow("indented, with the host's port") << 2130 << QByteArray(" \t IPXNET  CONNECT   192.0.2.1  2130 ")
                                                    << QByteArray("IPXNET CONNECT 127.0.0.1 2130");
    // "@" only keeps the shell from echoing the command.
    QTest::newRow("@ before the command") << 2131 << QByteArray("@IPXNET CONNECT 192.0.2.1 2131")
                                          << QByteArray("@IPXNET CONNECT 127.0.0.1 2131");
}

void TestEmulator::clientConnectsToHost()
{
    QFETCH(int, port);
    QFETCH(QByteArray, networkLine);
    QFETCH(QByteArray, written);

    const QString hostFolder = makeEmulatorFolder(QStringLiteral("host emulator"));
    const QString clientFolder = makeEmulatorFolder(QStringLiteral("client emulator"));
    const QString hostDrive = path(QStringLiteral("host-drive"));
    const QString clientDrive = path(QStringLiteral("client-drive"));
    QVERIFY(QDir().mkpath(hostDrive));
    QVERIFY(QDir().mkpath(clientDrive));
    writeFile(path("game/game.conf"), "[sdl]\noutput=surface\n[ipx]\nipx=true\n");
    writeFile(path("game/game_server.conf"),
              "[autoexec]\nmount c " + hostDrive.toUtf8() + "\nipxnet startserver " + QByteArray::number(port)
                      + "\nipxnet status > c:\\status.txt\n");
    const QString clientFile = path(QStringLiteral("game/game_client.conf"));
    writeFile(clientFile,
              "[autoexec]\r\nmount c " + clientDrive.toUtf8() + "\r\n" + networkLine
                      + "\r\nipxnet status > c:\\status.txt\r\nexit\r\n");

    const QString portProblem = udpPortProblem(quint16(port));
    if (!portProblem.isEmpty())
        QSKIP(qPrintable(QStringLiteral("the host cannot listen on UDP port %1 here: %2").arg(port).arg(portProblem)));

    const auto host = startedWindow(hostFolder, 2);
    QVERIFY(!host->isVisible());
    QVERIFY2(emulatorPid(hostFolder) > 0, "the host's emulator did not start");
    const QString hostLog = QDir(hostFolder).filePath(QStringLiteral("emulator.log"));
    QVERIFY2(waitForDosFile(hostDrive, QStringLiteral("status.txt"), "Client status:", 30000),
             readFile(hostLog).constData());
    const QByteArray hostStatus = readDosFile(hostDrive, QStringLiteral("status.txt"));
    QVERIFY2(hostStatus.contains("Server status: ACTIVE"), (hostStatus + readFile(hostLog)).constData());

    QCOMPARE(startedClientOffered(clientFolder), QStringLiteral("192.0.2.1"));
    QVERIFY(readFile(clientFile).contains("\n" + written + "\n"));
    QVERIFY2(emulatorPid(clientFolder) > 0, "the client's emulator did not start");
    const QString clientLog = QDir(clientFolder).filePath(QStringLiteral("emulator.log"));
    QVERIFY2(waitForDosFile(clientDrive, QStringLiteral("status.txt"), "Client status:", 30000),
             readFile(clientLog).constData());
    const QByteArray status = readDosFile(clientDrive, QStringLiteral("status.txt"));
    QVERIFY2(status.contains("Client status: CONNECTED -- Server at 127.0.0.1 port " + QByteArray::number(port)),
             (status + readFile(clientLog)).constData());
}

void TestEmulator::serialSettingTakesTypedHost_data()
{
    QTest::addColumn<QByteArray>("serialSection"); // the client file's, before the address is written
    QTest::addColumn<QByteArray>("dumped"); // the emulator's serial1 after the rewrite

    QTest::newRow("host first") << QByteArray("[serial]\nserial1=nullmodem server:192.0.2.1 port:5000\n")
                                << QByteArray("serial1=nullmodem server:127.0.0.1 port:5000");
    QTest::newRow("blanks around the equals sign, host after an option")
            << QByteArray("[SERIAL]\r\n  Serial1 = nullmodem transparent:1 server:192.0.2.1\t\r\n")
            << QByteArray("serial1=nullmodem transparent:1 server:127.0.0.1");
}

// The emulator dumps the settings it uses (config -writeconf) into the folder it runs in, a folder
// of the host: serial1 names the typed host.
void TestEmulator::serialSettingTakesTypedHost()
{
    QFETCH(QByteArray, serialSection);
    QFETCH(QByteArray, dumped);

    const QString emulatorFolder = makeEmulatorFolder(QStringLiteral("emulator"));
    writeFile(path("game/game.conf"), "[sdl]\noutput=surface\n");
    writeFile(path("game/game_client.conf"), serialSection + "[autoexec]\nconfig -writeconf dump.txt\nexit\n");

    QCOMPARE(startedClientOffered(emulatorFolder), QStringLiteral("192.0.2.1"));
    const qint64 pid = emulatorPid(emulatorFolder);
    QVERIFY2(pid > 0, "the emulator did not start");
    const QString log = QDir(emulatorFolder).filePath(QStringLiteral("emulator.log"));
    // The emulator ends after the dump, so it is whole.
    QVERIFY2(waitUntilGone(pid, 30000), readFile(log).constData());
    const QByteArray dump = readFile(QDir(emulatorFolder).filePath(QStringLiteral("dump.txt")));
    QVERIFY2(dump.contains("\n" + dumped + "\n"), (dump + readFile(log)).constData());
}

QTEST_MAIN(TestEmulator)
#include "test_emulator.moc"

/*
 * Drives the launcher window's start button against a recording program that is copied into a
 * temporary emulator folder. It then checks the working folder and arguments the program recorded,
 * the dialogs the window raised and the bytes of the client configuration file it rewrote. init
 * builds the temporary tree and saves the current folder. Each test installs a program, or a file
 * that cannot run, queues answers on a DialogAnswerer before clicking, and waits for the record.
 * cleanup restores the current folder and removes the tree. shownWindow fills the Widget members
 * that locate the emulator and the game, so each test sets those members itself.
 */
#include "platform.h"
#include "testsupport.h"
#include "widget.h"

#include <QCommandLinkButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// "Start Game" with a stand-in emulator: a small program (standin_emulator.cpp), named as the
// emulator, that records the folder it runs in and each of its arguments on a line of its own.
// The folders are given in the platform's own form, as the registry gives them.
class TestLaunch : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and every data row: saves the current folder, since starting
    // a game moves it to the emulator folder, then creates both folders inside a fresh temporary
    // directory.
    void init();
    // Restores the current folder before the tree is removed, so later rows do not run inside a
    // deleted folder.
    void cleanup();

    void playModes_data();
    void playModes();
    void clientFile_data();
    void clientFile();
    void requestEndsWithoutStart_data();
    void requestEndsWithoutStart();
    void failedStartIsReported_data();
    void failedStartIsReported();
    void unwritableClientFileIsReported();

private:
    // Both folder paths are given with native separators, the same form the recorded arguments and
    // error texts are compared against.
    QString emulatorFolder() const { return QDir::toNativeSeparators(m_dir->filePath(QStringLiteral("emulator folder"))); }
    QString gameFolder() const { return QDir::toNativeSeparators(m_dir->filePath(QStringLiteral("game folder"))); }
    // Joins the game folder with m_baseName and an ending. For example, "_client.conf" gives
    // "<game folder>/Game Name_client.conf", whose blank checks that a path reaches the emulator
    // as one argument.
    QString gameFile(const QString &ending) const { return Platform::joinPath(gameFolder(), m_baseName + ending); }
    void installStandIn();
    // An emulator file that cannot be run: no execute permission, or on Windows no program at all.
    void installNonProgram();
    // Returns an owned window whose dosbox_folder, game_path, dosbox_conf and game_mode point at
    // this test's folders. It is already shown, so a test can check whether a start hid it.
    std::unique_ptr<Widget> shownWindow(int mode) const;
    // The stand-in's record: its working folder, then its arguments. Empty when it did not run in time.
    QStringList waitForRecord(int milliseconds = 30000) const;

    // Recreated in init and reset in cleanup, so every row starts with an empty tree.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_savedCurrent;
    // Also used as dosbox_conf, so the file names the window builds match those gameFile builds.
    const QString m_baseName = QStringLiteral("Game Name");
};

void TestLaunch::init()
{
    m_savedCurrent = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(emulatorFolder()));
    QVERIFY(QDir().mkpath(gameFolder()));
}

void TestLaunch::cleanup()
{
    // Must come before the removal below; the window may have left the current folder inside the
    // temporary tree.
    QDir::setCurrent(m_savedCurrent);
    removeFolder(m_dir->path()); // the stand-in may still be ending
    m_dir.reset();
}

void TestLaunch::installStandIn()
{
    const QString program = Platform::joinPath(emulatorFolder(), Platform::emulatorFileName());
    // The program's path comes from a string macro given at build time; it is copied under the
    // platform's emulator file name.
    QVERIFY(QFile::copy(QStringLiteral(VELMORA_STANDIN_EMULATOR), program));
    // Owner execute permission is what lets it run; installNonProgram leaves this bit out to make
    // the start fail.
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void TestLaunch::installNonProgram()
{
    const QString program = Platform::joinPath(emulatorFolder(), Platform::emulatorFileName());
#ifdef Q_OS_WIN
    // On Windows a text file under the program's name cannot be started.
    writeFile(program, "not a program\n");
#else
    QVERIFY(QFile::copy(QStringLiteral(VELMORA_STANDIN_EMULATOR), program));
    // Elsewhere the real program is copied but left without execute permission, so the missing bit
    // is the only reason the start fails.
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner));
#endif
}

std::unique_ptr<Widget> TestLaunch::shownWindow(int mode) const
{
    auto window = std::make_unique<Widget>();
    window->dosbox_folder = emulatorFolder();
    window->game_path = gameFolder();
    window->dosbox_conf = m_baseName;
    window->game_mode = mode;
    window->show();
    return window;
}

QStringList TestLaunch::waitForRecord(int milliseconds) const
{
    // The program writes its record in the emulator folder, which is therefore where
    // waitForStandInRecord looks.
    return waitForStandInRecord(emulatorFolder(), milliseconds);
}

void TestLaunch::playModes_data()
{
    // Modes as the row names give them: 0 single player, 1 network client, 2 network host.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("modeEnding");
    QTest::addColumn<QStringList>("tail"); // what follows the two configuration files

    // "-c" stands alone: the emulator takes the next argument as its command only then.
    QTest::newRow("single player") << 0 << "_single.conf" << QStringList{"-noconsole", "-c", "exit"};
    // The network modes end at -noconsole, with no "-c exit".
    QTest::newRow("network client") << 1 << "_client.conf" << QStringList{"-noconsole"};
    QTest::newRow("network host") << 2 << "_server.conf" << QStringList{"-noconsole"};
}

void TestLaunch::playModes()
{
    QFETCH(int, mode);
    QFETCH(QString, modeEnding);
    QFETCH(QStringList, tail);

    installStandIn();
    // A client file exists in every mode, so modes 0 and 2 can be shown not to ask for a host even
    // when one could be offered.
    writeFile(gameFile("_client.conf"), "[autoexec]\nIPXNET CONNECT 10.1.1.1\n");
    DialogAnswerer answerer;
    // The queued answer is consumed only if a dialog opens; only mode 1 should open one.
    answerer.queueAnswer(QStringLiteral("10.2.2.2"));
    const auto window = shownWindow(mode);
    window->start_button->click();

    const QStringList record = waitForRecord();
    // canonicalFilePath resolves symbolic links, so the comparison holds where the temporary
    // directory is reached through one.
    QCOMPARE(record.value(0), QDir::toNativeSeparators(QFileInfo(emulatorFolder()).canonicalFilePath()));
    // Each configuration file follows its own -conf, main file first. For mode 2 the expected
    // arguments are: -conf ".../Game Name.conf" -conf ".../Game Name_server.conf" -noconsole.
    QCOMPARE(record.mid(1), QStringList({"-conf", gameFile(".conf"), "-conf", gameFile(modeEnding)}) + tail);
    // A successful start hides the launcher window.
    QVERIFY(!window->isVisible());
    QCOMPARE(answerer.seen.size(), mode == 1 ? 1 : 0);
    if (mode == 1) {
        QCOMPARE(answerer.seen.at(0).kind, QStringLiteral("input"));
        QCOMPARE(answerer.seen.at(0).title, QStringLiteral("Host IP"));
        QCOMPARE(answerer.seen.at(0).label, QStringLiteral("Host IP"));
    }
}

void TestLaunch::clientFile_data()
{
    QTest::addColumn<QByteArray>("before"); // null: there is no client file
    QTest::addColumn<QString>("answer");
    // The text the host dialog shows first: the host of the first network line found in the file,
    // or empty when there is none.
    QTest::addColumn<QString>("offered");
    // The expected bytes after the start; null when no client file may exist.
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("IPX line") << QByteArray("[ipx]\nipx=true\n[autoexec]\nIPXNET CONNECT 192.168.1.5\nexit\n")
                              << "10.0.0.1" << "192.168.1.5"
                              << QByteArray("[ipx]\nipx=true\n[autoexec]\nIPXNET CONNECT 10.0.0.1\nexit\n");
    // The prefix is recognised in lower case and written back in upper case, and the offered host
    // is trimmed of its blanks.
    QTest::newRow("IPX line in lower case, blanks around the host")
            << QByteArray("ipxnet connect   old.host  \n") << "10.0.0.1" << "old.host"
            << QByteArray("IPXNET CONNECT 10.0.0.1\n");
    // Network lines as the emulator's shell reads them; the options after the host stay as they were.
    QTest::newRow("IPX line with a port, runs of spaces, blanks at the end")
            << QByteArray("IPXNET   CONNECT  10.1.1.1   4000 \t\n") << "10.0.0.1" << "10.1.1.1"
            << QByteArray("IPXNET CONNECT 10.0.0.1 4000\n");
    // A serial command line is rewritten in lower case with runs of spaces collapsed to one, and
    // blanks at its end dropped. The tab before "transparent:1" stays, as does everything after
    // the host.
    QTest::newRow("serial line in other letter case with options")
            << QByteArray("[serial]\nSERIAL1  NullModem   Server:host.example port:2323\ttransparent:1  \n")
            << "10.0.0.1" << "host.example"
            << QByteArray("[serial]\nserial1 nullmodem server:10.0.0.1 port:2323\ttransparent:1\n");
    // Indentation before a network line is not written back.
    QTest::newRow("indented by blanks and tabs")
            << QByteArray("  IPXNET CONNECT 10.1.1.1\n\t \tserial1 nullmodem server:10.1.1.2 port:5000\n") << "10.0.0.1"
            << "10.1.1.1" << QByteArray("IPXNET CONNECT 10.0.0.1\nserial1 nullmodem server:10.0.0.1 port:5000\n");
    QTest::newRow("spaces before the host")
            << QByteArray("serial1 nullmodem server:  10.1.1.1 port:5000\n") << "10.0.0.1" << "10.1.1.1"
            << QByteArray("serial1 nullmodem server:10.0.0.1 port:5000\n");
    // An empty host offers an empty text, and the answer is inserted where the host belongs.
    QTest::newRow("no host yet") << QByteArray("IPXNET CONNECT \nserial1 nullmodem server:\n") << "10.0.0.1" << ""
                                 << QByteArray("IPXNET CONNECT 10.0.0.1\nserial1 nullmodem server:10.0.0.1\n");
    // The emulator parts words at spaces only: a tab after the host is part of it, so its port is
    // the default one.
    QTest::newRow("tab after the host") << QByteArray("IPXNET CONNECT 10.1.1.1\t4000\n") << "10.0.0.1"
                                        << "10.1.1.1\t4000" << QByteArray("IPXNET CONNECT 10.0.0.1\n");
    // Every network line gets the new host, but the first one found, the serial line here,
    // supplies the offered text.
    QTest::newRow("both kinds, serial first")
            << QByteArray("serial1 nullmodem server:1.1.1.1\nIPXNET CONNECT 2.2.2.2\n") << "3.3.3.3" << "1.1.1.1"
            << QByteArray("serial1 nullmodem server:3.3.3.3\nIPXNET CONNECT 3.3.3.3\n");
    // Lines ending in CR LF are written back with LF alone.
    QTest::newRow("CR LF") << QByteArray("[autoexec]\r\nIPXNET CONNECT 1.2.3.4\r\nexit\r\n") << "5.6.7.8" << "1.2.3.4"
                           << QByteArray("[autoexec]\nIPXNET CONNECT 5.6.7.8\nexit\n");
    // The shell runs "IPXNET CONNECT" alone, once its blanks at the end are dropped, and connects
    // nowhere.
    QTest::newRow("no host, no blank after the prefix")
            << QByteArray("[autoexec]\nIPXNET CONNECT\n@ipxnet connect\t \r\n") << "10.0.0.1" << ""
            << QByteArray("[autoexec]\nIPXNET CONNECT 10.0.0.1\n@IPXNET CONNECT 10.0.0.1\n");
    // "@" only keeps the shell from echoing the command; blanks may follow it.
    QTest::newRow("@ before the command")
            << QByteArray("[autoexec]\n@IPXNET CONNECT 10.1.1.1 213\n  @ \tserial1 nullmodem server:10.1.1.2\n")
            << "10.0.0.1" << "10.1.1.1"
            << QByteArray("[autoexec]\n@IPXNET CONNECT 10.0.0.1 213\n@serial1 nullmodem server:10.0.0.1\n");
    // The serial1 setting: only its host changes.
    QTest::newRow("serial setting")
            << QByteArray("[serial]\nserial1=nullmodem server:10.1.1.1 port:5000\n[autoexec]\nexit\n") << "10.0.0.1"
            << "10.1.1.1" << QByteArray("[serial]\nserial1=nullmodem server:10.0.0.1 port:5000\n[autoexec]\nexit\n");
    QTest::newRow("serial setting with blanks, its section and name in other case, server: after an option")
            << QByteArray("[SERIAL]\n  Serial1 \t=  nullmodem   transparent:1 server:10.1.1.1  port:23 \t\n")
            << "10.0.0.1" << "10.1.1.1"
            << QByteArray("[SERIAL]\n  Serial1 \t=  nullmodem   transparent:1 server:10.0.0.1  port:23 \t\n");
    // The host word ends at the blank after "server:", so it is empty. The answer goes right after
    // "server:", and the old address stays behind as a separate word.
    QTest::newRow("serial setting with an empty host, after an unknown section")
            << QByteArray("[serial]\n[glide]\nserial1=nullmodem server: 10.1.1.1\n") << "10.0.0.1" << ""
            << QByteArray("[serial]\n[glide]\nserial1=nullmodem server:10.0.0.1 10.1.1.1\n");
    // A serial setting still counts when a command line comes before its [serial] section.
    QTest::newRow("serial setting after a command")
            << QByteArray("IPXNET CONNECT 2.2.2.2\n[serial]\nserial1=nullmodem server:1.1.1.1\n") << "3.3.3.3"
            << "2.2.2.2" << QByteArray("IPXNET CONNECT 3.3.3.3\n[serial]\nserial1=nullmodem server:3.3.3.3\n");
    // Lines the emulator does not run as a connection either: a tab between two words, "@" twice.
    // The serial1 setting counts in [serial] only, "nullmodem" and "server:" in lower case only;
    // without "server:" the port listens, and a tab after "nullmodem" makes it a dummy port.
    QTest::newRow("no network line")
            << QByteArray("IPXNET CONNECT\t1.1.1.1\r\nIPXNET\tCONNECT 1.1.1.1\nserial1 nullmodem\tserver:2.2.2.2\n"
                          "IPXNETCONNECT 1.1.1.1\n@@IPXNET CONNECT 1.1.1.1\nserial1=nullmodem server:2.2.2.2\n"
                          "[dos]\nserial1=nullmodem server:2.2.2.2\n[serial]\nserial1=NullModem server:2.2.2.2\n"
                          "serial1=nullmodem SERVER:2.2.2.2\nserial1=nullmodem port:5000\n"
                          "serial1=nullmodem\tserver:2.2.2.2\n#serial1=nullmodem server:2.2.2.2")
            << "10.0.0.1" << ""
            << QByteArray("IPXNET CONNECT\t1.1.1.1\nIPXNET\tCONNECT 1.1.1.1\nserial1 nullmodem\tserver:2.2.2.2\n"
                          "IPXNETCONNECT 1.1.1.1\n@@IPXNET CONNECT 1.1.1.1\nserial1=nullmodem server:2.2.2.2\n"
                          "[dos]\nserial1=nullmodem server:2.2.2.2\n[serial]\nserial1=NullModem server:2.2.2.2\n"
                          "serial1=nullmodem SERVER:2.2.2.2\nserial1=nullmodem port:5000\n"
                          "serial1=nullmodem\tserver:2.2.2.2\n#serial1=nullmodem server:2.2.2.2\n");
    // An empty file stays empty, and nothing is offered.
    QTest::newRow("empty file") << QByteArray("") << "10.0.0.1" << "" << QByteArray("");
    // With no client file the dialog still opens with an empty text, and no file is created; the
    // record still names the client file.
    QTest::newRow("vanished file") << QByteArray() << "10.0.0.1" << "" << QByteArray();
    // Bytes outside ASCII on other lines are written back byte for byte; the file is not
    // re-encoded.
    QTest::newRow("non-ASCII bytes survive")
            << QByteArray("[autoexec]\nmount c \"C:\\Spiele\\M\xF6nch\"\necho \xB0\xB1\xB2\xDB \xC3\xA9\nIPXNET CONNECT 1.1.1.1\n")
            << "10.0.0.1" << QString::fromLatin1("1.1.1.1")
            << QByteArray("[autoexec]\nmount c \"C:\\Spiele\\M\xF6nch\"\necho \xB0\xB1\xB2\xDB \xC3\xA9\nIPXNET CONNECT 10.0.0.1\n");
    // The emulator reads a leading zero as octal and stops the host at a blank.
    QTest::newRow("leading zero written plainly") << QByteArray("IPXNET CONNECT x\n") << "010.0.0.1" << "x"
                                                  << QByteArray("IPXNET CONNECT 10.0.0.1\n");
    // The rows from here on show that the answer is written in its dotted form, not as it was
    // typed.
    QTest::newRow("blank before written plainly") << QByteArray("serial1 nullmodem server:x\n") << " 10.0.0.2" << "x"
                                                  << QByteArray("serial1 nullmodem server:10.0.0.2\n");
    QTest::newRow("blanks inside written plainly") << QByteArray("IPXNET CONNECT x\n") << "1 . 2 . 3 . 4" << "x"
                                                   << QByteArray("IPXNET CONNECT 1.2.3.4\n");
    QTest::newRow("sign written plainly") << QByteArray("IPXNET CONNECT x\n") << "+1.2.3.4" << "x"
                                          << QByteArray("IPXNET CONNECT 1.2.3.4\n");
}

void TestLaunch::clientFile()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, answer);
    QFETCH(QString, offered);
    QFETCH(QByteArray, after);

    installStandIn();
    const QString clientFile = gameFile("_client.conf");
    // A null before means the row runs with no client file at all.
    if (!before.isNull())
        writeFile(clientFile, before);
    DialogAnswerer answerer;
    answerer.queueAnswer(answer);
    const auto window = shownWindow(1);
    window->start_button->click();

    // Mode 1 raises exactly one dialog, the host input; no warning or error may follow for a valid
    // answer.
    QCOMPARE(answerer.seen.size(), 1);
    QCOMPARE(answerer.seen.at(0).text, offered);
    QCOMPARE(QFile::exists(clientFile), !after.isNull());
    QCOMPARE(readFile(clientFile), after);
    const QStringList record = waitForRecord();
    // Record index 4 is the mode's file: 0 is the folder, 1 "-conf", 2 the main file, 3 "-conf", 4
    // the client file.
    QCOMPARE(record.value(4), clientFile);
    QVERIFY(!window->isVisible());
}

void TestLaunch::requestEndsWithoutStart_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("answer"); // null: the dialog is cancelled
    QTest::addColumn<QString>("warning"); // title of the warning expected after the dialog, if any

    QTest::newRow("cancelled") << 1 << QString() << QString();
    // An empty answer ends the request quietly, like a cancel.
    QTest::newRow("empty answer") << 1 << "" << QString();
    // Blanks alone, unlike an empty answer, draw a warning.
    QTest::newRow("blanks") << 1 << "   " << "IP error";
    QTest::newRow("out of range") << 1 << "256.1.1.1" << "IP error";
    QTest::newRow("host name") << 1 << "localhost" << "IP error";
    // Modes outside 0 to 2 ask nothing and start nothing.
    QTest::newRow("no play mode") << 3 << QString() << QString();
    QTest::newRow("negative play mode") << -1 << QString() << QString();
}

void TestLaunch::requestEndsWithoutStart()
{
    QFETCH(int, mode);
    QFETCH(QString, answer);
    QFETCH(QString, warning);

    installStandIn();
    // The CR LF line ends would be lost by any rewrite, so comparing bytes later shows the file
    // was not touched at all.
    const QByteArray client("[autoexec]\r\nIPXNET CONNECT 1.1.1.1\r\n");
    writeFile(gameFile("_client.conf"), client);
    DialogAnswerer answerer;
    answer.isNull() ? answerer.queueCancel() : answerer.queueAnswer(answer);
    const auto window = shownWindow(mode);
    window->start_button->click();

    // One dialog for the host in mode 1, plus one when a warning is expected; for example, "out of
    // range" expects two.
    QCOMPARE(answerer.seen.size(), (mode == 1 ? 1 : 0) + (warning.isEmpty() ? 0 : 1));
    if (!warning.isEmpty()) {
        QCOMPARE(answerer.seen.last().kind, QStringLiteral("warning"));
        QCOMPARE(answerer.seen.last().title, warning);
        QCOMPARE(answerer.seen.last().text, QStringLiteral("Wrong ip number."));
    }
    QVERIFY(window->isVisible());
    // Even when nothing starts, the test requires the current folder to be the emulator folder;
    // init saved the earlier one and cleanup restores it.
    QCOMPARE(QDir::currentPath(), QFileInfo(emulatorFolder()).canonicalFilePath());
    QCOMPARE(readFile(gameFile("_client.conf")), client);
    // Nothing should run, so a short wait is enough; an empty record means the program never
    // started.
    QVERIFY(waitForRecord(300).isEmpty());
}

void TestLaunch::failedStartIsReported_data()
{
    // false leaves the emulator folder without any program file.
    QTest::addColumn<bool>("present");

    QTest::newRow("no emulator file") << false;
    QTest::newRow("emulator file that cannot run") << true;
}

void TestLaunch::failedStartIsReported()
{
    QFETCH(bool, present);

    if (present)
        installNonProgram();
    DialogAnswerer answerer;
    const auto window = shownWindow(0);
    window->start_button->click();

    // Mode 0 asks for no host, so the one dialog must be the error.
    QCOMPARE(answerer.seen.size(), 1);
    QCOMPARE(answerer.seen.at(0).title, QStringLiteral("Velmora Error"));
    // The error text must contain the full emulator path; QVERIFY2 prints that text when the check
    // fails.
    QVERIFY2(answerer.seen.at(0).text.contains(Platform::joinPath(emulatorFolder(), Platform::emulatorFileName())),
             qPrintable(answerer.seen.at(0).text));
    // After a failed start the window stays visible.
    QVERIFY(window->isVisible());
}

void TestLaunch::unwritableClientFileIsReported()
{
    installStandIn();
    const QString clientFile = gameFile("_client.conf");
    const QByteArray client("[autoexec]\nIPXNET CONNECT 1.1.1.1\n");
    writeFile(clientFile, client);
    // When ok() is false on this system, the test is skipped with error() as the reason.
    const Unwritable unwritable(clientFile);
    if (!unwritable.ok())
        QSKIP(qPrintable(unwritable.error()));

    DialogAnswerer answerer;
    answerer.queueAnswer(QStringLiteral("10.0.0.1"));
    const auto window = shownWindow(1);
    window->start_button->click();

    // First the host input, then the error about the file.
    QCOMPARE(answerer.seen.size(), 2);
    QCOMPARE(answerer.seen.at(1).title, QStringLiteral("Velmora Error"));
    QVERIFY2(answerer.seen.at(1).text.contains(clientFile), qPrintable(answerer.seen.at(1).text));
    // The failed write leaves the old bytes in place.
    QCOMPARE(readFile(clientFile), client);
    // The game is still started, with the unchanged client file as its mode file, and the window
    // is then hidden.
    QCOMPARE(waitForRecord().value(4), clientFile);
    QVERIFY(!window->isVisible());
}

QTEST_MAIN(TestLaunch)
#include "test_launch.moc"

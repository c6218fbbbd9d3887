/*
 * Installs the demo pack once with scripts/install-demo into a temporary folder whose name holds a
 * blank and a comma, then checks the installed files, the registry file the script prints, the
 * program's window loading the pack, and, when the emulator is found on PATH, that it runs each
 * play mode. initTestCase sets m_emulatorDir, m_demoDir and m_registry, which the later tests
 * read, so it must run first; on Windows the whole class is skipped. The reinstall and
 * foreign-folder tests install into folders of their own, leaving the shared pack alone, while
 * emulatorRunsEachPlayMode replaces the games' batch files in the shared pack.
 */
#include "configfile.h"
#include "gameregistry.h"
#include "platform.h"
#include "settingskeys.h"
#include "testsupport.h"
#include "widget.h"
#include "widgetadvancedsettings.h"
#include "widgetbasicsettings.h"

#include <QComboBox>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <utility>

// The demo pack as scripts/install-demo installs it: filled-in files, a registry the program reads,
// and configuration files that the real emulator runs.
class TestDemo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void installFillsInEveryFolder();
    void registryListsThePacksGames();
    void configurationFilesNameEverySetting_data();
    void configurationFilesNameEverySetting();
    void clientFilesOfferTheLocalHost_data();
    void clientFilesOfferTheLocalHost();
    void windowListsThePack_data();
    void windowListsThePack();
    void reinstallStartsFresh();
    void installLeavesOtherFoldersAlone();
    void emulatorRunsEachPlayMode_data();
    void emulatorRunsEachPlayMode();

private:
    // Runs scripts/install-demo into `target`; returns its exit code and puts what it printed in `output`.
    int install(const QString &target, QByteArray *output = nullptr);
    // Joins m_demoDir, a game folder and a file name into the path of an installed file.
    QString gameFile(const QString &folder, const QString &name) const;

    // Every folder the tests make lies under it, so all of them go when it is destroyed.
    QTemporaryDir m_dir;
    QString m_demoDir;      // where the pack is installed: a name with a blank and a comma
    QString m_emulatorDir;  // the real emulator's folder, or a stand-in when there is none
    // True only when the emulator's file name is found on PATH; emulatorRunsEachPlayMode is
    // skipped otherwise.
    bool m_haveEmulator = false;
    // Made in initTestCase from the installed registry.ini and its contents, and held until the
    // test object is destroyed.
    std::unique_ptr<ScopedRegistry> m_registry;
};

int TestDemo::install(const QString &target, QByteArray *output)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The script fills the emulator folder into the pack's files from DOSBOX_DIR;
    // registryListsThePacksGames expects this same folder as DOSBOXFOLDER.
    environment.insert(QStringLiteral("DOSBOX_DIR"), m_emulatorDir);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VELMORA_SOURCE_DIR "/scripts/install-demo"), {target});
    // A script still running after 30 seconds is killed and reported as -1, as is one that
    // crashes.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QString TestDemo::gameFile(const QString &folder, const QString &name) const
{
    return Platform::joinPath(Platform::joinPath(m_demoDir, folder), name);
}

void TestDemo::initTestCase()
{
#ifdef Q_OS_WIN
    QSKIP("the demo pack is installed by a shell script and played with Debian's dosbox, both for Linux");
#endif
    QVERIFY(m_dir.isValid());
    const QString emulator = QStandardPaths::findExecutable(Platform::emulatorFileName());
    m_haveEmulator = !emulator.isEmpty();
    // Without an emulator a folder that need not exist is passed, so the install still has a
    // folder to write into the files.
    m_emulatorDir = m_haveEmulator ? QFileInfo(emulator).absolutePath() : m_dir.filePath("no emulator");

    m_demoDir = m_dir.filePath("demo pack, one");
    QByteArray output;
    // The pack is installed once here and every later test reads this install.
    QCOMPARE(install(m_demoDir, &output), 0);
    const QString registryPath = Platform::joinPath(m_demoDir, "registry.ini");
    // The script's only output must be the registry file's path, in the file system's encoding.
    QCOMPARE(output.trimmed(), QFile::encodeName(registryPath));
    m_registry = std::make_unique<ScopedRegistry>(registryPath, readFile(registryPath));
}

void TestDemo::installFillsInEveryFolder()
{
    QDirIterator files(m_demoDir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int count = 0;
    while (files.hasNext()) {
        const QByteArray text = readFile(files.next());
        // A placeholder left in any file means the script did not fill that file in; the failing
        // path is shown.
        QVERIFY2(!text.contains("@DEMO_DIR@") && !text.contains("@DOSBOX_DIR@"), qPrintable(files.filePath()));
        ++count;
    }
    // Requiring more than ten files keeps the loop from passing when the install made next to
    // nothing.
    QVERIFY(count > 10);
    // The template the registry comes from must not be left in the pack.
    QVERIFY(!QFile::exists(Platform::joinPath(m_demoDir, "registry.ini.in")));
    // The mount line must name the game folder in full and in quotes, since the pack's folder
    // holds a blank and a comma.
    QVERIFY(readFile(gameFile("moonbase", "moonbase_single.conf"))
                    .contains("mount c \"" + QFile::encodeName(m_demoDir) + "/moonbase\"\n"));
}

void TestDemo::registryListsThePacksGames()
{
    const GameRegistry registry;
    // The pack's key lists its three games as GAME_1 to GAME_3, in the order of keys below.
    QVERIFY(registry.subkeys().contains("ROSTIKPACKDEMO"));
    QCOMPARE(registry.value("ROSTIKPACKDEMO", "COMPONENTSCOUNT", 0).toInt(), 3);

    const QStringList keys{"MOONBASE", "TUNNELFROG", "QUARRY"};
    const QStringList folders{"moonbase", "tunnelfrog", "quarry"};
    for (int i = 0; i < keys.size(); ++i) {
        QCOMPARE(registry.value("ROSTIKPACKDEMO", "GAME_" + QString::number(i + 1), "0").toString(), keys.at(i));
        // A comma in the folder must not turn the value into a list.
        QCOMPARE(registry.value(keys.at(i), "PATH", "nie ma").toString(), Platform::joinPath(m_demoDir, folders.at(i)));
        // Each game names the emulator folder given to the install, and DOSBOXCONF is the same
        // name as the game's folder.
        QCOMPARE(registry.value(keys.at(i), "DOSBOXFOLDER", "nie ma").toString(), m_emulatorDir);
        QCOMPARE(registry.value(keys.at(i), "DOSBOXCONF", "nie ma").toString(), folders.at(i));
    }
}

void TestDemo::configurationFilesNameEverySetting_data()
{
    QTest::addColumn<QString>("game");
    QTest::addColumn<QString>("file");
    // Nine rows: three configuration files for each of the three games.
    for (const QString game : {"moonbase", "tunnelfrog", "quarry"}) {
        for (const QString ending : {".conf", "_addon.conf", "_setup.conf"})
            QTest::addRow("%s", qPrintable(game + ending)) << game << game + ending;
    }
}

// The files "Save Settings" writes name every setting, so saving never needs to insert one.
void TestDemo::configurationFilesNameEverySetting()
{
    QFETCH(QString, game);
    QFETCH(QString, file);
    QStringList lines;
    QString error;
    QVERIFY2(ConfigFile::readLines(gameFile(game, file), &lines, &error), qPrintable(error));
    const SettingsKeys::Values values = SettingsKeys::readValues(lines);
    // A key with no value means the file lacks that setting; the prefix of the missing key is
    // shown.
    for (int key = 0; key < SettingsKeys::keyCount; ++key)
        QVERIFY2(values[key].has_value(), SettingsKeys::prefix(key).data());
}

void TestDemo::clientFilesOfferTheLocalHost_data()
{
    QTest::addColumn<QString>("game");
    QTest::addColumn<bool>("network");
    QTest::newRow("IPX") << "moonbase" << true;
    QTest::newRow("null modem") << "tunnelfrog" << true;
    QTest::newRow("single player only") << "quarry" << false;
}

void TestDemo::clientFilesOfferTheLocalHost()
{
    QFETCH(QString, game);
    QFETCH(bool, network);
    // Only the two network games have client and server files.
    QCOMPARE(QFile::exists(gameFile(game, game + "_client.conf")), network);
    QCOMPARE(QFile::exists(gameFile(game, game + "_server.conf")), network);
    if (!network)
        return;

    QStringList lines;
    QVERIFY(ConfigFile::readLines(gameFile(game, game + "_client.conf"), &lines));
    QStringList networkLines;
    for (const QString &line : std::as_const(lines)) {
        // The client file must hold exactly one line that joins a host, over IPX or a null-modem
        // cable, and that line must end with 127.0.0.1.
        if (line.startsWith("IPXNET CONNECT ", Qt::CaseInsensitive)
            || line.startsWith("serial1 nullmodem server:", Qt::CaseInsensitive))
            networkLines << line;
    }
    QCOMPARE(networkLines.size(), 1);
    QVERIFY2(networkLines.first().endsWith(" 127.0.0.1") || networkLines.first().endsWith(":127.0.0.1"),
             qPrintable(networkLines.first()));
}

void TestDemo::windowListsThePack_data()
{
    QTest::addColumn<bool>("network");
    QTest::addColumn<QStringList>("titles");
    // A network start leaves the single-player game out of the tabs.
    QTest::newRow("normal start") << false << QStringList{"Moonbase Courier", "Tunnel Frog", "Quarry Patience"};
    QTest::newRow("network start") << true << QStringList{"Moonbase Courier", "Tunnel Frog"};
}

// Every game loads, and every value its file gives is one the pages offer.
void TestDemo::windowListsThePack()
{
    QFETCH(bool, network);
    QFETCH(QStringList, titles);
    DialogAnswerer answerer;
    Widget window;
    QVERIFY(window.read_registry("ROSTIKPACKDEMO", network));
    QStringList shown;
    for (int i = 0; i < window.game_selector->count(); ++i)
        shown << window.game_selector->tabText(i);
    QCOMPARE(shown, titles);

    // Going from the last tab back to the first makes each call select a different tab, and each
    // selection loads that game.
    for (int i = titles.size() - 1; i >= 0; --i) {
        window.game_selector->setCurrentIndex(i);
        // game_path must be the pack folder joined with the selected game's dosbox_conf.
        QCOMPARE(window.game_path, Platform::joinPath(m_demoDir, window.dosbox_conf));
        for (QComboBox *combo : {window.basic_page->output_combo, window.advanced_page->scaler_combo,
                                 window.advanced_page->resolution_combo})
            QVERIFY2(combo->currentIndex() != -1, qPrintable(titles.at(i)));
    }
    // answerer.seen must still be empty after loading every game.
    QCOMPARE(answerer.seen.size(), 0);
}

void TestDemo::reinstallStartsFresh()
{
    const QString target = m_dir.filePath("again");
    // A folder of its own, so the shared pack stays as initTestCase installed it.
    QCOMPARE(install(target), 0);
    const QString conf = Platform::joinPath(target, "quarry/quarry.conf");
    const QByteArray original = readFile(conf);
    writeFile(conf, "[sdl]\noutput=opengl\n");
    writeFile(Platform::joinPath(target, "quarry/QUARRY.CFG"), "SOUND=NONE\n");

    // Installing over the earlier install must restore the edited file and remove the file added
    // since.
    QCOMPARE(install(target), 0);
    QCOMPARE(readFile(conf), original);
    QVERIFY(!QFile::exists(Platform::joinPath(target, "quarry/QUARRY.CFG")));
}

void TestDemo::installLeavesOtherFoldersAlone()
{
    const QString target = m_dir.filePath("somebody else's");
    writeFile(Platform::joinPath(target, "letter.txt"), "keep me\n");
    // A folder that already holds other files makes the install fail, and it must be left exactly
    // as it was.
    QVERIFY(install(target) != 0);
    QCOMPARE(readFile(Platform::joinPath(target, "letter.txt")), QByteArray("keep me\n"));
    QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"letter.txt"});
}

void TestDemo::emulatorRunsEachPlayMode_data()
{
    QTest::addColumn<QString>("game");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QByteArray>("marker");
    // Each marker is what the replaced batch file writes: "game" followed by the argument the play
    // mode passes, or "setup".
    QTest::newRow("moonbase single") << "moonbase" << "_single.conf" << QByteArray("game");
    QTest::newRow("moonbase client") << "moonbase" << "_client.conf" << QByteArray("game CLIENT");
    QTest::newRow("moonbase server") << "moonbase" << "_server.conf" << QByteArray("game HOST");
    QTest::newRow("tunnelfrog single") << "tunnelfrog" << "_single.conf" << QByteArray("game");
    QTest::newRow("tunnelfrog client") << "tunnelfrog" << "_client.conf" << QByteArray("game CLIENT");
    QTest::newRow("tunnelfrog server") << "tunnelfrog" << "_server.conf" << QByteArray("game HOST");
    QTest::newRow("quarry single") << "quarry" << "_single.conf" << QByteArray("game");
    QTest::newRow("quarry add-on") << "quarry" << "_addon.conf" << QByteArray("game ADDON");
    QTest::newRow("quarry setup") << "quarry" << "_setup.conf" << QByteArray("setup");
}

// The real emulator mounts the game folder and runs the game from the play-mode file's [autoexec].
// The game is swapped for one that leaves a marker file and needs no key press.
void TestDemo::emulatorRunsEachPlayMode()
{
    if (!m_haveEmulator)
        QSKIP("the emulator is not installed");
    QFETCH(QString, game);
    QFETCH(QString, ending);
    QFETCH(QByteArray, marker);

    const QString folder = Platform::joinPath(m_demoDir, game);
    // The batch files write "game" plus their first argument, or "setup", to C:\MARKER.TXT, which
    // lands in the game folder mounted as C:.
    writeFile(Platform::joinPath(folder, "GAME.BAT"), "@echo off\r\necho game %1> C:\\MARKER.TXT\r\n");
    writeFile(Platform::joinPath(folder, "SETUP.BAT"), "@echo off\r\necho setup> C:\\MARKER.TXT\r\n");
    const QString markerFile = Platform::joinPath(folder, "MARKER.TXT");
    // An old marker is removed so only this run's output counts.
    QFile::remove(markerFile);

    QProcess emulator;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The dummy SDL drivers let the emulator run with no display and no sound device.
    environment.insert("SDL_VIDEODRIVER", "dummy");
    environment.insert("SDL_AUDIODRIVER", "dummy");
    environment.insert("HOME", m_dir.path()); // the emulator may leave a settings file there
    emulator.setProcessEnvironment(environment);
    emulator.setWorkingDirectory(m_emulatorDir); // as when the program starts it
    emulator.setProcessChannelMode(QProcess::MergedChannels);
    // The game's base file is given first and the play-mode file second, so the emulator reads the
    // play-mode file after the base.
    emulator.start(Platform::joinPath(m_emulatorDir, Platform::emulatorFileName()),
                   {"-conf", Platform::joinPath(folder, game + ".conf"), "-conf",
                    Platform::joinPath(folder, game + ending), "-noconsole"});
    // Joining over IPX with no host answering takes a few seconds before the game runs.
    if (!emulator.waitForFinished(60000)) {
        emulator.kill();
        emulator.waitForFinished(5000);
        QFAIL("the emulator did not finish");
    }
    // trimmed drops the line end that echo in the batch file writes after the text.
    QCOMPARE(readFile(markerFile).trimmed(), marker);
}

QTEST_MAIN(TestDemo)
#include "test_demo.moc"

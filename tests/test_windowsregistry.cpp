/*
 * Exercises GameRegistry and the window's read_registry against the real Windows registry: each
 * test writes keys and values through TestRegistry and then reads them through the program's code.
 * init lets a test run only when the root key is absent from both registry views, and cleanup
 * deletes that key from both views after each row, so every row starts from nothing. The rows
 * check that only the 32-bit view is read and that key and value names match in any letter case.
 * They also check that numbers come back from REG_DWORD, that reading leaves no keys behind, and
 * that Start Game launches the emulator with the expected folder and arguments.
 */
#include "gameregistry.h"
#include "testsupport.h"
#include "widget.h"
#include "widgetbasicsettings.h"

#include <QComboBox>
#include <QCommandLinkButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using TestRegistry::View;

namespace {

// The default passed to every value() call; no row writes it, so getting it back means the lookup
// fell through to the default.
const QString missing = QStringLiteral("nie ma");

QString gameKey(const QString &name)
{
    // Joins the root key and a game's subkey with a backslash, the registry's path separator.
    return TestRegistry::rootKey() + QLatin1Char('\\') + name;
}

} // namespace

// The games as the installers record them in the real registry: HKEY_LOCAL_MACHINE\SOFTWARE\Rostik
// in the 32-bit view, written here through the Windows API, read by the program through GameRegistry.
class TestWindowsRegistry : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void valuesRead_data();
    void valuesRead();
    void readingCreatesNoKey_data();
    void readingCreatesNoKey();
    void packCountAsDword();
    void startGame_data();
    void startGame();

private:
    // True only when init found the root key in neither view; only then may cleanup remove it, and
    // otherwise the row is skipped and the existing key is left alone.
    bool m_ownsRegistry = false;
};

void TestWindowsRegistry::init()
{
    // A registry that holds games the tests did not write is left alone.
    m_ownsRegistry = !TestRegistry::exists(View::Bits32, TestRegistry::rootKey())
            && !TestRegistry::exists(View::Bits64, TestRegistry::rootKey());
    if (!m_ownsRegistry)
        QSKIP("HKEY_LOCAL_MACHINE\\SOFTWARE\\Rostik exists already; run these tests in a Wine prefix of their own");
}

void TestWindowsRegistry::cleanup()
{
    if (!m_ownsRegistry)
        return;
    // Removes the key from both views, since some rows write only to the 64-bit one.
    QVERIFY(TestRegistry::remove(View::Bits32, TestRegistry::rootKey()));
    QVERIFY(TestRegistry::remove(View::Bits64, TestRegistry::rootKey()));
}

void TestWindowsRegistry::valuesRead_data()
{
    QTest::addColumn<bool>("view32");
    QTest::addColumn<QString>("writtenKey");
    QTest::addColumn<QString>("writtenName");
    QTest::addColumn<QVariant>("writtenValue"); // a string is written as REG_SZ, a number as REG_DWORD
    QTest::addColumn<QString>("askedKey");
    QTest::addColumn<QString>("askedName");
    QTest::addColumn<bool>("listed");           // whether subkeys() names the asked key
    QTest::addColumn<QString>("expected");

    const QVariant path = QStringLiteral("C:\\Games\\Moonbase");
    QTest::newRow("32-bit view") << true << "MOONBASE" << "PATH" << path << "MOONBASE" << "PATH" << true
                                 << path.toString();
    // Written only to the 64-bit view; the registry reads the 32-bit view, so the key is not
    // listed and the value is the default.
    QTest::newRow("64-bit view alone is not read")
            << false << "MOONBASE" << "PATH" << path << "MOONBASE" << "PATH" << false << missing;
    // Written as MoonBase and asked for as MOONBASE, so subkeys() and value() must both match
    // regardless of case.
    QTest::newRow("subkey in other letter case")
            << true << "MoonBase" << "PATH" << path << "MOONBASE" << "PATH" << true << path.toString();
    QTest::newRow("value name in other letter case")
            << true << "MOONBASE" << "GameName" << QVariant("Moonbase Courier") << "moonbase" << "GAMENAME" << true
            << "Moonbase Courier";
    // QVariant(3u) has type UInt, which valuesRead writes as REG_DWORD; it must read back as the
    // string 3 and as the int 3.
    QTest::newRow("REG_DWORD COMPONENTSCOUNT")
            << true << "ROSTIKPACK1" << "COMPONENTSCOUNT" << QVariant(3u) << "ROSTIKPACK1" << "COMPONENTSCOUNT"
            << true << "3";
    QTest::newRow("missing value gives the default")
            << true << "MOONBASE" << "PATH" << path << "MOONBASE" << "DOSBOXCONF" << true << missing;
    // Only MOONBASE exists, so QUARRY is neither listed nor found.
    QTest::newRow("missing subkey gives the default")
            << true << "MOONBASE" << "PATH" << path << "QUARRY" << "PATH" << false << missing;
    // A trailing backslash comes back as written; startGame relies on the same string reaching the
    // emulator's arguments.
    QTest::newRow("PATH with a trailing backslash")
            << true << "MOONBASE" << "PATH" << QVariant("C:\\Games\\Moonbase\\") << "MOONBASE" << "PATH" << true
            << "C:\\Games\\Moonbase\\";
}

void TestWindowsRegistry::valuesRead()
{
    QFETCH(bool, view32);
    QFETCH(QString, writtenKey);
    QFETCH(QString, writtenName);
    QFETCH(QVariant, writtenValue);
    QFETCH(QString, askedKey);
    QFETCH(QString, askedName);
    QFETCH(bool, listed);
    QFETCH(QString, expected);

    const View view = view32 ? View::Bits32 : View::Bits64;
    // The QVariant's type picks the registry type: UInt is written as a DWORD, anything else as a
    // string.
    if (writtenValue.typeId() == QMetaType::UInt)
        QVERIFY(TestRegistry::setDword(view, gameKey(writtenKey), writtenName, writtenValue.toUInt()));
    else
        QVERIFY(TestRegistry::setString(view, gameKey(writtenKey), writtenName, writtenValue.toString()));

    const GameRegistry registry;
    // The listing is searched case-insensitively because a key comes back in the letter case it
    // was written with.
    QCOMPARE(registry.subkeys().contains(askedKey, Qt::CaseInsensitive), listed);
    const QVariant value = registry.value(askedKey, askedName, missing);
    QCOMPARE(value.toString(), expected);
    // The int check runs only for DWORD rows whose value was found, since the default string holds
    // no number.
    if (writtenValue.typeId() == QMetaType::UInt && expected != missing)
        QCOMPARE(value.toInt(), int(writtenValue.toUInt()));
}

void TestWindowsRegistry::readingCreatesNoKey_data()
{
    QTest::addColumn<bool>("rootExists");
    QTest::newRow("no root key") << false;
    QTest::newRow("root key without the game") << true;
}

// The program only reads: looking for a game, a pack or a value that is not there leaves no key behind.
void TestWindowsRegistry::readingCreatesNoKey()
{
    QFETCH(bool, rootExists);
    // Writing OTHER creates the root key, so this row checks that looking up absent names inside
    // an existing root adds nothing.
    if (rootExists)
        QVERIFY(TestRegistry::setString(View::Bits32, gameKey("OTHER"), "PATH", "C:\\Other"));

    const GameRegistry registry;
    registry.subkeys();
    QCOMPARE(registry.value("NOGAME", "PATH", missing).toString(), missing);
    // Created outside the block so that it still holds the dialogs after the window is destroyed.
    DialogAnswerer answerer;
    {
        Widget window;
        // Each failed read shows one dialog, two in all, which the count below checks.
        QVERIFY(!window.read_registry("NOGAME", false));
        QVERIFY(!window.read_registry("ROSTIKPACKNONE", false));
    }
    QCOMPARE(answerer.seen.size(), 2);

    // The reads leave the root key's existence as it was, and nothing appears in the 64-bit view
    // or under the two looked-up names.
    QCOMPARE(TestRegistry::exists(View::Bits32, TestRegistry::rootKey()), rootExists);
    QVERIFY(!TestRegistry::exists(View::Bits64, TestRegistry::rootKey()));
    for (const char *key : {"NOGAME", "ROSTIKPACKNONE"})
        QVERIFY2(!TestRegistry::exists(View::Bits32, gameKey(key)), key);
}

// An installer writes the pack's count as a number; the window lists the pack's games from it.
void TestWindowsRegistry::packCountAsDword()
{
    QTemporaryDir dir;
    const QString folder = QDir::toNativeSeparators(dir.path());
    // The count is written as a DWORD, and GAME_1 and GAME_2 name the subkeys of the pack's games.
    QVERIFY(TestRegistry::setDword(View::Bits32, gameKey("ROSTIKPACKDEMO"), "COMPONENTSCOUNT", 2));
    QVERIFY(TestRegistry::setString(View::Bits32, gameKey("ROSTIKPACKDEMO"), "GAME_1", "FIRST"));
    QVERIFY(TestRegistry::setString(View::Bits32, gameKey("ROSTIKPACKDEMO"), "GAME_2", "SECOND"));
    // Each game gets a name, a folder, an emulator folder and a configuration name; the lower-case
    // GAMENAME is what the tabs must show, in GAME_n order.
    for (const QString &game : {QStringLiteral("FIRST"), QStringLiteral("SECOND")}) {
        QVERIFY(TestRegistry::setString(View::Bits32, gameKey(game), "GAMENAME", game.toLower()));
        QVERIFY(TestRegistry::setString(View::Bits32, gameKey(game), "PATH", folder));
        QVERIFY(TestRegistry::setString(View::Bits32, gameKey(game), "DOSBOXFOLDER", folder));
        QVERIFY(TestRegistry::setString(View::Bits32, gameKey(game), "DOSBOXCONF", game.toLower()));
    }

    DialogAnswerer answerer;
    Widget window;
    QVERIFY(window.read_registry("ROSTIKPACKDEMO", false));
    QCOMPARE(tabTitles(window.game_selector), (QStringList{"first", "second"}));
    // A pack whose games all resolve shows no dialog.
    QCOMPARE(answerer.seen.size(), 0);
}

void TestWindowsRegistry::startGame_data()
{
    QTest::addColumn<QString>("pathEnding"); // what follows the game folder in PATH
    QTest::addColumn<QString>("key");        // the key the program is started with

    QTest::newRow("plain folders") << "" << "MOONBASE";
    QTest::newRow("PATH with a trailing backslash") << "\\" << "MOONBASE";
    QTest::newRow("key in other letter case") << "" << "moonBase";
}

// From the registry to the emulator: the game's settings load, and "Start Game" starts DOSBox.exe
// in its own folder with the game's files as native paths.
void TestWindowsRegistry::startGame()
{
    QFETCH(QString, pathEnding);
    QFETCH(QString, key);

    QTemporaryDir dir;
    // Folder names contain spaces and use native backslashes, like the paths an installer records.
    const QString gameFolder = QDir::toNativeSeparators(dir.filePath("Moonbase Courier"));
    const QString emulatorFolder = QDir::toNativeSeparators(dir.filePath("DOSBox 0.74"));
    QVERIFY(QDir().mkpath(gameFolder));
    QVERIFY(QDir().mkpath(emulatorFolder));
    const QString emulator = emulatorFolder + "\\DOSBox.exe";
    // The copied program is what Start Game launches as DOSBox.exe; waitForStandInRecord returns
    // the folder it ran in followed by its arguments, as the comparisons below read them.
    QVERIFY(QFile::copy(QStringLiteral(VELMORA_STANDIN_EMULATOR), emulator));
    // output=opengl in the game's configuration is what makes the basic page show OpenGL after the
    // read.
    writeFile(gameFolder + "\\moonbase.conf", "[sdl]\r\noutput=opengl\r\n");
    // With game_mode still 0 after construction, the start passes this _single configuration as
    // the second -conf.
    writeFile(gameFolder + "\\moonbase_single.conf", "[autoexec]\r\nexit\r\n");

    // In the trailing-backslash row this ends in Moonbase Courier\, so the expected file paths
    // hold a doubled backslash and must still name existing files.
    const QString path = gameFolder + pathEnding;
    QVERIFY(TestRegistry::setString(View::Bits32, gameKey("MOONBASE"), "GAMENAME", "Moonbase Courier"));
    QVERIFY(TestRegistry::setString(View::Bits32, gameKey("MOONBASE"), "PATH", path));
    QVERIFY(TestRegistry::setString(View::Bits32, gameKey("MOONBASE"), "DOSBOXFOLDER", emulatorFolder));
    QVERIFY(TestRegistry::setString(View::Bits32, gameKey("MOONBASE"), "DOSBOXCONF", "moonbase"));

    // Saved before the start and restored once the record arrives, so later steps do not depend on
    // the current folder the launch leaves behind.
    const QString savedCurrent = QDir::currentPath();
    DialogAnswerer answerer;
    Widget window;
    // The key given here may differ in letter case from the registry's MOONBASE.
    QVERIFY(window.read_registry(key, false));
    QCOMPARE(tabTitles(window.game_selector), QStringList{"Moonbase Courier"});
    QCOMPARE(window.basic_page->output_combo->currentText(), QStringLiteral("OpenGL"));
    window.show();
    window.start_button->click();

    const QStringList record = waitForStandInRecord(emulatorFolder);
    QDir::setCurrent(savedCurrent);
    // The guard removes the folders even when a comparison below fails and returns early.
    const auto removeFolders = qScopeGuard([&dir] { removeFolder(dir.path()); });

    QCOMPARE(answerer.seen.size(), 0);
    // The window is hidden once the game has started.
    QVERIFY(!window.isVisible());
    // The first record entry is the folder the emulator ran in, compared in canonical form so that
    // links or short names in the temporary path do not matter.
    QCOMPARE(record.value(0), QDir::toNativeSeparators(QFileInfo(emulatorFolder).canonicalFilePath()));
    // The game folder as the registry gives it, a backslash, the file: nothing is rewritten.
    QCOMPARE(record.mid(1), (QStringList{"-conf", path + "\\moonbase.conf", "-conf", path + "\\moonbase_single.conf",
                                         "-noconsole", "-c", "exit"}));
    for (const QString &file : {record.value(2), record.value(4)}) {
        QVERIFY2(!file.contains('/') && file.startsWith(gameFolder.left(3)), qPrintable(file));
        QVERIFY2(QFileInfo::exists(file), qPrintable(file));
    }
}

QTEST_MAIN(TestWindowsRegistry)
#include "test_windowsregistry.moc"

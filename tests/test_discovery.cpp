/*
 * Tests how Widget::read_registry turns a registry key into game tabs. Each run builds a temporary
 * registry from installedGames plus any pack sections a row adds, and replaces "@" with the
 * temporary folder's path. It writes only the game files a row needs. discovery() checks the
 * return value, the dialogs DialogAnswerer recorded, both tab bars, the save button, game_path,
 * and the output list after moving to the last tab. The other slots check three more things:
 * saving from a pack tab touches only that tab's game, a huge COMPONENTSCOUNT costs no time, and
 * an unreadable registry file is reported with its reason.
 */
#include "testsupport.h"
#include "widget.h"
#include "widgetbasicsettings.h"

#include <QComboBox>
#include <QCommandLinkButton>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Joins each recorded dialog as "title: text", in the order shown, so a whole row's warnings
// compare as one list.
QStringList warningsSeen(const DialogAnswerer &answerer)
{
    QStringList warnings;
    for (const DialogAnswerer::Seen &seen : answerer.seen)
        warnings << seen.title + ": " + seen.text;
    return warnings;
}

// Games every row can name. "@" stands for the test's folder. Only GAME_A and GAME_B have client files;
// only GAME_A's main file sets the output, to OpenGL.
const char *const installedGames =
        "[GAME_A]\nGAMENAME=Alpha\nPATH=@/alpha\nDOSBOXFOLDER=/usr/bin\nDOSBOXCONF=alpha\n"
        "[GAME_B]\nGAMENAME=Beta\nPATH=@/beta\nDOSBOXFOLDER=/usr/bin\nDOSBOXCONF=beta\n"
        "[GAME_C]\nGAMENAME=Gamma\nPATH=@/gamma\nDOSBOXFOLDER=/usr/bin\nDOSBOXCONF=gamma\n"
        "[NOFOLDER]\nGAMENAME=No Folder\nPATH=@/alpha\nDOSBOXCONF=alpha\n"
        "[NIEMAFOLDER]\nGAMENAME=Nie Ma Folder\nPATH=@/alpha\nDOSBOXFOLDER=NIE MA\nDOSBOXCONF=alpha\n"
        "[NONAME]\nPATH=@/alpha\nDOSBOXFOLDER=/usr/bin\nDOSBOXCONF=alpha\n"
        "[ALPHA_TWIN]\nGAMENAME=Alpha\nPATH=@/beta\nDOSBOXFOLDER=/usr/bin\nDOSBOXCONF=beta\n"
        "[NOPATH]\nGAMENAME=No Path\nDOSBOXFOLDER=/usr/bin\nDOSBOXCONF=alpha\n"
        "[NOCONF]\nGAMENAME=No Conf\nPATH=@/beta\nDOSBOXFOLDER=/usr/bin\n";

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data supplies the rows for the slot
// of the same name without it.
class TestDiscovery : public QObject
{
    Q_OBJECT

private slots:
    void discovery_data();
    void discovery();
    void eachTabSavesItsOwnGame_data();
    void eachTabSavesItsOwnGame();
    void hugeCountListsAtOnce();
    void unreadableRegistryFileIsNamed();
};

// Each row must stream its values in the order and types of the columns added here, because
// discovery() fetches them by name and type.
void TestDiscovery::discovery_data()
{
    QTest::addColumn<QByteArray>("packs");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("network");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<QString>("gamePath"); // what the loading left, "@" for the test's folder
    QTest::addColumn<QString>("output"); // what the pages show once the last tab is current

    // Rows expect allPages when nothing loads, settingsPages after a plain start, and networkPage
    // alone after a network start that loaded a game.
    const QStringList settingsPages{"Basic Settings", "Advanced Settings"};
    const QStringList allPages{"Network Gaming", "Basic Settings", "Advanced Settings"};
    const QStringList networkPage{"Network Gaming"};
    const QStringList none;
    const QString notADosboxGame = QStringLiteral("Error: It's not a DOSBox game.");

    QTest::newRow("single game") << QByteArray() << "GAME_A" << false << true << QStringList{"Alpha"} << none
                                 << settingsPages << "@/alpha" << "OpenGL";
    // The key matches the section regardless of letter case.
    QTest::newRow("single game in other letter case") << QByteArray() << "game_a" << false << true
                                                      << QStringList{"Alpha"} << none << settingsPages << "@/alpha"
                                                      << "OpenGL";
    // beta's client file is empty, and it still counts; Surface is shown because no beta.conf sets
    // the output.
    QTest::newRow("single game, network start") << QByteArray() << "GAME_B" << true << true << QStringList{"Beta"}
                                                << none << networkPage << "@/beta" << "Surface";
    // GAME_C has no client file, so a network start loads nothing.
    QTest::newRow("single game, network start, no client file")
            << QByteArray() << "GAME_C" << true << false << none
            << QStringList{"Velmora Error: Game does not have network gaming option."} << allPages << ""
            << "Surface";
    QTest::newRow("unknown game") << QByteArray() << "GAME_Z" << false << false << none
                                  << QStringList{"Velmora Error: Game is not installed."} << allPages << ""
                                  << "Surface";
    // A missing key with the pack prefix gets the plural message, not the single-game one.
    QTest::newRow("unknown pack") << QByteArray() << "ROSTIKPACKZ" << false << false << none
                                  << QStringList{"Velmora Error: Games are not installed."} << allPages << ""
                                  << "Surface";
    // The tab is made and then the load fails: false, no game_path, and exactly one warning.
    QTest::newRow("single game without DOSBOXFOLDER: warned once, as the game loads once")
            << QByteArray() << "NOFOLDER" << false << false << QStringList{"No Folder"}
            << QStringList{notADosboxGame} << settingsPages << "" << "Surface";
    // A section without GAMENAME is titled "nie ma" and still loads.
    QTest::newRow("single game without GAMENAME") << QByteArray() << "NONAME" << false << true
                                                  << QStringList{"nie ma"} << none << settingsPages << "@/alpha"
                                                  << "OpenGL";
    // Fails with no dialog and leaves game_path set to "nie ma".
    QTest::newRow("first game fails silently") << QByteArray() << "NOPATH" << false << false
                                               << QStringList{"No Path"} << none << settingsPages << "nie ma"
                                               << "Surface";

    // The count is 6, so GAME_7 is never read, GAME_3 is absent and GAME_2 is 0. That leaves
    // GAME_A, NOFOLDER, niemafolder and GAME_C. Only Alpha and Gamma become tabs, and no dialog
    // appears for the two skipped games.
    const QByteArray pack = "[ROSTIKPACK1]\nGAMENAME=Pack\nCOMPONENTSCOUNT=6\nGAME_1=GAME_A\nGAME_2=0\n"
                            "GAME_4=NOFOLDER\nGAME_5=niemafolder\nGAME_6=GAME_C\nGAME_7=GAME_B\n";
    // Gamma is last and has no config file, so the output reads Surface while game_path stays with
    // the first tab, alpha.
    QTest::newRow("pack skips 0, missing entries and games without folder")
            << pack << "ROSTIKPACK1" << false << true << QStringList{"Alpha", "Gamma"} << none << settingsPages
            << "@/alpha" << "Surface";
    // Only the section header changes case; the key is given in upper case and still finds it.
    QTest::newRow("pack key in other letter case")
            << QByteArray(pack).replace("[ROSTIKPACK1]", "[ROSTIKPACKone]") << "ROSTIKPACKONE" << false << true << QStringList{"Alpha", "Gamma"} << none << settingsPages
            << "@/alpha" << "Surface";
    // GAME_C is left out for lacking a client file. Tabs keep pack order, Beta then Alpha, so
    // game_path is beta and the last tab shows alpha's OpenGL.
    QTest::newRow("pack, network start lists games with client files")
            << QByteArray("[ROSTIKPACK2]\nCOMPONENTSCOUNT=3\nGAME_1=GAME_C\nGAME_2=GAME_B\nGAME_3=GAME_A\n")
            << "ROSTIKPACK2" << true << true << QStringList{"Beta", "Alpha"} << none << networkPage << "@/beta"
            << "OpenGL";
    // Naming one game twice, in either letter case, yields two tabs.
    QTest::newRow("pack lists the same game twice")
            << QByteArray("[ROSTIKPACK3]\nCOMPONENTSCOUNT=2\nGAME_1=GAME_B\nGAME_2=game_b\n") << "ROSTIKPACK3" << false
            << true << QStringList{"Beta", "Beta"} << none << settingsPages << "@/beta" << "Surface";
    // The result follows the first game's load, yet every listed game still gets a tab.
    QTest::newRow("pack whose first game fails")
            << QByteArray("[ROSTIKPACK4]\nCOMPONENTSCOUNT=2\nGAME_1=NOPATH\nGAME_2=GAME_A\n") << "ROSTIKPACK4"
            << false << false << QStringList{"No Path", "Alpha"} << none << settingsPages << "nie ma"
            << "OpenGL";
    QTest::newRow("pack whose second game lacks DOSBOXCONF shows the defaults there")
            << QByteArray("[ROSTIKPACK6]\nCOMPONENTSCOUNT=2\nGAME_1=GAME_A\nGAME_2=NOCONF\n") << "ROSTIKPACK6" << false
            << true << QStringList{"Alpha", "No Conf"} << none << settingsPages << "@/alpha" << "Surface";
    // Zero, negative and unparsable counts all list nothing. Only a network start then warns, and
    // with the no-network message.
    for (const char *count : {"0", "-3", "abc"}) {
        const QByteArray emptyPack = QByteArray("[ROSTIKPACKE]\nCOMPONENTSCOUNT=") + count + "\nGAME_1=GAME_A\n";
        QTest::addRow("pack with COMPONENTSCOUNT %s", count)
                << emptyPack << "ROSTIKPACKE" << false << false << none << none << allPages << "" << "Surface";
        QTest::addRow("pack with COMPONENTSCOUNT %s, network start", count)
                << emptyPack << "ROSTIKPACKE" << true << false << none
                << QStringList{"Velmora Error: Game does not have network gaming option."} << allPages << ""
                << "Surface";
    }
    QTest::newRow("pack without COMPONENTSCOUNT")
            << QByteArray("[ROSTIKPACKE]\nGAME_1=GAME_A\n") << "ROSTIKPACKE" << false << false << none << none
            << allPages << "" << "Surface";
    // Only the upper-case prefix marks a pack. This section loads as a single game and fails for
    // lacking DOSBOXFOLDER.
    QTest::newRow("pack prefix in lower case is a single game")
            << QByteArray("[rostikpack5]\nGAMENAME=Lower Pack\nCOMPONENTSCOUNT=1\nGAME_1=GAME_A\n") << "rostikpack5"
            << false << false << QStringList{"Lower Pack"} << QStringList{notADosboxGame}
            << settingsPages << "" << "Surface";
}

void TestDiscovery::discovery()
{
    QFETCH(QByteArray, packs);
    QFETCH(QString, key);
    QFETCH(bool, network);
    QFETCH(bool, result);
    QFETCH(QStringList, tabs);
    QFETCH(QStringList, warnings);
    QFETCH(QStringList, pages);
    QFETCH(QString, gamePath);
    QFETCH(QString, output);

    QTemporaryDir dir;
    // "@" becomes the encoded temporary path, so every PATH points inside the folder removed after
    // the test.
    const QByteArray games = QByteArray(installedGames).replace("@", QFile::encodeName(dir.path()));
    // Pack sections come before the installed games in the file.
    ScopedRegistry registry(dir.filePath("registry.ini"), packs + games);
    // Only alpha and beta get client files, and only alpha.conf sets an output, which is what the
    // gamePath and output columns rely on.
    writeFile(dir.filePath("alpha/alpha_client.conf"), "IPXNET CONNECT 10.0.0.1\n");
    writeFile(dir.filePath("beta/beta_client.conf"), "");
    writeFile(dir.filePath("alpha/alpha.conf"), "[sdl]\noutput=opengl\n");

    Widget window;
    DialogAnswerer answerer;
    QCOMPARE(window.read_registry(key, network), result);

    QCOMPARE(warningsSeen(answerer), warnings);
    QCOMPARE(tabTitles(window.game_selector), tabs);
    QCOMPARE(tabTitles(window.game_config), pages);
    // The button is hidden only for a network start that produced tabs.
    QCOMPARE(window.save_button->isHidden(), network && !tabs.isEmpty());
    // An empty column means game_path must be a null string.
    QCOMPARE(window.game_path, gamePath.isEmpty() ? QString() : QString(gamePath).replace("@", dir.path()));
    if (!tabs.isEmpty())
        QCOMPARE(window.game_selector->currentIndex(), 0);

    // With one tab this changes nothing, so output is then the first game's.
    window.game_selector->setCurrentIndex(window.game_selector->count() - 1);
    QCOMPARE(window.basic_page->output_combo->currentText(), output);
}

void TestDiscovery::eachTabSavesItsOwnGame_data()
{
    QTest::addColumn<QByteArray>("name"); // the GAMENAME line of both games
    QTest::addColumn<QString>("title");

    QTest::newRow("two games with one title") << QByteArray("GAMENAME=Alpha\n") << "Alpha";
    // Without GAMENAME both tabs fall back to the same title.
    QTest::newRow("two games without GAMENAME") << QByteArray() << "nie ma";
}

// Each tab loads its own game, and a save on it writes that game's files and no other's.
void TestDiscovery::eachTabSavesItsOwnGame()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, title);

    QTemporaryDir dir;
    const QStringList games{"one", "two"};
    // Both games are named by their folder names, one and two.
    QByteArray ini = "[ROSTIKPACKT]\nCOMPONENTSCOUNT=2\nGAME_1=one\nGAME_2=two\n";
    QStringList files;
    for (const QString &game : games) {
        // The GAMENAME line, when a row gives one, sits before PATH inside the section.
        ini += "[" + game.toUtf8() + "]\n" + name + "PATH=" + QFile::encodeName(dir.filePath(game))
                + "\nDOSBOXFOLDER=/usr/bin\nDOSBOXCONF=" + game.toUtf8() + "\n";
        // files holds one.conf, one_addon.conf, two.conf, two_addon.conf in that order, so file i
        // belongs to game i / 2.
        for (const char *ending : {".conf", "_addon.conf"}) {
            files << dir.filePath(game + "/" + game + QLatin1String(ending));
            // Each file holds only section headers, so a save that writes settings changes it.
            writeFile(files.last(), "[sdl]\n[render]\n");
        }
    }
    ScopedRegistry registry(dir.filePath("registry.ini"), ini);

    DialogAnswerer answerer;
    Widget window;
    QVERIFY(window.read_registry("ROSTIKPACKT", false));
    QCOMPARE(tabTitles(window.game_selector), (QStringList{title, title}));
    // Tab 1 is saved first, so a save that always wrote the first game would be caught.
    for (int tab : {1, 0}) {
        window.game_selector->setCurrentIndex(tab);
        QCOMPARE(window.game_path, dir.filePath(games.at(tab)));
        QList<QByteArray> before;
        for (const QString &file : std::as_const(files))
            before << readFile(file);
        window.save_button->click();
        for (qsizetype i = 0; i < files.size(); ++i)
            QCOMPARE(readFile(files.at(i)) != before.at(i), i / 2 == tab);
    }
    QVERIFY(answerer.seen.isEmpty());
}

// Only the entries the pack holds are visited, whatever its count says. Were every number up to the
// count tried, the test would run into the test's time limit (tests/CMakeLists.txt) and fail.
void TestDiscovery::hugeCountListsAtOnce()
{
    QTemporaryDir dir;
    const QByteArray games = QByteArray(installedGames).replace("@", QFile::encodeName(dir.path()));
    // The count is the largest int. game_2 is in lower case, GAME_40 is 0 and GAME_2147483647
    // names GAME_C.
    ScopedRegistry registry(dir.filePath("registry.ini"),
                            "[ROSTIKPACKHUGE]\nCOMPONENTSCOUNT=2147483647\n"
                            "GAME_2147483647=GAME_C\nGAME_40=0\ngame_2=GAME_A\n" + games);

    QElapsedTimer timer;
    timer.start();
    Widget window;
    QVERIFY(window.read_registry("ROSTIKPACKHUGE", false));
    // The lower-case game_2 is found and placed before the entry at the count. The 0 entry adds no
    // tab.
    QCOMPARE(tabTitles(window.game_selector), (QStringList{"Alpha", "Gamma"}));
    QCOMPARE(window.game_path, dir.filePath("alpha"));
    // The timer starts before the Widget is built, so construction counts too.
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString("took %1 ms").arg(timer.elapsed())));
}

// A registry file that cannot be read is named, with the reason, instead of "not installed".
void TestDiscovery::unreadableRegistryFileIsNamed()
{
#ifdef Q_OS_WIN
    // The test needs a registry file on disk, so it only runs elsewhere.
    QSKIP("Windows reads the registry itself");
#else
    QTemporaryDir dir;
    const QString path = dir.filePath("registry.ini");
    ScopedRegistry registry(path, "[GAME_A]\nGAMENAME=Alpha\n");
    QFile file(path);
    // 8LL keeps the product 64-bit: 8 * 1024 * 1024 * 1024 = 8589934592 would overflow an int.
    if (!file.resize(8LL * 1024 * 1024 * 1024)) // sparse: it takes no room on the disk
        QSKIP(qPrintable(QStringLiteral("cannot make an 8 GB sparse file: %1").arg(file.errorString())));

    Widget window;
    DialogAnswerer answerer;
    QVERIFY(!window.read_registry("GAME_A", false));
    // The path and the reason appear in one message, and it is the only one.
    QCOMPARE(warningsSeen(answerer), QStringList{QStringLiteral("Velmora Error: Cannot read %1: File too large.").arg(path)});
    // A failed read leaves no tabs.
    QCOMPARE(window.game_selector->count(), 0);
#endif
}

// QTEST_MAIN supplies main(), which runs every slot of TestDiscovery.
QTEST_MAIN(TestDiscovery)
#include "test_discovery.moc"

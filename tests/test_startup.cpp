/*
 * Runs the program's startup with different argument lists against a registry built from INI text,
 * then checks the exit code, the dialogs that appeared and what the main window showed. startRoads
 * runs the startup in this process through runVelmora. While it runs, a 10 ms timer looks for a
 * visible Widget, records its tabs, its game list and one background pixel, and then closes it.
 * toolkitOptionsDoNotCount starts the built binary as a child process instead, so the toolkit's
 * own command-line options are handled as they are in a real start. styleSheetRulesInOrder checks
 * the bundled style sheet on its own.
 */
#include "startup.h"
#include "testsupport.h"
#include "widget.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// What the test saw of the main window while the event loop ran; the timer closes the window.
struct ShownWindow {
    // Set only by the timer's lambda; it stays false when the program exits before any visible
    // Widget appears, which is what the rows with an empty pages column expect.
    bool shown = false;
    QStringList pages;
    QStringList games;
    QColor background;
};

// Two game keys differ only by a non-ASCII letter, so case folding of such keys can be checked;
// both carry the name Game, and a start must list exactly one of them. The @ in PATH is replaced
// with the temporary folder in startRoads, and both packs have zero components.
const QByteArray registryIni = "[GAME]\nGAMENAME=Game\nPATH=@/game\nDOSBOXFOLDER=/usr/bin\nDOSBOXCONF=game\n"
                               "[SPIEL_Ä]\nGAMENAME=Game\nPATH=@/game\nDOSBOXFOLDER=/usr/bin\nDOSBOXCONF=game\n"
                               "[LONE]\nGAMENAME=Lone\nPATH=@/lone\nDOSBOXFOLDER=/usr/bin\nDOSBOXCONF=lone\n"
                               "[ROSTIKPACKEMPTY]\nCOMPONENTSCOUNT=0\n"
                               "[ROSTIKPACKÜBER]\nCOMPONENTSCOUNT=0\n";

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void startRoads_data();
    void startRoads();
    void toolkitOptionsDoNotCount_data();
    void toolkitOptionsDoNotCount();
    void styleSheetRulesInOrder();

private:
    // Created once for the test object and shared by every row; its game subfolder is where the
    // rewritten PATH entries point.
    QTemporaryDir m_dir;
};

void TestStartup::init()
{
    // Runs before each row, so clearing the application style sheet here means the empty-sheet
    // check of a refused start sees only what that row set.
    qApp->setStyleSheet(QString());
    // Puts the game's configuration files into the folder the registry's PATH leads to, afresh for
    // each row.
    writeFile(m_dir.filePath("game/game.conf"), "output=ddraw\n");
    writeFile(m_dir.filePath("game/game_client.conf"), "IPXNET CONNECT 127.0.0.1\n");
}

void TestStartup::startRoads_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<QStringList>("pages"); // empty: the window must never show

    const QStringList refused{"Velmora Error: Run Velmora from Start Menu."};
    const QStringList settingsPages{"Basic Settings", "Advanced Settings"};

    // The first element is the program name, so "no argument" has one element and "three
    // arguments" has four; only the rows with two or three elements are accepted.
    QTest::newRow("no argument") << QStringList{"velmora"} << -1 << refused << QStringList();
    QTest::newRow("three arguments") << QStringList{"velmora", "GAME", "NET", "x"} << -1 << refused << QStringList();
    QTest::newRow("normal start") << QStringList{"velmora", "GAME"} << 0 << QStringList() << settingsPages;
    QTest::newRow("network start") << QStringList{"velmora", "GAME", "NET"} << 0 << QStringList()
                                   << QStringList{"Network Gaming"};
    QTest::newRow("network start in lower case")
            << QStringList{"velmora", "game", "net"} << 0 << QStringList() << QStringList{"Network Gaming"};
    // Only a second argument equal to NET in any letter case picks the network page; NETWORK and
    // whatever both fall back to the settings pages.
    QTest::newRow("second argument that begins with NET")
            << QStringList{"velmora", "GAME", "NETWORK"} << 0 << QStringList() << settingsPages;
    QTest::newRow("any other second argument")
            << QStringList{"velmora", "GAME", "whatever"} << 0 << QStringList() << settingsPages;
    // The key spiel_ä finds the SPIEL_Ä section, so the key comparison folds the case of non-ASCII
    // letters too.
    QTest::newRow("non-ASCII key in other letter case")
            << QStringList{"velmora", QString::fromUtf8("spiel_ä")} << 0 << QStringList() << settingsPages;
    QTest::newRow("game not installed") << QStringList{"velmora", "NOGAME"} << -2
                                        << QStringList{"Velmora Error: Game is not installed."} << QStringList();
    QTest::newRow("no network option")
            << QStringList{"velmora", "LONE", "NET"} << -2
            << QStringList{"Velmora Error: Game does not have network gaming option."} << QStringList();
    // A pack with COMPONENTSCOUNT=0 ends the start with -2 and no dialog, which the child-process
    // test relies on.
    QTest::newRow("empty pack, no message")
            << QStringList{"velmora", "ROSTIKPACKEMPTY"} << -2 << QStringList() << QStringList();
}

void TestStartup::startRoads()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, warnings);
    QFETCH(QStringList, pages);

    // replace works on a copy, so registryIni keeps its @ for the next row; encodeName gives the
    // folder in the local 8-bit file name encoding, matching the byte text it is spliced into.
    ScopedRegistry registry(m_dir.filePath("registry.ini"),
                            QByteArray(registryIni).replace("@", QFile::encodeName(m_dir.path())));
    DialogAnswerer answerer;
    ShownWindow seen;
    QTimer closer;
    // Looks at every top-level widget on each tick; the grab is taken before close, so the pixel
    // shows the window as styled.
    connect(&closer, &QTimer::timeout, this, [&seen] {
        for (QWidget *topLevel : QApplication::topLevelWidgets()) {
            auto *window = qobject_cast<Widget *>(topLevel);
            if (window && window->isVisible()) {
                seen.shown = true;
                seen.pages = tabTitles(window->game_config);
                seen.games = tabTitles(window->game_selector);
                seen.background = window->grab().toImage().pixelColor(1, 1);
                window->close();
            }
        }
    });
    // Started before runVelmora so that the ticks fall inside the event loop the program runs.
    closer.start(10);

    QCOMPARE(runVelmora(arguments), exitCode);

    QStringList warningsSeen;
    // Turns each seen dialog into "title: text", in the order the dialogs appeared, so the list
    // compares directly with the warnings column.
    for (const DialogAnswerer::Seen &dialog : answerer.seen)
        warningsSeen << dialog.title + ": " + dialog.text;
    QCOMPARE(warningsSeen, warnings);
    QCOMPARE(seen.shown, !pages.isEmpty());
    QCOMPARE(seen.pages, pages);
    // For a shown window, the application's sheet must equal the resource read as Latin-1, which
    // agrees with UTF-8 only because styleSheetRulesInOrder requires plain ASCII.
    if (seen.shown) {
        QCOMPARE(seen.games, QStringList{"Game"});
        QFile styleSheet(":/style/style.qss");
        QVERIFY(styleSheet.open(QIODevice::ReadOnly));
        QCOMPARE(qApp->styleSheet(), QString::fromLatin1(styleSheet.readAll()));
        QCOMPARE(seen.background, QColor("#989898"));
    } else {
        QVERIFY(qApp->styleSheet().isEmpty());
    }
}

void TestStartup::toolkitOptionsDoNotCount_data()
{
    QTest::addColumn<QStringList>("arguments");

    // An empty pack ends the program with -2 and no message, which shows the argument count was accepted.
    QTest::newRow("-reverse before the key") << QStringList{"-reverse", "ROSTIKPACKEMPTY"};
    // If -style and fusion were counted, the key plus these two would make three arguments after
    // the program name, and three are refused with -1.
    QTest::newRow("-style with its value after") << QStringList{"ROSTIKPACKEMPTY", "-style", "fusion"};
    // Once the toolkit options are removed, the key and other remain: two arguments, which is an
    // accepted count.
    QTest::newRow("both, with a second argument")
            << QStringList{"-reverse", "ROSTIKPACKEMPTY", "-style", "fusion", "other"};
    // The key reaches the program as UTF-8. Decoded otherwise it would not be found, and the child
    // would wait in the "Games are not installed." box until the timeout.
    QTest::newRow("-reverse before a non-ASCII key") << QStringList{"-reverse", QString::fromUtf8("ROSTIKPACKÜBER")};
    QTest::newRow("non-ASCII key in other letter case, -style after")
            << QStringList{QString::fromUtf8("ROSTIKPACKüber"), "-style", "fusion"};
}

void TestStartup::toolkitOptionsDoNotCount()
{
    QFETCH(QStringList, arguments);

    // The unmodified INI text is enough here, since only the empty packs are looked up and they
    // have no PATH.
    const ScopedRegistry registry(m_dir.filePath("registry.ini"), registryIni);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the child start without a display.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
    // Unlike the lists given to runVelmora, these arguments carry no program name, because
    // QProcess supplies it.
    program.start(VELMORA_BINARY, arguments);
    // A child stuck in a dialog runs into this 30-second limit and fails the row instead of
    // hanging the test.
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
#ifdef Q_OS_WIN
    QCOMPARE(program.exitCode(), -2);
#else
    QCOMPARE(program.exitCode(), 254); // -2 as a Unix process exit status
#endif
}

void TestStartup::styleSheetRulesInOrder()
{
    QFile file(":/style/style.qss");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Plain ASCII text reads the same whether it is decoded as Latin-1 or as UTF-8.
    for (const char byte : text)
        QVERIFY2(uchar(byte) < 0x80, "the style sheet is plain ASCII");

    QStringList selectors;
    // Each piece up to a closing brace holds one rule, and its selector is the text before the
    // first opening brace, with line breaks and runs of spaces folded into one space; a trailing
    // piece without a brace, such as final whitespace, is skipped.
    const QStringList rules = QString::fromLatin1(text).split('}', Qt::SkipEmptyParts);
    for (const QString &rule : rules) {
        if (rule.contains('{'))
            selectors << rule.section('{', 0, 0).simplified();
    }
    // Order matters because, among rules of equal specificity, the later one wins; for example,
    // QTabBar::tab:selected comes after the combined selected-or-hover rule.
    QCOMPARE(selectors, (QStringList{"Widget", "QTabWidget::pane", "QTabWidget#gameSelector::pane",
                                     "QTabWidget::tab-bar", "QTabBar::tab", "QTabBar::tab:selected, QTabBar::tab:hover",
                                     "QTabBar::tab:selected", "QTabBar::tab:!selected", "QCommandLinkButton",
                                     "QCommandLinkButton:hover", "QCommandLinkButton:pressed"}));
}

QTEST_MAIN(TestStartup)
#include "test_startup.moc"

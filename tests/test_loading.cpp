/*
 * Tests how readSettings loads a game from a temporary registry file and its main configuration
 * file into the launcher window. Each test writes a registry through ScopedRegistry: GAME and
 * OTHER are complete, while NOFOLDER, NOPATH and NOCONF each lack or mark one value. It then
 * writes the game's .conf file and compares either the seven page controls, summarised by
 * pagesSummary, or the window's location members. Expected page text is built from initialPages,
 * the defaults, by replacing the parts a row changes. emptyKeyOrUnknownTabReadsNothing reaches
 * select_game through the meta-object system by tab index.
 */
#include "testsupport.h"
#include "widget.h"
#include "widgetadvancedsettings.h"
#include "widgetbasicsettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The seven settings as one line, so a table row can say what the pages must show.
QString pagesSummary(const Widget &window)
{
    // Gives a C string so the result can be passed straight to arg.
    const auto checked = [](const QCheckBox *box) { return box->isChecked() ? "true" : "false"; };
    // The first arg call fills %1 to %6 with strings; the two int calls then fill %7 and %8, so a
    // value of 250 shows as "sensitivity=250/250".
    return QStringLiteral("output=%1 fullscreen=%2 aspect=%3 scaler=%4 windowresolution=%5 fulldouble=%6 sensitivity=%7/%8")
            .arg(window.basic_page->output_combo->currentText(), checked(window.basic_page->fullscreen_check),
                 checked(window.advanced_page->aspect_check), window.advanced_page->scaler_combo->currentText(),
                 window.advanced_page->resolution_combo->currentText(), checked(window.advanced_page->fulldouble_check))
            .arg(window.advanced_page->sensitivity_slider->value())
            .arg(window.advanced_page->sensitivity_spin->value());
}

// What the pages show when nothing is read; every expected summary is this text with some parts
// replaced.
const QString initialPages = QStringLiteral(
        "output=Surface fullscreen=false aspect=false scaler=normal2x windowresolution=original fulldouble=false "
        "sensitivity=100/100");

} // namespace

class TestLoading : public QObject
{
    Q_OBJECT

private slots:
    void keysApplied_data();
    void keysApplied();
    void missingFileShowsDefaultsAndSetsMembers();
    void settingMissingFromFileShowsDefault();
    void loadStopsAtMissingValue_data();
    void loadStopsAtMissingValue();
    void emptyKeyOrUnknownTabReadsNothing();

private:
    QByteArray registryFor(const QTemporaryDir &dir) const;
};

QByteArray TestLoading::registryFor(const QTemporaryDir &dir) const
{
    // %1 is the temporary directory. DOSBOXCONF names the base of the main file, so GAME reads
    // <dir>/game/game.conf. NOFOLDER has no DOSBOXFOLDER, NOPATH stores "NIE MA" as its path, and
    // NOCONF has no DOSBOXCONF.
    return QStringLiteral("[GAME]\nGAMENAME=Game\nPATH=%1/game\nDOSBOXFOLDER=/usr/bin\nDOSBOXCONF=game\n"
                          "[OTHER]\nGAMENAME=Other\nPATH=%1/other\nDOSBOXFOLDER=/opt/other\nDOSBOXCONF=other\n"
                          "[NOFOLDER]\nPATH=%1/x\nDOSBOXCONF=x\n"
                          "[NOPATH]\nDOSBOXFOLDER=/opt/nopath\nPATH=NIE MA\nDOSBOXCONF=x\n"
                          "[NOCONF]\nDOSBOXFOLDER=/opt/noconf\nPATH=%1/noconf\n")
            .arg(dir.path())
            .toUtf8();
}

void TestLoading::keysApplied_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("pages");

    const QString initial = initialPages;
    // QString::replace changes its string in place, so each call starts from a copy of initial;
    // the .replace calls chained on the result act on that copy.
    auto with = [&](const QString &from, const QString &to) { return QString(initial).replace(from, to); };

    // A null array is written, giving an empty file.
    QTest::newRow("empty file") << QByteArray() << initial;
    QTest::newRow("all seven")
            << QByteArray("[sdl]\nfullscreen=true\nfulldouble=TRUE\noutput=opengl\nwindowresolution=1280X1024\n"
                          "sensitivity=250\n[render]\naspect=True\nscaler=hq3x\n")
            << QStringLiteral("output=OpenGL fullscreen=true aspect=true scaler=hq3x windowresolution=1280x1024 "
                              "fulldouble=true sensitivity=250/250");
    QTest::newRow("last occurrence wins: false")
            << QByteArray("[sdl]\nfullscreen=true\nfullscreen=false\n") << initial;
    QTest::newRow("last occurrence wins: true")
            << QByteArray("[sdl]\nfullscreen=false\nfullscreen=true\n") << with("fullscreen=false", "fullscreen=true");
    QTest::newRow("last occurrence wins across two [sdl] sections")
            << QByteArray("[sdl]\noutput=opengl\n[render]\n[sdl]\noutput=overlay\n") << with("Surface", "Overlay");

    // A check box shows what the emulator takes the value for (more values in test_configsyntax).
    QTest::newRow("check boxes 1, on, yes")
            << QByteArray("[sdl]\nfullscreen=1\nfulldouble=on\n[render]\naspect=yes\n")
            << with("fullscreen=false", "fullscreen=true")
                       .replace("aspect=false", "aspect=true")
                       .replace("fulldouble=false", "fulldouble=true");
    // An empty value counts as on, and a comment after "true" is ignored.
    QTest::newRow("check boxes empty, true with a comment")
            << QByteArray("[sdl]\nfullscreen=\n[render]\naspect=true # on\n")
            << with("fullscreen=false", "fullscreen=true").replace("aspect=false", "aspect=true");
    // 0, off and Disabled are all off; the later fullscreen=0 overrides the first line.
    QTest::newRow("check boxes 0, off, Disabled")
            << QByteArray("[sdl]\nfullscreen=true\nfullscreen=0\nfulldouble=off\n[render]\naspect=Disabled\n") << initial;

    // List items match without regard to case, and the combo shows its own spelling: "ddraw" shows
    // "DDraw".
    QTest::newRow("list item in other case") << QByteArray("[sdl]\noutput=surface\noutput=ddraw\n") << with("Surface", "DDraw");
    // A value matching no item leaves the combo empty, not at the value read earlier.
    QTest::newRow("list value matching nothing")
            << QByteArray("[sdl]\noutput=opengl\noutput=vulkan\n") << with("output=Surface", "output=");
    // For a list, the comment stays part of the value, so nothing matches; check boxes and the
    // sensitivity drop it.
    QTest::newRow("list value with comment") << QByteArray("[render]\nscaler=hq2x # best\n") << with("normal2x", "");
    QTest::newRow("list value with trailing blanks")
            << QByteArray("[sdl]\noutput=opengl \t\n[render]\nscaler=tv2x  \n")
            << with("Surface", "OpenGL").replace("normal2x", "tv2x");
    // The emulator takes the scaler's name only in lower case and uses its default for "HQ3X".
    QTest::newRow("scaler in capitals") << QByteArray("[render]\nscaler=HQ3X\n") << with("normal2x", "");
    // A window size in capitals matches its lower-case item.
    QTest::newRow("window size in capitals")
            << QByteArray("[sdl]\nwindowresolution=1024X768\n") << with("original", "1024x768");

    // Sensitivity is held to 1 to 1000: 0 shows as 1 and 5000 as 1000; text that is no number, or
    // an empty value, also shows 1.
    QTest::newRow("sensitivity 0") << QByteArray("[sdl]\nsensitivity=0\n") << with("100/100", "1/1");
    QTest::newRow("sensitivity 5000") << QByteArray("[sdl]\nsensitivity=5000\n") << with("100/100", "1000/1000");
    QTest::newRow("sensitivity abc") << QByteArray("[sdl]\nsensitivity=abc\n") << with("100/100", "1/1");
    QTest::newRow("sensitivity empty") << QByteArray("[sdl]\nsensitivity=\n") << with("100/100", "1/1");
    QTest::newRow("sensitivity 250") << QByteArray("[sdl]\nsensitivity=250\n") << with("100/100", "250/250");
    QTest::newRow("sensitivity with a comment")
            << QByteArray("[sdl]\nsensitivity=40 # mouse speed\n") << with("100/100", "40/40");

    // Which lines set a key.
    QTest::newRow("key after blanks and tabs")
            << QByteArray("[sdl]\n output=OpenGL\n\tfullscreen=true\n") << with("output=Surface fullscreen=false",
                                                                              "output=OpenGL fullscreen=true");
    // Section headers and key names match without regard to case.
    QTest::newRow("key in other case")
            << QByteArray("[SDL]\nOutput=OpenGL\nFULLSCREEN=true\n") << with("output=Surface fullscreen=false",
                                                                             "output=OpenGL fullscreen=true");
    QTest::newRow("blanks around equals sign")
            << QByteArray("[sdl]\noutput = OpenGL\nfullscreen\t=\ttrue\n")
            << with("output=Surface fullscreen=false", "output=OpenGL fullscreen=true");
    // Lines starting with # or %, even after blanks, set nothing.
    QTest::newRow("commented out") << QByteArray("[sdl]\n#output=OpenGL\n % fullscreen=true\n") << initial;
    // A key counts only in its own section: output in [render], aspect in [sdl] and fullscreen in
    // [autoexec] are all ignored.
    QTest::newRow("key in a foreign section")
            << QByteArray("[render]\noutput=opengl\n[sdl]\naspect=true\n[autoexec]\nfullscreen=true\n") << initial;
    QTest::newRow("key before any header") << QByteArray("output=opengl\n[sdl]\n") << initial;
    // An unknown header such as [glide] keeps the section before it, so output still counts in
    // [sdl]. "[ sdl]" is unknown too, so fullscreen after it stays in [render] and is ignored.
    QTest::newRow("unknown header leaves the section before it")
            << QByteArray("[sdl]\n[glide]\noutput=opengl\n[render]\n[ sdl]\nfullscreen=true\n")
            << with("Surface", "OpenGL");
    QTest::newRow("CRLF line ends")
            << QByteArray("[sdl]\r\nfullscreen=true\r\noutput=ddraw\r\n[render]\r\nscaler=tv2x\r\n")
            << with("output=Surface fullscreen=false", "output=DDraw fullscreen=true").replace("normal2x", "tv2x");
    // A byte-order-mark line before the first header does not keep the later lines from being
    // read.
    QTest::newRow("UTF-16 byte-order mark")
            << QByteArray("\xFF\xFE\n[sdl]\noutput=ddraw\n") << with("Surface", "DDraw");
}

void TestLoading::keysApplied()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, pages);

    QTemporaryDir dir;
    ScopedRegistry registry(dir.filePath("registry.ini"), registryFor(dir));
    writeFile(dir.filePath("game/game.conf"), file);

    Widget window;
    // GAME's members and its game.conf are applied; readSettings returns true.
    QVERIFY(readSettings(window, "GAME"));
    QCOMPARE(pagesSummary(window), pages);
}

// A game whose main file is missing sets none of the settings: the emulator uses its defaults.
void TestLoading::missingFileShowsDefaultsAndSetsMembers()
{
    QTemporaryDir dir;
    ScopedRegistry registry(dir.filePath("registry.ini"), registryFor(dir));
    writeFile(dir.filePath("other/other.conf"), "[sdl]\noutput=opengl\nfullscreen=true\nsensitivity=5000\n");

    Widget window;
    QVERIFY(readSettings(window, "OTHER"));
    // The lower-case key finds GAME, whose main file was never written. OTHER's output, fullscreen
    // and sensitivity give way to the defaults, while the members come from GAME.
    QVERIFY(readSettings(window, "game"));
    QCOMPARE(pagesSummary(window), initialPages);
    QCOMPARE(window.dosbox_folder, QStringLiteral("/usr/bin"));
    QCOMPARE(window.game_path, dir.filePath("game"));
    QCOMPARE(window.dosbox_conf, QStringLiteral("game"));
}

// A setting the file lacks shows the emulator's default, not the value of the game loaded before.
void TestLoading::settingMissingFromFileShowsDefault()
{
    QTemporaryDir dir;
    ScopedRegistry registry(dir.filePath("registry.ini"), registryFor(dir));
    writeFile(dir.filePath("game/game.conf"), "[sdl]\noutput=opengl\nsensitivity=40\n");
    writeFile(dir.filePath("other/other.conf"), "[sdl]\nfullscreen=true\n");

    Widget window;
    QVERIFY(readSettings(window, "GAME"));
    QVERIFY(readSettings(window, "OTHER"));
    // Output and sensitivity from GAME do not carry over; only OTHER's fullscreen shows.
    QCOMPARE(pagesSummary(window), QString(initialPages).replace("fullscreen=false", "fullscreen=true"));
}

void TestLoading::loadStopsAtMissingValue_data()
{
    QTest::addColumn<QString>("gameKey");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("conf");
    QTest::addColumn<int>("warnings");

    // "-" stands for the earlier game's value, which must survive in the members.
    QTest::newRow("no DOSBOXFOLDER") << "NOFOLDER" << "nie ma" << "-" << "-" << 1;
    QTest::newRow("PATH stored as NIE MA") << "NOPATH" << "/opt/nopath" << "NIE MA" << "-" << 0;
    // "@" stands for the temporary directory, so game_path becomes <dir>/noconf; dosbox_conf
    // becomes "nie ma", with no warning.
    QTest::newRow("no DOSBOXCONF") << "NOCONF" << "/opt/noconf" << "@/noconf" << "nie ma" << 0;
    QTest::newRow("game key not in the registry") << "UNKNOWN" << "nie ma" << "-" << "-" << 1;
}

void TestLoading::loadStopsAtMissingValue()
{
    QFETCH(QString, gameKey);
    QFETCH(QString, folder);
    QFETCH(QString, path);
    QFETCH(QString, conf);
    QFETCH(int, warnings);

    QTemporaryDir dir;
    ScopedRegistry registry(dir.filePath("registry.ini"), registryFor(dir));
    writeFile(dir.filePath("game/game.conf"), "[sdl]\noutput=opengl\n");
    Widget window;
    QVERIFY(readSettings(window, "GAME"));

    DialogAnswerer answerer;
    // Every row is a failed load, whether or not a warning appears.
    QVERIFY(!readSettings(window, gameKey));
    QCOMPARE(answerer.seen.size(), warnings);
    if (warnings) {
        QCOMPARE(answerer.seen.first().title, QStringLiteral("Error"));
        QCOMPARE(answerer.seen.first().text, QStringLiteral("It's not a DOSBox game."));
    }
    const auto expected = [&](const QString &value, const QString &earlier) {
        // Replaces "@" on a copy, since replace changes its string in place.
        return value == "-" ? earlier : QString(value).replace("@", dir.path());
    };
    QCOMPARE(window.dosbox_folder, expected(folder, "/usr/bin"));
    QCOMPARE(window.game_path, expected(path, dir.filePath("game")));
    QCOMPARE(window.dosbox_conf, expected(conf, "game"));
    // The pages show the emulator's defaults, not the earlier game's settings.
    QCOMPARE(pagesSummary(window), initialPages);
}

void TestLoading::emptyKeyOrUnknownTabReadsNothing()
{
    QTemporaryDir dir;
    ScopedRegistry registry(dir.filePath("registry.ini"), registryFor(dir));
    DialogAnswerer answerer;
    Widget window;
    // A null key returns false without raising any dialog.
    QVERIFY(!readSettings(window, QString()));

    // Adds a tab that has no game behind it.
    window.game_selector->addTab(new QWidget, QStringLiteral("Not mapped"));
    bool result = true;
    // invokeMethod with DirectConnection runs select_game at once and stores its bool in result;
    // result starts as true, so false proves the call set it.
    QVERIFY(QMetaObject::invokeMethod(&window, "select_game", Qt::DirectConnection, Q_RETURN_ARG(bool, result),
                                      Q_ARG(int, 0)));
    QVERIFY(!result);
    QVERIFY(QMetaObject::invokeMethod(&window, "select_game", Qt::DirectConnection, Q_RETURN_ARG(bool, result),
                                      Q_ARG(int, 7)));
    QVERIFY(!result);
    // Neither index may load anything: game_path stays null and no dialog appears.
    QVERIFY(window.game_path.isNull());
    QVERIFY(answerer.seen.isEmpty());
}

QTEST_MAIN(TestLoading)
#include "test_loading.moc"

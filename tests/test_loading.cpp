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
    const auto checked = [](const QCheckBox *box) { return box->isChecked() ? "true" : "false"; };
    return QStringLiteral("output=%1 fullscreen=%2 aspect=%3 scaler=%4 windowresolution=%5 fulldouble=%6 sensitivity=%7/%8")
            .arg(window.basic_page->output_combo->currentText(), checked(window.basic_page->fullscreen_check),
                 checked(window.advanced_page->aspect_check), window.advanced_page->scaler_combo->currentText(),
                 window.advanced_page->resolution_combo->currentText(), checked(window.advanced_page->fulldouble_check))
            .arg(window.advanced_page->sensitivity_slider->value())
            .arg(window.advanced_page->sensitivity_spin->value());
}

const QString initialPages = QStringLiteral(
        "output=Surface fullscreen=false aspect=false scaler=normal2x windowresolution=original fulldouble=false "
        "sensitivity=100/100");

bool readSettings(Widget &window, const QString &gameKey)
{
    bool result = false;
    const bool invoked = QMetaObject::invokeMethod(&window, "read_settings", Qt::DirectConnection,
                                                   Q_RETURN_ARG(bool, result), Q_ARG(QString, gameKey));
    return invoked && result;
}

} // namespace

class TestLoading : public QObject
{
    Q_OBJECT

private slots:
    void keysApplied_data();
    void keysApplied();
    void missingFileKeepsPagesAndSetsMembers();
    void settingMissingFromFileKeepsEarlierGamesValue();
    void loadStopsAtMissingValue_data();
    void loadStopsAtMissingValue();
    void emptyKeyOrUnknownTabReadsNothing();

private:
    QByteArray registryFor(const QTemporaryDir &dir) const;
};

QByteArray TestLoading::registryFor(const QTemporaryDir &dir) const
{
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
    auto with = [&](const QString &from, const QString &to) { return QString(initial).replace(from, to); };

    QTest::newRow("empty file") << QByteArray() << initial;
    QTest::newRow("all seven")
            << QByteArray("[sdl]\nfullscreen=true\nfulldouble=TRUE\noutput=opengl\nwindowresolution=1280X1024\n"
                          "sensitivity=250\n[render]\naspect=True\nscaler=HQ3X\n")
            << QStringLiteral("output=OpenGL fullscreen=true aspect=true scaler=hq3x windowresolution=1280x1024 "
                              "fulldouble=true sensitivity=250/250");
    QTest::newRow("last occurrence wins: false") << QByteArray("fullscreen=true\nfullscreen=false\n") << initial;
    QTest::newRow("last occurrence wins: true")
            << QByteArray("fullscreen=false\nfullscreen=true\n") << with("fullscreen=false", "fullscreen=true");
    QTest::newRow("check box yes") << QByteArray("fullscreen=true\nfullscreen=yes\n") << initial;
    QTest::newRow("check box 1") << QByteArray("aspect=1\n") << initial;
    QTest::newRow("check box on") << QByteArray("aspect=on\n") << initial;
    QTest::newRow("check box empty") << QByteArray("aspect=true\naspect=\n") << initial;
    QTest::newRow("check box blank before true") << QByteArray("aspect= true\n") << initial;
    QTest::newRow("check box comment after true") << QByteArray("aspect=true # on\n") << initial;
    QTest::newRow("combo in other case") << QByteArray("output=surface\noutput=ddraw\n") << with("Surface", "DDraw");
    QTest::newRow("combo value matching nothing")
            << QByteArray("output=opengl\noutput=vulkan\n") << with("output=Surface", "output=");
    QTest::newRow("combo value with comment") << QByteArray("scaler=hq2x # best\n") << with("normal2x", "");
    QTest::newRow("sensitivity 0") << QByteArray("sensitivity=0\n") << with("100/100", "1/1");
    QTest::newRow("sensitivity 5000") << QByteArray("sensitivity=5000\n") << with("100/100", "1000/1000");
    QTest::newRow("sensitivity abc") << QByteArray("sensitivity=abc\n") << with("100/100", "1/1");
    QTest::newRow("sensitivity empty") << QByteArray("sensitivity=\n") << with("100/100", "1/1");
    QTest::newRow("sensitivity 250") << QByteArray("sensitivity=250\n") << with("100/100", "250/250");
    QTest::newRow("key after a blank") << QByteArray(" output=OpenGL\n") << initial;
    QTest::newRow("key after a tab") << QByteArray("\toutput=OpenGL\n") << initial;
    QTest::newRow("key in other case") << QByteArray("Output=OpenGL\nFULLSCREEN=true\n") << initial;
    QTest::newRow("blanks around equals sign") << QByteArray("output = OpenGL\n") << initial;
    QTest::newRow("commented out") << QByteArray("#output=OpenGL\n") << initial;
    QTest::newRow("key in a foreign section") << QByteArray("[render]\noutput=opengl\n") << with("Surface", "OpenGL");
    QTest::newRow("CRLF line ends")
            << QByteArray("[sdl]\r\nfullscreen=true\r\noutput=ddraw\r\n[render]\r\nscaler=tv2x\r\n")
            << with("output=Surface fullscreen=false", "output=DDraw fullscreen=true").replace("normal2x", "tv2x");
    QTest::newRow("UTF-16 byte-order mark") << QByteArray("\xFF\xFE\noutput=ddraw\n") << with("Surface", "DDraw");
}

void TestLoading::keysApplied()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, pages);

    QTemporaryDir dir;
    ScopedRegistry registry(dir.filePath("registry.ini"), registryFor(dir));
    writeFile(dir.filePath("game/game.conf"), file);

    Widget window;
    QVERIFY(readSettings(window, "GAME"));
    QCOMPARE(pagesSummary(window), pages);
}

void TestLoading::missingFileKeepsPagesAndSetsMembers()
{
    QTemporaryDir dir;
    ScopedRegistry registry(dir.filePath("registry.ini"), registryFor(dir));

    Widget window;
    QVERIFY(readSettings(window, "game"));
    QCOMPARE(pagesSummary(window), initialPages);
    QCOMPARE(window.dosbox_folder, QStringLiteral("/usr/bin"));
    QCOMPARE(window.game_path, dir.filePath("game"));
    QCOMPARE(window.dosbox_conf, QStringLiteral("game"));
}

void TestLoading::settingMissingFromFileKeepsEarlierGamesValue()
{
    QTemporaryDir dir;
    ScopedRegistry registry(dir.filePath("registry.ini"), registryFor(dir));
    writeFile(dir.filePath("game/game.conf"), "output=opengl\nsensitivity=40\n");
    writeFile(dir.filePath("other/other.conf"), "[sdl]\nfullscreen=true\n");

    Widget window;
    QVERIFY(readSettings(window, "GAME"));
    QVERIFY(readSettings(window, "OTHER"));
    QCOMPARE(pagesSummary(window),
             QString(initialPages)
                     .replace("Surface", "OpenGL")
                     .replace("fullscreen=false", "fullscreen=true")
                     .replace("100/100", "40/40"));
}

void TestLoading::loadStopsAtMissingValue_data()
{
    QTest::addColumn<QString>("gameKey");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("conf");
    QTest::addColumn<int>("warnings");

    // "-" stands for the earlier game's value, which must survive.
    QTest::newRow("no DOSBOXFOLDER") << "NOFOLDER" << "nie ma" << "-" << "-" << 1;
    QTest::newRow("PATH stored as NIE MA") << "NOPATH" << "/opt/nopath" << "NIE MA" << "-" << 0;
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
    writeFile(dir.filePath("game/game.conf"), "output=opengl\n");
    Widget window;
    QVERIFY(readSettings(window, "GAME"));

    DialogAnswerer answerer;
    QVERIFY(!readSettings(window, gameKey));
    QCOMPARE(answerer.seen.size(), warnings);
    if (warnings) {
        QCOMPARE(answerer.seen.first().title, QStringLiteral("Error"));
        QCOMPARE(answerer.seen.first().text, QStringLiteral("It's not a DOSBox game."));
    }
    const auto expected = [&](const QString &value, const QString &earlier) {
        return value == "-" ? earlier : QString(value).replace("@", dir.path());
    };
    QCOMPARE(window.dosbox_folder, expected(folder, "/usr/bin"));
    QCOMPARE(window.game_path, expected(path, dir.filePath("game")));
    QCOMPARE(window.dosbox_conf, expected(conf, "game"));
    QCOMPARE(pagesSummary(window), QString(initialPages).replace("Surface", "OpenGL"));
}

void TestLoading::emptyKeyOrUnknownTabReadsNothing()
{
    QTemporaryDir dir;
    ScopedRegistry registry(dir.filePath("registry.ini"), registryFor(dir));
    DialogAnswerer answerer;
    Widget window;
    QVERIFY(!readSettings(window, QString()));

    window.game_selector->addTab(new QWidget, QStringLiteral("Not mapped"));
    bool result = true;
    QVERIFY(QMetaObject::invokeMethod(&window, "select_game", Qt::DirectConnection, Q_RETURN_ARG(bool, result),
                                      Q_ARG(int, 0)));
    QVERIFY(!result);
    QVERIFY(QMetaObject::invokeMethod(&window, "select_game", Qt::DirectConnection, Q_RETURN_ARG(bool, result),
                                      Q_ARG(int, 7)));
    QVERIFY(!result);
    QVERIFY(window.game_path.isNull());
    QVERIFY(answerer.seen.isEmpty());
}

QTEST_MAIN(TestLoading)
#include "test_loading.moc"

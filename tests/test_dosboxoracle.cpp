#include "testsupport.h"
#include "widget.h"
#include "widgetadvancedsettings.h"
#include "widgetbasicsettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

// DOSBox 0.74 is the judge of what a configuration file means. For each small file the emulator
// dumps the settings it uses (config -writeconf) before and after saves made through the window,
// and the pages must agree with it: after loading they show what it uses, after a save it uses
// what they show, and nothing else it reads changes.

namespace {

// What the emulator dumps: "section/name" -> value for every setting, and "autoexec" -> the lines
// of [autoexec].
using Dump = QMap<QString, QString>;

Dump parseDump(const QByteArray &bytes)
{
    Dump dump;
    QString section;
    for (const QByteArray &line : bytes.split('\n')) {
        const QString text = QString::fromLatin1(line);
        if (text.startsWith(u'[')) {
            section = text.mid(1, text.indexOf(u']') - 1);
        } else if (section == QLatin1String("autoexec")) {
            if (!text.isEmpty())
                dump[section] += text + u'\n';
        } else if (!text.isEmpty() && !text.startsWith(u'#')) {
            const qsizetype equals = text.indexOf(u'=');
            dump[section + u'/' + text.left(equals)] = text.mid(equals + 1);
        }
    }
    return dump;
}

// The seven settings as the dump names them.
const QString output = QStringLiteral("sdl/output");
const QString fullscreen = QStringLiteral("sdl/fullscreen");
const QString fulldouble = QStringLiteral("sdl/fulldouble");
const QString windowresolution = QStringLiteral("sdl/windowresolution");
const QString sensitivity = QStringLiteral("sdl/sensitivity");
const QString aspect = QStringLiteral("render/aspect");
const QString scaler = QStringLiteral("render/scaler");
const QStringList settings = {output, fullscreen, fulldouble, windowresolution, sensitivity, aspect, scaler};

// The emulator keeps the window size as written but reads it in any letter case (on a screen,
// "1024X768" gives the same window as "1024x768"), so a dump is compared with it in lower case.
Dump meaning(Dump dump)
{
    dump[windowresolution] = dump.value(windowresolution).toLower();
    return dump;
}

QComboBox *listOf(const Widget &window, const QString &setting)
{
    if (setting == output)
        return window.basic_page->output_combo;
    if (setting == scaler)
        return window.advanced_page->scaler_combo;
    return window.advanced_page->resolution_combo;
}

QCheckBox *boxOf(const Widget &window, const QString &setting)
{
    if (setting == fullscreen)
        return window.basic_page->fullscreen_check;
    if (setting == fulldouble)
        return window.advanced_page->fulldouble_check;
    return window.advanced_page->aspect_check;
}

bool isList(const QString &setting)
{
    return setting == output || setting == scaler || setting == windowresolution;
}

// What the pages show, in the emulator's terms; a list with no current item shows "(no item)".
Dump pages(const Widget &window)
{
    Dump shown;
    for (const QString &setting : settings) {
        if (isList(setting)) {
            const QComboBox *list = listOf(window, setting);
            shown[setting] = list->currentIndex() < 0 ? QStringLiteral("(no item)") : list->currentText();
        } else if (setting == sensitivity) {
            shown[setting] = QString::number(window.advanced_page->sensitivity_slider->value());
        } else {
            shown[setting] = boxOf(window, setting)->isChecked() ? QStringLiteral("true") : QStringLiteral("false");
        }
    }
    // The emulator takes the output in lower case.
    shown[output] = shown[output].toLower();
    return meaning(shown);
}

// What the pages should show for what the emulator uses: the seven settings of `dump`, the
// sensitivity within the slider's range, and no item for the lists named in `noItem`.
Dump expectedPages(const Dump &dump, const QStringList &noItem)
{
    Dump expected;
    for (const QString &setting : settings)
        expected[setting] = dump.value(setting);
    expected[sensitivity] = QString::number(std::clamp(dump.value(sensitivity).toInt(), 1, 1000));
    for (const QString &setting : noItem)
        expected[setting] = QStringLiteral("(no item)");
    return meaning(expected);
}

// Gives every setting a value other than the one the pages show now (`shown`, as pages() gives
// it). A list that shows no item is given an item the emulator does not use for these files.
void pickOtherValues(Widget &window, const Dump &shown)
{
    const auto pick = [&](const QString &setting, const QString &item, const QString &otherwise) {
        const bool inUse = shown.value(setting).compare(item, Qt::CaseInsensitive) == 0;
        listOf(window, setting)->setCurrentText(inUse ? otherwise : item);
    };
    pick(output, QStringLiteral("OpenGL"), QStringLiteral("Overlay"));
    pick(scaler, QStringLiteral("hq3x"), QStringLiteral("tv3x"));
    pick(windowresolution, QStringLiteral("1280x1024"), QStringLiteral("640x480"));
    for (const QString &setting : {fullscreen, fulldouble, aspect})
        boxOf(window, setting)->setChecked(shown.value(setting) != QLatin1String("true"));
    window.advanced_page->sensitivity_slider->setValue(shown.value(sensitivity) == QLatin1String("321") ? 123 : 321);
}

Dump withoutSettings(Dump dump)
{
    for (const QString &setting : settings)
        dump.remove(setting);
    return dump;
}

} // namespace

class TestDosboxOracle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loadAndSave_data();
    void loadAndSave();
    void packTabShowsAndSavesItsOwnGame();

private:
    // Runs the emulator on each file at once, each in a folder of its own under `folder`, and
    // gives what it dumps for each. Fails the test when one does not finish in time.
    QList<Dump> dumps(const QString &folder, const QList<QByteArray> &files);

    QString m_emulator;
};

void TestDosboxOracle::initTestCase()
{
#ifdef Q_OS_WIN
    QSKIP("the judge is Debian's dosbox 0.74, a Linux program");
#endif
    m_emulator = QStandardPaths::findExecutable(QStringLiteral("dosbox"));
    if (m_emulator.isEmpty())
        QSKIP("DOSBox 0.74 is not installed (scripts/install-deps installs Debian's dosbox)");

    QTemporaryDir dir;
    const QList<Dump> empty = dumps(dir.path(), {QByteArray()});
    QVERIFY(!QTest::currentTestFailed());
    const QByteArray dumped = readFile(QDir(dir.path()).filePath(QStringLiteral("0/dump.txt")));
    if (!dumped.startsWith("# This is the configuration file for DOSBox 0.74"))
        QSKIP(qPrintable(QStringLiteral("%1 is not DOSBox 0.74, whose reading these tests know").arg(m_emulator)));
    QCOMPARE(empty.at(0).value(output), QStringLiteral("surface"));
}

QList<Dump> TestDosboxOracle::dumps(const QString &folder, const QList<QByteArray> &files)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SDL_VIDEODRIVER"), QStringLiteral("dummy"));
    environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));

    std::vector<std::unique_ptr<QProcess>> runs;
    QStringList runFolders;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString runFolder = QDir(folder).filePath(QString::number(i));
        writeFile(QDir(runFolder).filePath(QStringLiteral("game.conf")), files.at(i));
        runFolders << runFolder;
        // The emulator keeps its own files in the home folder.
        environment.insert(QStringLiteral("HOME"), runFolder);
        auto run = std::make_unique<QProcess>();
        run->setProcessEnvironment(environment);
        run->setWorkingDirectory(runFolder);
        run->setProcessChannelMode(QProcess::MergedChannels);
        run->start(m_emulator, {QStringLiteral("-conf"), QStringLiteral("game.conf"), QStringLiteral("-noautoexec"),
                                QStringLiteral("-c"), QStringLiteral("config -writeconf dump.txt"),
                                QStringLiteral("-c"), QStringLiteral("exit")});
        runs.push_back(std::move(run));
    }

    QList<Dump> result;
    const QDeadlineTimer deadline(60000);
    for (size_t i = 0; i < runs.size(); ++i) {
        QProcess &run = *runs[i];
        if (!run.waitForFinished(int(std::max<qint64>(deadline.remainingTime(), 1)))) {
            run.kill();
            run.waitForFinished(5000);
            QTest::qFail(qPrintable(QStringLiteral("the emulator did not finish in time: ") + run.readAll()),
                         __FILE__, __LINE__);
            return {};
        }
        const QByteArray dumped = readFile(QDir(runFolders.at(i)).filePath(QStringLiteral("dump.txt")));
        if (run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0 || dumped.isEmpty()) {
            QTest::qFail(qPrintable(QStringLiteral("the emulator dumped nothing: ") + run.readAll()), __FILE__,
                         __LINE__);
            return {};
        }
        result << parseDump(dumped);
    }
    return result;
}

void TestDosboxOracle::loadAndSave_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("noItem"); // lists that show no item after loading

    QTest::newRow("blanks around =")
            << QByteArray("[sdl]\noutput = opengl\nfullscreen =true\nsensitivity= 250\n[render]\nscaler = hq2x\n"
                          "aspect =true\n") << QStringList();
    QTest::newRow("tabs")
            << QByteArray("[sdl]\noutput\t=\topengl\nfulldouble\t= true\n[render]\n\tscaler\t=\ttv2x\n") << QStringList();
    QTest::newRow("leading blanks")
            << QByteArray("[sdl]\n output=overlay\n  fullscreen=true\n [render]\n scaler=hq3x\n") << QStringList();
    QTest::newRow("names in other letter case")
            << QByteArray("[SDL]\nOutPut=opengl\nFullScreen=true\nWINDOWRESOLUTION=1024x768\n[Render]\nScaler=tv2x\n"
                          "ASPECT=true\n") << QStringList();
    // The emulator takes the scaler's name in lower case only, and uses its default for "HQ2X".
    QTest::newRow("values in other letter case")
            << QByteArray("[sdl]\noutput=OpenGL\nfullscreen=TRUE\nfulldouble=Off\nwindowresolution=1024X768\n"
                          "[render]\nscaler=HQ2X\n") << QStringList{scaler};
    QTest::newRow("# and % comments")
            << QByteArray("[sdl]\n# output=opengl\n%fullscreen=true\noutput=overlay\n  # sensitivity=5\n[render]\n"
                          "% scaler=hq2x\n#[sdl]\naspect=true\n") << QStringList();
    QTest::newRow("headers with trailing text")
            << QByteArray("[sdl] # video\noutput=opengl\n[render] scaling\nscaler=hq2x\n") << QStringList();
    QTest::newRow("keys in foreign sections")
            << QByteArray("[sdl]\naspect=true\nscaler=hq2x\n[render]\noutput=opengl\nfullscreen=true\n[cpu]\n"
                          "sensitivity=5\n[autoexec]\nwindowresolution=1024x768\n") << QStringList();
    QTest::newRow("a key in two [sdl] sections")
            << QByteArray("[sdl]\noutput=opengl\nfullscreen=true\n[render]\nscaler=hq2x\n[sdl]\noutput=overlay\n"
                          "sensitivity=40\n") << QStringList();
    QTest::newRow("unknown section headers between")
            << QByteArray("[sdl]\n[glide]\noutput=opengl\n[render]\n[ne2000]\nscaler=hq2x\n[ sdl]\nfullscreen=true\n")
            << QStringList();
    QTest::newRow("values with trailing blanks")
            << QByteArray("[sdl]\noutput=opengl  \nfullscreen=true \t\nsensitivity=250  \n[render]\nscaler=hq2x  \n")
            << QStringList();
    QTest::newRow("values outside the lists")
            << QByteArray("[sdl]\nwindowresolution=1920x1059\noutput=openglhq\n[render]\nscaler=normal3x forced\n")
            << QStringList{output, scaler, windowresolution};
    QTest::newRow("values the emulator rejects")
            << QByteArray("[sdl]\noutput=opengl # sharp\nfullscreen=yes\nsensitivity=12abc\n[render]\n"
                          "scaler=hq2x # best\n") << QStringList{output, scaler};
    QTest::newRow("flags as the emulator reads them")
            << QByteArray("[sdl]\nfullscreen=on\nfulldouble=disabled\n[render]\naspect=\n") << QStringList();
    QTest::newRow("CR LF")
            << QByteArray("[sdl]\r\noutput=opengl\r\nfullscreen=1\r\n[render]\r\nscaler=hq2x\r\n[autoexec]\r\n"
                          "echo hello\r\n") << QStringList();
    QTest::newRow("lines before any header")
            << QByteArray("output=opengl\nfullscreen=true\n[sdl\nfulldouble=true\n[sdl]\nsensitivity=40\n")
            << QStringList();
    QTest::newRow("[ without ]") << QByteArray("[render]\n[sdl\noutput=opengl\naspect=true\n") << QStringList();
    QTest::newRow("no [render] header")
            << QByteArray("[sdl]\noutput=opengl\n[autoexec]\necho hello\n") << QStringList();
    QTest::newRow("empty file") << QByteArray() << QStringList();
    // The emulator uses the number the value begins with, also outside the slider's 1 to 1000.
    for (const char *value : {"5000", "0", "-20", "abc", "250", "100 # comment"}) {
        QTest::addRow("sensitivity=%s", value)
                << QByteArray("[sdl]\nsensitivity=") + value + "\n[render]\n" << QStringList();
    }
}

void TestDosboxOracle::loadAndSave()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, noItem);

    QTemporaryDir dir;
    const QString game = QDir(dir.path()).filePath(QStringLiteral("game/game.conf"));
    ScopedRegistry registry(dir.filePath(QStringLiteral("registry.ini")),
                            QStringLiteral("[GAME]\nGAMENAME=Game\nPATH=%1\nDOSBOXFOLDER=%2\nDOSBOXCONF=game\n")
                                    .arg(QFileInfo(game).path(), dir.path())
                                    .toUtf8());
    writeFile(game, file);

    DialogAnswerer answerer;
    Widget window;
    QVERIFY(window.read_registry(QStringLiteral("GAME"), false));
    const Dump loaded = pages(window);

    window.save_button->click();
    const QByteArray unchanged = readFile(game);
    window.save_button->click();
    QCOMPARE(readFile(game), unchanged);

    pickOtherValues(window, loaded);
    const Dump picked = pages(window);
    window.save_button->click();
    const QByteArray changed = readFile(game);
    window.save_button->click();
    QCOMPARE(readFile(game), changed);
    QCOMPARE(answerer.seen.size(), 0);

    const QList<Dump> used = dumps(dir.filePath(QStringLiteral("emulator")), {file, unchanged, changed});
    QVERIFY(!QTest::currentTestFailed());
    const Dump &before = used.at(0);

    // After loading, the pages show what the emulator uses.
    QCOMPARE(loaded, expectedPages(before, noItem));
    // A save that changes nothing changes nothing the emulator uses.
    QCOMPARE(meaning(used.at(1)), meaning(before));
    // After saving other values, the emulator uses them, and everything else as before.
    QCOMPARE(expectedPages(used.at(2), {}), picked);
    QCOMPARE(withoutSettings(used.at(2)), withoutSettings(before));
}

// The second game of a pack sets none of the seven settings; the first sets five. Switching to the
// second tab shows what the emulator uses for it, and saving there changes nothing it uses and
// leaves the first game's file alone.
void TestDosboxOracle::packTabShowsAndSavesItsOwnGame()
{
    QTemporaryDir dir;
    const QString alphaFile = dir.filePath(QStringLiteral("alpha/alpha.conf"));
    const QString betaFile = dir.filePath(QStringLiteral("beta/beta.conf"));
    const QByteArray alpha = "[sdl]\noutput=opengl\nfullscreen=true\nsensitivity=250\n[render]\nscaler=hq3x\naspect=true\n";
    const QByteArray beta = "[sdl]\nautolock=false\n[autoexec]\necho beta\n";
    writeFile(alphaFile, alpha);
    writeFile(betaFile, beta);
    QByteArray ini = "[ROSTIKPACKAB]\nCOMPONENTSCOUNT=2\nGAME_1=ALPHA\nGAME_2=BETA\n";
    for (const QString &file : {alphaFile, betaFile}) {
        const QFileInfo info(file);
        ini += QStringLiteral("[%1]\nGAMENAME=%1\nPATH=%2\nDOSBOXFOLDER=%3\nDOSBOXCONF=%4\n")
                       .arg(info.baseName().toUpper(), info.path(), dir.path(), info.baseName())
                       .toUtf8();
    }
    ScopedRegistry registry(dir.filePath(QStringLiteral("registry.ini")), ini);

    DialogAnswerer answerer;
    Widget window;
    QVERIFY(window.read_registry(QStringLiteral("ROSTIKPACKAB"), false));
    window.game_selector->setCurrentIndex(1);
    const Dump shown = pages(window);
    window.save_button->click();
    QCOMPARE(answerer.seen.size(), 0);

    QCOMPARE(readFile(alphaFile), alpha);
    const QList<Dump> used = dumps(dir.filePath(QStringLiteral("emulator")), {beta, readFile(betaFile)});
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(shown, expectedPages(used.at(0), {}));
    QCOMPARE(meaning(used.at(1)), meaning(used.at(0)));
}

QTEST_MAIN(TestDosboxOracle)
#include "test_dosboxoracle.moc"

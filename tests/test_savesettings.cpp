#include "platform.h"
#include "testsupport.h"
#include "widget.h"
#include "widgetadvancedsettings.h"
#include "widgetbasicsettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// What a save writes for the values setPages() gives the pages.
const QByteArray sdlKeys =
        "output=OpenGL\nfullscreen=true\nwindowresolution=1024x768\nfulldouble=true\nsensitivity=250\n";
// The scaler list shows no item, so nothing is written for it.
const QByteArray renderKeys = "aspect=true\n";
const QByteArray allKeysAppended = "\n[sdl]\n" + sdlKeys + "\n[render]\n" + renderKeys;

// Every value differs from the window's initial one; the scaler list is left with no current item,
// as when the file's scaler is none of its items.
void setPages(Widget &widget)
{
    widget.basic_page->output_combo->setCurrentText(QStringLiteral("OpenGL"));
    widget.basic_page->fullscreen_check->setChecked(true);
    widget.advanced_page->aspect_check->setChecked(true);
    widget.advanced_page->scaler_combo->setCurrentIndex(-1);
    widget.advanced_page->resolution_combo->setCurrentText(QStringLiteral("1024x768"));
    widget.advanced_page->fulldouble_check->setChecked(true);
    widget.advanced_page->sensitivity_slider->setValue(250);
}

// A game whose configuration files live in `folder` with the base name "game".
struct Game {
    explicit Game(const QString &folder)
        : folder(folder)
    {
        QDir().mkpath(folder);
        widget.game_path = folder;
        widget.dosbox_conf = QStringLiteral("game");
        setPages(widget);
    }

    QString file(const QString &ending) const
    {
        return Platform::joinPath(folder, QStringLiteral("game") + ending);
    }

    // Presses "Save Settings" and returns the warnings it showed.
    QList<DialogAnswerer::Seen> save()
    {
        DialogAnswerer answerer;
        widget.save_button->click();
        return answerer.seen;
    }

    QString folder;
    Widget widget;
};

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestSaveSettings : public QObject
{
    Q_OBJECT

private slots:
    void savesPagesIntoTheFile();
    void savesEveryFileOfTheGame();
    void skipsMissingFiles();
    void reportsFileThatCannotBeSaved_data();
    void reportsFileThatCannotBeSaved();
    void keepsPermissions();
    void followsSymbolicLink();
    void savesInFolderThatTakesNoNewFile();
    void sensitivityLinesKeptUntilChanged_data();
    void sensitivityLinesKeptUntilChanged();

private:
    QTemporaryDir m_dir;
};

void TestSaveSettings::savesPagesIntoTheFile()
{
    // CRLF line ends, some with more than one CR (all of them go, so that a second save changes no
    // byte), no line end after the last line, keys with other values, a key in other
    // letter case with blanks around "=", a trailing comment, a key in a foreign section, a scaler
    // line that stays because the list shows no item, and DOS code-page bytes in [autoexec].
    Game game(m_dir.filePath(QStringLiteral("fixture")));
    QVERIFY(QFile::copy(QStringLiteral(VELMORA_TEST_DATA "/save/game.conf"), game.file(".conf")));
    const QByteArray expected = readFile(QStringLiteral(VELMORA_TEST_DATA "/save/game.saved.conf"));
    QVERIFY(!expected.isEmpty());

    QCOMPARE(game.save().size(), 0);
    QCOMPARE(readFile(game.file(".conf")), expected);

    QCOMPARE(game.save().size(), 0);
    QCOMPARE(readFile(game.file(".conf")), expected);
}

void TestSaveSettings::savesEveryFileOfTheGame()
{
    Game game(m_dir.filePath(QStringLiteral("every")));
    writeFile(game.file(".conf"), "[sdl]\noutput=surface\n[render]\nscaler=normal2x\n");
    // The keys found in the main file are still added to the addon and setup files.
    writeFile(game.file("_addon.conf"), "[autoexec]\nmount c .\n");
    writeFile(game.file("_setup.conf"), QByteArray());
    const QByteArray playFile = "[sdl]\noutput=surface\n[ipx]\nipx=true\n";
    for (const char *ending : {"_single.conf", "_client.conf", "_server.conf"})
        writeFile(game.file(ending), playFile);

    QCOMPARE(game.save().size(), 0);

    QCOMPARE(readFile(game.file(".conf")),
             "[sdl]\nfullscreen=true\nwindowresolution=1024x768\nfulldouble=true\nsensitivity=250\noutput=OpenGL\n"
             "[render]\naspect=true\nscaler=normal2x\n");
    QCOMPARE(readFile(game.file("_addon.conf")), "[autoexec]\nmount c .\n" + allKeysAppended);
    QCOMPARE(readFile(game.file("_setup.conf")), allKeysAppended);
    for (const char *ending : {"_single.conf", "_client.conf", "_server.conf"})
        QCOMPARE(readFile(game.file(ending)), playFile);
}

void TestSaveSettings::skipsMissingFiles()
{
    Game game(m_dir.filePath(QStringLiteral("addon-only")));
    writeFile(game.file("_addon.conf"), "[sdl]\n[render]\n");

    QCOMPARE(game.save().size(), 0);

    QCOMPARE(readFile(game.file("_addon.conf")), "[sdl]\n" + sdlKeys + "[render]\n" + renderKeys);
    QCOMPARE(entries(game.folder), QStringList{"game_addon.conf"});
}

void TestSaveSettings::reportsFileThatCannotBeSaved_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message"); // a pattern of the whole text; %1: the file
    const QString cannotSave = QStringLiteral("Cannot save the settings to %1: ");
    QTest::newRow("read-only file") << "read-only" << cannotSave + QStringLiteral(".+\\.");
    QTest::newRow("folder in place of the file") << "folder" << QStringLiteral("Cannot read %1: Not a regular file\\.");
    QTest::newRow("disk full during the save") << "full" << cannotSave + QStringLiteral("No space left on device\\.");
}

// The main file fails; its old content stays whole, the user is told which file and why, and the
// addon file is saved all the same.
void TestSaveSettings::reportsFileThatCannotBeSaved()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    const QString folder = m_dir.filePath(QStringLiteral("fails-") + kind);

    std::unique_ptr<ScopedTmpfs> disk;
    if (kind == QLatin1String("full")) {
        disk = std::make_unique<ScopedTmpfs>(folder, "size=64k,mode=0700");
        if (!disk->ok())
            QSKIP(qPrintable(disk->error()));
    }
    Game game(folder);
    const QString main = game.file(".conf");
    QByteArray old = "[sdl]\noutput=surface\n";
    if (kind == QLatin1String("full")) {
        for (int i = 0; i < 1000; ++i)
            old += "echo line " + QByteArray::number(i) + " of a long [autoexec] section\n";
    }
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(main));
    else
        writeFile(main, old);
    writeFile(game.file("_addon.conf"), "[sdl]\n[render]\n");

    std::unique_ptr<Unwritable> readOnly;
    if (kind == QLatin1String("read-only")) {
        readOnly = std::make_unique<Unwritable>(main);
        if (!readOnly->ok())
            QSKIP(qPrintable(readOnly->error()));
    }
    if (kind == QLatin1String("full")) {
        // Leave room for the small addon file but not for the main one.
        const qint64 filler = freeBytes(folder) - 8192;
        QVERIFY(filler > 0);
        writeFile(Platform::joinPath(folder, QStringLiteral("filler")), QByteArray(filler, 'x'));
        QVERIFY(freeBytes(folder) < old.size());
    }

    const QList<DialogAnswerer::Seen> warnings = game.save();

    QCOMPARE(warnings.size(), 1);
    QCOMPARE(warnings.at(0).title, QStringLiteral("Velmora Error"));
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(
            message.arg(QRegularExpression::escape(QDir::toNativeSeparators(main)))));
    QVERIFY2(pattern.match(warnings.at(0).text).hasMatch() && !warnings.at(0).text.contains(QLatin1String("Unknown error")),
             qPrintable(warnings.at(0).text));
    if (kind == QLatin1String("folder"))
        QVERIFY(QFileInfo(main).isDir());
    else
        QCOMPARE(readFile(main), old);
    QCOMPARE(readFile(game.file("_addon.conf")), "[sdl]\n" + sdlKeys + "[render]\n" + renderKeys);
    if (kind == QLatin1String("full"))
        QCOMPARE(entries(folder), (QStringList{"filler", "game.conf", "game_addon.conf"}));
}

void TestSaveSettings::keepsPermissions()
{
    Game game(m_dir.filePath(QStringLiteral("permissions")));
    const QString main = game.file(".conf");
    writeFile(main, "[sdl]\n[render]\n");
    QVERIFY(QFile::setPermissions(main, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const QFile::Permissions permissions = QFile::permissions(main);

    QCOMPARE(game.save().size(), 0);

    QCOMPARE(readFile(main), "[sdl]\n" + sdlKeys + "[render]\n" + renderKeys);
    QCOMPARE(QFile::permissions(main), permissions);
}

void TestSaveSettings::followsSymbolicLink()
{
#ifdef Q_OS_WIN
    QSKIP("QFile::link makes a shortcut (.lnk) on Windows, not a symbolic link");
#endif
    const QString target = m_dir.filePath(QStringLiteral("shared/common.conf"));
    writeFile(target, "[sdl]\n[render]\n");
    Game game(m_dir.filePath(QStringLiteral("link")));
    const QString main = game.file(".conf");
    QVERIFY(QFile::link(QStringLiteral("../shared/common.conf"), main));

    QCOMPARE(game.save().size(), 0);

    QVERIFY(QFileInfo(main).isSymLink());
    QCOMPARE(QFileInfo(main).symLinkTarget(), QFileInfo(target).absoluteFilePath());
    QCOMPARE(readFile(target), "[sdl]\n" + sdlKeys + "[render]\n" + renderKeys);
}

void TestSaveSettings::savesInFolderThatTakesNoNewFile()
{
    Game game(m_dir.filePath(QStringLiteral("read-only-folder")));
    const QString main = game.file(".conf");
    writeFile(main, "[sdl]\n[render]\n");
    const Unwritable readOnly(game.folder);
    if (!readOnly.ok())
        QSKIP(qPrintable(readOnly.error()));

    QCOMPARE(game.save().size(), 0);

    QCOMPARE(readFile(main), "[sdl]\n" + sdlKeys + "[render]\n" + renderKeys);
    QCOMPARE(entries(game.folder), QStringList{"game.conf"});
}

void TestSaveSettings::sensitivityLinesKeptUntilChanged_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("change"); // what the user does after loading: "", "slider", "spin box", "slider and back"
    QTest::addColumn<QByteArray>("saved"); // the sensitivity line after saving

    QTest::newRow("5000 untouched") << QByteArray("5000") << "" << QByteArray("sensitivity=5000");
    QTest::newRow("abc untouched") << QByteArray("abc") << "" << QByteArray("sensitivity=abc");
    QTest::newRow("100 with a comment untouched") << QByteArray("100 # mouse") << "" << QByteArray("sensitivity=100");
    QTest::newRow("0, spin box changed") << QByteArray("0") << "spin box" << QByteArray("sensitivity=300");
    QTest::newRow("5000, slider changed") << QByteArray("5000") << "slider" << QByteArray("sensitivity=300");
    QTest::newRow("5000, slider moved and back") << QByteArray("5000") << "slider and back" << QByteArray("sensitivity=1000");
}

// A sensitivity the slider cannot show keeps its lines, so the emulator keeps using it, until the
// user changes the slider or the spin box.
void TestSaveSettings::sensitivityLinesKeptUntilChanged()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, change);
    QFETCH(QByteArray, saved);

    QTemporaryDir dir;
    ScopedRegistry registry(dir.filePath("registry.ini"),
                            QStringLiteral("[GAME]\nPATH=%1\nDOSBOXFOLDER=%1\nDOSBOXCONF=game\n").arg(dir.path()).toUtf8());
    const QString file = dir.filePath("game.conf");
    writeFile(file, "[sdl]\nsensitivity=" + value + "\n[render]\n");
    Widget window;
    QVERIFY(readSettings(window, "GAME"));

    QSlider *slider = window.advanced_page->sensitivity_slider;
    if (change == QLatin1String("spin box"))
        window.advanced_page->sensitivity_spin->setValue(300);
    if (change == QLatin1String("slider"))
        slider->setValue(300);
    if (change == QLatin1String("slider and back")) {
        const int shown = slider->value();
        slider->setValue(shown - 1);
        slider->setValue(shown);
    }
    window.save_button->click();

    QByteArrayList lines;
    for (const QByteArray &line : readFile(file).split('\n')) {
        if (line.startsWith("sensitivity"))
            lines << line;
    }
    QCOMPARE(lines, QByteArrayList{saved});
}

QTEST_MAIN(TestSaveSettings)
#include "test_savesettings.moc"

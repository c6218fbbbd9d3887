#include "configfile.h"
#include "settingswriter.h"

#include <QTest>

namespace {

const KeyLines keyLines = {
    QStringLiteral("output=OpenGL"),   QStringLiteral("fullscreen=true"),
    QStringLiteral("aspect=true"),     QStringLiteral("scaler=hq2x"),
    QStringLiteral("windowresolution=1024x768"), QStringLiteral("fulldouble=false"),
    QStringLiteral("sensitivity=250"),
};

// The five [sdl] keys and the two [render] keys as a save inserts them, in that order.
const QByteArray sdlKeys = "output=OpenGL\nfullscreen=true\nwindowresolution=1024x768\nfulldouble=false\nsensitivity=250\n";
const QByteArray renderKeys = "aspect=true\nscaler=hq2x\n";

QByteArray save(const QByteArray &bytes)
{
    return ConfigFile::joinLines(rewriteSettings(ConfigFile::splitLines(bytes), keyLines));
}

} // namespace

class TestSettingsWriter : public QObject
{
    Q_OBJECT

private slots:
    void rewrite_data();
    void rewrite();
};

void TestSettingsWriter::rewrite_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("saved");

    // Where missing keys and headers go, for each shape a file can have.
    QTest::newRow("[sdl] and [render] behind it")
            << QByteArray("[sdl]\nfoo=1\n[render]\nframeskip=0\n")
            << "[sdl]\n" + sdlKeys + "foo=1\n[render]\n" + renderKeys + "frameskip=0\n";
    QTest::newRow("all seven keys present")
            << QByteArray("[sdl]\nfullscreen=false\noutput=surface\nwindowresolution=original\nfulldouble=true\n"
                          "sensitivity=100\n[render]\nscaler=normal2x\naspect=false\n")
            << QByteArray("[sdl]\nfullscreen=true\noutput=OpenGL\nwindowresolution=1024x768\nfulldouble=false\n"
                          "sensitivity=250\n[render]\nscaler=hq2x\naspect=true\n");
    QTest::newRow("[sdl] without [render]")
            << QByteArray("[sdl]\nfoo=1\n")
            << "[sdl]\n" + sdlKeys + "foo=1\n\n[render]\n" + renderKeys;
    QTest::newRow("[render] only before [sdl]")
            << QByteArray("[render]\nscaler=none\n[sdl]\nfoo=1\n")
            << "[render]\nscaler=hq2x\n[sdl]\n" + sdlKeys + "foo=1\n\n[render]\naspect=true\n";
    QTest::newRow("[render] without [sdl]")
            << QByteArray("[render]\nframeskip=0\n")
            << "[render]\nframeskip=0\n\n[sdl]\n" + sdlKeys + "\n[render]\n" + renderKeys;
    QTest::newRow("neither header")
            << QByteArray("[cpu]\ncore=auto\noutput=ddraw\n")
            << "[cpu]\ncore=auto\noutput=OpenGL\n\n[sdl]\nfullscreen=true\nwindowresolution=1024x768\n"
               "fulldouble=false\nsensitivity=250\n\n[render]\n" + renderKeys;
    QTest::newRow("no sections") << QByteArray("core=auto\n")
                                 << "core=auto\n\n[sdl]\n" + sdlKeys + "\n[render]\n" + renderKeys;
    QTest::newRow("empty file") << QByteArray() << "\n[sdl]\n" + sdlKeys + "\n[render]\n" + renderKeys;

    // Which lines are headers.
    QTest::newRow("headers in other letter case")
            << QByteArray("[SDL]\n[Render]\n") << "[SDL]\n" + sdlKeys + "[Render]\n" + renderKeys;
    QTest::newRow("header with a blank or a comment is no header")
            << QByteArray("[sdl] \n[render] # video\n")
            << "[sdl] \n[render] # video\n\n[sdl]\n" + sdlKeys + "\n[render]\n" + renderKeys;
    QTest::newRow("only the first [sdl] counts")
            << QByteArray("[sdl]\n[render]\n[sdl]\n") << "[sdl]\n" + sdlKeys + "[render]\n" + renderKeys + "[sdl]\n";

    // Which lines are key lines.
    QTest::newRow("duplicates all rewritten, none inserted")
            << QByteArray("[sdl]\nfullscreen=false\nfoo=1\nfullscreen=TRUE\n[render]\n")
            << QByteArray("[sdl]\noutput=OpenGL\nwindowresolution=1024x768\nfulldouble=false\nsensitivity=250\n"
                          "fullscreen=true\nfoo=1\nfullscreen=true\n[render]\n") + renderKeys;
    QTest::newRow("key in a foreign section stays there")
            << QByteArray("[sdl]\nscaler=none\n[render]\n[dos]\noutput=ddraw\n")
            << QByteArray("[sdl]\nfullscreen=true\nwindowresolution=1024x768\nfulldouble=false\nsensitivity=250\n"
                          "scaler=hq2x\n[render]\naspect=true\n[dos]\noutput=OpenGL\n");
    QTest::newRow("not exactly a prefix")
            << QByteArray("[sdl]\nOutput=ddraw\n output=ddraw\n\toutput=ddraw\noutput = ddraw\n#output=ddraw\n"
                          "output\n[render]\n")
            << "[sdl]\n" + sdlKeys + "Output=ddraw\n output=ddraw\n\toutput=ddraw\noutput = ddraw\n#output=ddraw\n"
               "output\n[render]\n" + renderKeys;
    QTest::newRow("trailing comment dropped")
            << QByteArray("[sdl]\nfullscreen=false # keep it windowed\n")
            << QByteArray("[sdl]\noutput=OpenGL\nwindowresolution=1024x768\nfulldouble=false\nsensitivity=250\n"
                          "fullscreen=true\n\n[render]\n") + renderKeys;

    // Line ends and bytes.
    QTest::newRow("CRLF in, LF out")
            << QByteArray("[sdl]\r\nfoo=1\r\n[render]\r\nscaler=none\r\n")
            << "[sdl]\n" + sdlKeys + "foo=1\n[render]\naspect=true\nscaler=hq2x\n";
    QTest::newRow("last line without a line end")
            << QByteArray("[sdl]\n[render]\nlast") << "[sdl]\n" + sdlKeys + "[render]\n" + renderKeys + "last\n";
    QTest::newRow("bytes outside ASCII kept")
            << QByteArray("# M\xC3\xBCnchen, \xE2\x82\xAC\n[sdl]\n[render]\n[autoexec]\n"
                          "mount c \"C:\\Spiele\\M\xF6nch\"\n\xC9\xCD\xCD\xBB Men\x81\n")
            << "# M\xC3\xBCnchen, \xE2\x82\xAC\n[sdl]\n" + sdlKeys + "[render]\n" + renderKeys
               + "[autoexec]\nmount c \"C:\\Spiele\\M\xF6nch\"\n\xC9\xCD\xCD\xBB Men\x81\n";
    QTest::newRow("NUL byte kept")
            << "[sdl]\n[render]\n" + QByteArray("a\0b\n", 4)
            << "[sdl]\n" + sdlKeys + "[render]\n" + renderKeys + QByteArray("a\0b\n", 4);
}

void TestSettingsWriter::rewrite()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, saved);

    QCOMPARE(save(file), saved);
    // Saving again with the same values finds every key and header where the first save left it.
    QCOMPARE(save(saved), saved);
}

QTEST_GUILESS_MAIN(TestSettingsWriter)
#include "test_settingswriter.moc"

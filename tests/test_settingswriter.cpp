/*
 * Checks rewriteSettings, which takes a config file split into lines by ConfigFile::splitLines
 * together with seven key lines, and returns lines that ConfigFile::joinLines turns back into
 * bytes. Each row gives a file, whether the three lists show an item, and the exact bytes
 * expected. The rows cover where missing headers and keys are inserted, which lines count as
 * headers and keys, and how line ends and arbitrary bytes come through. Each row is also saved a
 * second time, to show that the output is a fixed point.
 */
#include "configfile.h"
#include "settingswriter.h"

#include <QTest>

namespace {

// Positions matter: noItemLines leaves out the same positions 0, 3 and 4, which are output, scaler
// and windowresolution. The order here is not the order of insertion shown in sdlKeys and
// renderKeys.
const KeyLines keyLines = {
    QStringLiteral("output=OpenGL"),   QStringLiteral("fullscreen=true"),
    QStringLiteral("aspect=true"),     QStringLiteral("scaler=hq2x"),
    QStringLiteral("windowresolution=1024x768"), QStringLiteral("fulldouble=false"),
    QStringLiteral("sensitivity=250"),
};

// The three lists show no item: the file's values for them are none of their items.
const KeyLines noItemLines = {
    std::nullopt, QStringLiteral("fullscreen=true"), QStringLiteral("aspect=true"), std::nullopt,
    std::nullopt, QStringLiteral("fulldouble=false"), QStringLiteral("sensitivity=250"),
};

// The five [sdl] keys and the two [render] keys as a save inserts them, in that order.
const QByteArray sdlKeys = "output=OpenGL\nfullscreen=true\nwindowresolution=1024x768\nfulldouble=false\nsensitivity=250\n";
const QByteArray renderKeys = "aspect=true\nscaler=hq2x\n";

// listsShowItems picks keyLines or noItemLines; the result goes through joinLines, so the line-end
// handling of both helpers is tested together with the rewrite.
QByteArray save(const QByteArray &bytes, bool listsShowItems)
{
    return ConfigFile::joinLines(
            rewriteSettings(ConfigFile::splitLines(bytes), listsShowItems ? keyLines : noItemLines));
}

} // namespace

class TestSettingsWriter : public QObject
{
    Q_OBJECT

private slots:
    void rewrite_data();
    void rewrite();
};

// Missing keys are inserted right after their section's header, in a fixed order and ahead of the
// section's other lines. Keys already present are rewritten in place. A missing header is appended
// at the end after one blank line, with [sdl] before [render].
void TestSettingsWriter::rewrite_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("listsShowItems");
    QTest::addColumn<QByteArray>("saved");

    // Where missing keys and headers go, for each shape a file can have.
    QTest::newRow("[sdl] and [render] behind it")
            << QByteArray("[sdl]\nfoo=1\n[render]\nframeskip=0\n") << true
            << "[sdl]\n" + sdlKeys + "foo=1\n[render]\n" + renderKeys + "frameskip=0\n";
    // When every key is present, nothing is inserted and each line keeps its place; only the
    // values change.
    QTest::newRow("all seven keys present")
            << QByteArray("[sdl]\nfullscreen=false\noutput=surface\nwindowresolution=original\nfulldouble=true\n"
                          "sensitivity=100\n[render]\nscaler=normal2x\naspect=false\n") << true
            << QByteArray("[sdl]\nfullscreen=true\noutput=OpenGL\nwindowresolution=1024x768\nfulldouble=false\n"
                          "sensitivity=250\n[render]\nscaler=hq2x\naspect=true\n");
    // A missing [render] is appended after a blank line even though [sdl] was found.
    QTest::newRow("[sdl] without [render]")
            << QByteArray("[sdl]\nfoo=1\n") << true << "[sdl]\n" + sdlKeys + "foo=1\n\n[render]\n" + renderKeys;
    // A [render] header counts only after the first [sdl]: the early one still has its scaler line
    // rewritten, but aspect goes into a new [render] appended at the end.
    QTest::newRow("[render] only before [sdl]")
            << QByteArray("[render]\nscaler=none\n[sdl]\nfoo=1\n") << true
            << "[render]\nscaler=hq2x\n[sdl]\n" + sdlKeys + "foo=1\n\n[render]\naspect=true\n";
    // With no [sdl], both headers are appended and the existing [render] gets nothing inserted.
    QTest::newRow("[render] without [sdl]")
            << QByteArray("[render]\nframeskip=0\n") << true
            << "[render]\nframeskip=0\n\n[sdl]\n" + sdlKeys + "\n[render]\n" + renderKeys;
    QTest::newRow("neither header")
            << QByteArray("[cpu]\ncore=auto\n") << true
            << "[cpu]\ncore=auto\n\n[sdl]\n" + sdlKeys + "\n[render]\n" + renderKeys;
    QTest::newRow("no sections") << QByteArray("core=auto\n") << true
                                 << "core=auto\n\n[sdl]\n" + sdlKeys + "\n[render]\n" + renderKeys;
    // An empty file still gets the blank line before the appended [sdl].
    QTest::newRow("empty file") << QByteArray() << true << "\n[sdl]\n" + sdlKeys + "\n[render]\n" + renderKeys;

    // Which lines are headers.
    QTest::newRow("headers in other letter case")
            << QByteArray("[SDL]\n[Render]\n") << true << "[SDL]\n" + sdlKeys + "[Render]\n" + renderKeys;
    // Leading blanks and text after ']' do not stop a line from being a header, and the header
    // line is kept as written.
    QTest::newRow("headers with blanks and trailing text")
            << QByteArray("  [sdl] \n\t[render] # video\n") << true
            << "  [sdl] \n" + sdlKeys + "\t[render] # video\n" + renderKeys;
    // A blank inside the brackets makes another name, so neither line counts as a header here.
    QTest::newRow("a blank inside the brackets is another section")
            << QByteArray("[ sdl]\n[render ]\n") << true
            << "[ sdl]\n[render ]\n\n[sdl]\n" + sdlKeys + "\n[render]\n" + renderKeys;
    QTest::newRow("\"[\" without \"]\" is no header")
            << QByteArray("[sdl\n[render\n") << true
            << "[sdl\n[render\n\n[sdl]\n" + sdlKeys + "\n[render]\n" + renderKeys;
    // A byte-order mark before '[' makes the line no header, so [sdl] is appended and
    // output=surface, which is in no known section, stays as it is.
    QTest::newRow("byte-order mark before the header")
            << QByteArray("\xEF\xBB\xBF[sdl]\noutput=surface\n") << true
            << "\xEF\xBB\xBF[sdl]\noutput=surface\n\n[sdl]\n" + sdlKeys + "\n[render]\n" + renderKeys;
    // Keys are inserted only under the first [sdl]; the later one is left empty.
    QTest::newRow("only the first [sdl] counts")
            << QByteArray("[sdl]\n[render]\n[sdl]\n") << true
            << "[sdl]\n" + sdlKeys + "[render]\n" + renderKeys + "[sdl]\n";

    // Which lines are key lines.
    QTest::newRow("keys as the emulator reads them")
            << QByteArrayLiteral("[sdl]\nOutput=ddraw\n output=ddraw\n\toutput=ddraw\noutput = ddraw\n"
                                 "OUTPUT\t=\tddraw \r\n\x0coutput=ddraw\x0c\noutput\0x=ddraw\n[render]\n") << true
            << QByteArray("[sdl]\nfullscreen=true\nwindowresolution=1024x768\nfulldouble=false\nsensitivity=250\n"
                          "output=OpenGL\noutput=OpenGL\noutput=OpenGL\noutput=OpenGL\noutput=OpenGL\n"
                          "output=OpenGL\noutput=OpenGL\n[render]\n") + renderKeys;
    // None of these is a key line: a comment sign, a prefix such as %, a vertical tab (unlike the
    // form feed in the row above), a blank inside the name, a longer name, or no '='.
    QTest::newRow("no key lines")
            << QByteArray("[sdl]\n#output=ddraw\n % output=ddraw\noutput\n\x0boutput=ddraw\nout put=ddraw\n"
                          "outputs=ddraw\n[render]\n") << true
            << "[sdl]\n" + sdlKeys + "#output=ddraw\n % output=ddraw\noutput\n\x0boutput=ddraw\n"
               "out put=ddraw\noutputs=ddraw\n[render]\n" + renderKeys;
    // Every line of a key is rewritten, and a key found at least once is not inserted again.
    QTest::newRow("duplicates all rewritten, none inserted")
            << QByteArray("[sdl]\nfullscreen=false\nfoo=1\nfullscreen=TRUE\n[render]\n") << true
            << QByteArray("[sdl]\noutput=OpenGL\nwindowresolution=1024x768\nfulldouble=false\nsensitivity=250\n"
                          "fullscreen=true\nfoo=1\nfullscreen=true\n[render]\n") + renderKeys;
    // A key found in any [sdl] counts as present: output is not inserted under the first header,
    // and both of its lines are rewritten.
    QTest::newRow("a key in two [sdl] sections")
            << QByteArray("[sdl]\noutput=surface\n[render]\n[sdl]\noutput=overlay\n") << true
            << QByteArray("[sdl]\nfullscreen=true\nwindowresolution=1024x768\nfulldouble=false\nsensitivity=250\n"
                          "output=OpenGL\n[render]\n") + renderKeys + "[sdl]\noutput=OpenGL\n";
    // Keys are matched only in their own section: scaler under [sdl], output under [dos] and
    // aspect under [autoexec] stay as written, and the keys are inserted as if they were absent.
    QTest::newRow("key in a foreign section stays there and is inserted")
            << QByteArray("[sdl]\nscaler=none\n[render]\n[dos]\noutput=ddraw\n[autoexec]\naspect=false\n") << true
            << "[sdl]\n" + sdlKeys + "scaler=none\n[render]\n" + renderKeys
               + "[dos]\noutput=ddraw\n[autoexec]\naspect=false\n";
    // Under an unknown header the section before it goes on: output below [glide] counts as an
    // [sdl] key and is rewritten, not inserted; below [ne2000] the [render] key scaler is
    // rewritten, but the [sdl] key fullscreen is not.
    QTest::newRow("an unknown header leaves the section before it")
            << QByteArray("[sdl]\n[glide]\noutput=surface\n[render]\n[ne2000]\nscaler=none\nfullscreen=false\n") << true
            << QByteArray("[sdl]\nfullscreen=true\nwindowresolution=1024x768\nfulldouble=false\nsensitivity=250\n"
                          "[glide]\noutput=OpenGL\n[render]\naspect=true\n[ne2000]\nscaler=hq2x\nfullscreen=false\n");
    // Lines before any header are never rewritten, so output is still inserted under [sdl].
    QTest::newRow("lines before any header are no keys")
            << QByteArray("output=surface\n[sdl]\n[render]\n") << true
            << "output=surface\n[sdl]\n" + sdlKeys + "[render]\n" + renderKeys;
    // Rewriting a key drops its trailing comment along with the old value.
    QTest::newRow("trailing comment dropped")
            << QByteArray("[sdl]\nfullscreen=false # keep it windowed\n") << true
            << QByteArray("[sdl]\noutput=OpenGL\nwindowresolution=1024x768\nfulldouble=false\nsensitivity=250\n"
                          "fullscreen=true\n\n[render]\n") + renderKeys;

    // A list that shows no item keeps the file's lines of its key and inserts none.
    QTest::newRow("no item: the values stay")
            << QByteArray("[sdl]\noutput=direct3d\nwindowresolution=1920x1059\nOutput = ddraw\n[render]\n"
                          "scaler=normal3x forced\n") << false
            << QByteArray("[sdl]\nfullscreen=true\nfulldouble=false\nsensitivity=250\noutput=direct3d\n"
                          "windowresolution=1920x1059\nOutput = ddraw\n[render]\naspect=true\nscaler=normal3x forced\n");
    // With no list item, output, windowresolution and scaler are not inserted, and the row above
    // shows that their existing lines are not rewritten.
    QTest::newRow("no item: nothing inserted")
            << QByteArray() << false
            << QByteArray("\n[sdl]\nfullscreen=true\nfulldouble=false\nsensitivity=250\n\n[render]\naspect=true\n");

    // Line ends and bytes.
    QTest::newRow("CRLF in, LF out")
            << QByteArray("[sdl]\r\nfoo=1\r\n[render]\r\nscaler=none\r\n") << true
            << "[sdl]\n" + sdlKeys + "foo=1\n[render]\naspect=true\nscaler=hq2x\n";
    // The last line gains a line end.
    QTest::newRow("last line without a line end")
            << QByteArray("[sdl]\n[render]\nlast") << true << "[sdl]\n" + sdlKeys + "[render]\n" + renderKeys + "last\n";
    // Bytes outside ASCII, including ones that are not valid UTF-8, come through unchanged in
    // comments and in other sections.
    QTest::newRow("bytes outside ASCII kept")
            << QByteArray("# M\xC3\xBCnchen, \xE2\x82\xAC\n[sdl]\n[render]\n[autoexec]\n"
                          "mount c \"C:\\Spiele\\M\xF6nch\"\n\xC9\xCD\xCD\xBB Men\x81\n") << true
            << "# M\xC3\xBCnchen, \xE2\x82\xAC\n[sdl]\n" + sdlKeys + "[render]\n" + renderKeys
               + "[autoexec]\nmount c \"C:\\Spiele\\M\xF6nch\"\n\xC9\xCD\xCD\xBB Men\x81\n";
    // A NUL ends neither the line nor the file; QByteArray is given the length 4 because a plain
    // literal would stop at the NUL.
    QTest::newRow("NUL byte kept")
            << "[sdl]\n[render]\n" + QByteArray("a\0b\n", 4) << true
            << "[sdl]\n" + sdlKeys + "[render]\n" + renderKeys + QByteArray("a\0b\n", 4);
}

void TestSettingsWriter::rewrite()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, listsShowItems);
    QFETCH(QByteArray, saved);

    // A single byte of difference, a line end included, fails the row.
    QCOMPARE(save(file, listsShowItems), saved);
    // Saving again with the same values finds every key and header where the first save left it.
    QCOMPARE(save(saved, listsShowItems), saved);
}

// The writer needs no widgets, so only a core application is created.
QTEST_GUILESS_MAIN(TestSettingsWriter)
#include "test_settingswriter.moc"

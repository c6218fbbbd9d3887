/*
 * Feeds configuration text through ConfigFile::splitLines and a ConfigSyntax::Reader one line at a
 * time, checks which lines SettingsKeys recognises as keys, and then checks that
 * SettingsKeys::readValues takes the last value found for each key. The Reader carries the current
 * section from one next() call to the next, so lines must be handed to it in file order. readFlag
 * and readNumber are checked on their own against tables of values and the results each must give.
 */
#include "configfile.h"
#include "configsyntax.h"
#include "settingskeys.h"

#include <QTest>

#include <limits>

// How DOSBox 0.74 reads a configuration file. Every row was checked against the emulator's own
// dump of what it uses (config -writeconf); test_dosboxoracle asks the emulator itself.
class TestConfigSyntax : public QObject
{
    Q_OBJECT

private slots:
    void keysFound_data();
    void keysFound();
    void flag_data();
    void flag();
    void number_data();
    void number();
};

void TestConfigSyntax::keysFound_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("keys"); // each key line found, as "key=value"

    // Blanks around name and value are trimmed and the name matches in any case, while the blank
    // inside "open gl" stays part of the value.
    QTest::newRow("blanks trimmed, name in any case")
            << QByteArray("[sdl]\n \t Output \t= \t open gl \t\r\n") << QStringList{"output=open gl"};
    // A leading vertical tab is not trimmed, so "\vfullscreen" names no key, and the vertical tabs
    // around the fulldouble value are kept.
    QTest::newRow("form feed is a blank, vertical tab is not")
            << QByteArray("[sdl]\n\foutput=opengl\f\n\vfullscreen=true\nfulldouble=\vtrue\v\n")
            << QStringList{"output=opengl", "fulldouble=\vtrue\v"};
    // The name ends at the first "=", so the value keeps every later one; "=x" has an empty name
    // and matches no key.
    QTest::newRow("first equals sign splits")
            << QByteArray("[sdl]\noutput==a=b\n=x\n") << QStringList{"output==a=b"};
    // A line whose first character after leading blanks is # or % is a comment, even when it looks
    // like a key.
    QTest::newRow("comments") << QByteArray("[sdl]\n#output=a\n  %output=b\n\t# output=c\n") << QStringList();
    // Each key counts only in its own section: output, fullscreen, windowresolution, fulldouble
    // and sensitivity in [sdl], aspect and scaler in [render].
    QTest::newRow("each key in its own section")
            << QByteArray("[render]\noutput=a\nfullscreen=b\naspect=c\nscaler=d\n"
                          "[sdl]\nwindowresolution=e\nfulldouble=f\nsensitivity=g\naspect=h\nscaler=i\n")
            << QStringList{"aspect=c", "scaler=d", "windowresolution=e", "fulldouble=f", "sensitivity=g"};
    // Only the name up to the first ] counts, so "[sdl]render]" opens [sdl] and "[Render]scaling"
    // opens [render].
    QTest::newRow("header names in any case, text after ] ignored")
            << QByteArray("[SDL] # video\noutput=a\n[Render]scaling\naspect=b\n[sdl]render]\nfullscreen=c\n")
            << QStringList{"output=a", "aspect=b", "fullscreen=c"};
    // Headers the Reader does not know, among them "[]", "[ sdl]", "[sdl ]" and "[x]=5", leave
    // [sdl] open; "[x]=5" is a header, not a key.
    QTest::newRow("header of an unknown section keeps the section")
            << QByteArray("[sdl]\n[glide]\noutput=a\n[]\nfullscreen=b\n[ sdl]\n[sdl ]\nfulldouble=c\n[x]=5\n"
                          "sensitivity=d\n")
            << QStringList{"output=a", "fullscreen=b", "fulldouble=c", "sensitivity=d"};
    // [ipx] and [autoexec] are known sections, so after either one [sdl] keys no longer count,
    // whatever the header's case.
    QTest::newRow("header of another known section ends it")
            << QByteArray("[sdl]\n[ipx]\noutput=a\n[sdl]\n[AutoExec]\nfullscreen=b\n") << QStringList();
    // A header with no closing bracket changes nothing, so [render] stays open and output, an
    // [sdl] key, is not found.
    QTest::newRow("[ without ] is passed over")
            << QByteArray("[render]\n[sdl\noutput=a\n[sdl=x\n") << QStringList();
    // Before the first header no section is open, so no line is a key.
    QTest::newRow("before any header") << QByteArray("output=a\n[sdl\nfullscreen=b\n") << QStringList();
    // The byte-order mark stands before "[", so the line is no header and no section opens.
    QTest::newRow("byte-order mark spoils the header") << QByteArray("\xEF\xBB\xBF[sdl]\noutput=a\n")
                                                     << QStringList();
    // QByteArrayLiteral keeps the NUL bytes a plain literal would cut off; "[sdl\0x]" opens [sdl],
    // "output\0xyz" reads as output, and a line starting with NUL has an empty name.
    QTest::newRow("names end at NUL")
            << QByteArrayLiteral("[sdl\0x]\noutput\0xyz=a\n\0fullscreen=b\n") << QStringList{"output=a"};
    // A second [sdl] opens the section again, so both output lines are found and the later one is
    // the value loading takes.
    QTest::newRow("last line wins in a section that appears twice")
            << QByteArray("[sdl]\noutput=a\n[render]\n[sdl]\noutput=b\n") << QStringList{"output=a", "output=b"};
}

void TestConfigSyntax::keysFound()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, keys);

    QStringList found;
    ConfigSyntax::Reader reader;
    const QStringList lines = ConfigFile::splitLines(file);
    for (const QString &line : lines) {
        const ConfigSyntax::Line read = reader.next(line);
        // keyOf gives a negative number for a line that is not a known key of the open section.
        const int key = SettingsKeys::keyOf(read);
        if (key >= 0)
            found << SettingsKeys::prefix(key) + read.value.toString();
    }
    QCOMPARE(found, keys);

    // The values loading takes are the last ones found.
    const SettingsKeys::Values values = SettingsKeys::readValues(lines);
    // For each key the expected value is that of the last row line with its prefix, or none when
    // no line has it; readValues must agree key by key.
    for (int key = 0; key < SettingsKeys::keyCount; ++key) {
        std::optional<QString> expected;
        for (const QString &keyLine : std::as_const(keys)) {
            if (keyLine.startsWith(SettingsKeys::prefix(key)))
                expected = keyLine.mid(SettingsKeys::prefix(key).size());
        }
        QCOMPARE(values[key], expected);
    }
}

void TestConfigSyntax::flag_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("flag");

    // These rows show that everything not of the false kind below is true, even "no", "-0", an
    // empty value or "off" with anything after it.
    for (const char *value : {"true", "TRUE", "True", "1", "on", "ON", "enabled", "yes", "no", "", "2", "10", "-1",
                              "+0", "-0", "tru", "offx", "off;", "o", "of", "n", "true # on", "x off", "'0'"})
        QTest::addRow("%s is true", value) << QString::fromLatin1(value) << true;
    // In these rows a value is false when, after leading white space, it starts with 0, d or f in
    // either case, or is exactly "off" in any case.
    for (const char *value : {"false", "FALSE", "0", "off", "OFF", "OfF", "disabled", "Disabled", "disable", "d",
                              "f", "F", "fals", "foo", "00", "01", "0abc", "0.5", "false # off", "0 1", "\v false"})
        QTest::addRow("%s is false", value) << QString::fromLatin1(value) << false;
}

void TestConfigSyntax::flag()
{
    QFETCH(QString, value);
    QFETCH(bool, flag);
    QCOMPARE(ConfigSyntax::readFlag(value), flag);
}

void TestConfigSyntax::number_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("number");

    QTest::newRow("plain") << "250" << 250;
    QTest::newRow("comment after") << "250 # mouse" << 250;
    QTest::newRow("letters after") << "12abc" << 12;
    // Digits are read up to the first character that is not one, so "3.7" gives 3 and "1e3" gives
    // 1.
    QTest::newRow("decimal point") << "3.7" << 3;
    QTest::newRow("exponent") << "1e3" << 1;
    // The x ends the number after its first digit, so "0x10" gives 0.
    QTest::newRow("hexadecimal") << "0x10" << 0;
    QTest::newRow("leading zeros") << "0000000000000000000000012" << 12;
    // White space before the number, vertical tab and form feed included, is skipped, but none may
    // stand between sign and digits.
    QTest::newRow("white space before") << "\v\f 12" << 12;
    QTest::newRow("plus sign") << "+7" << 7;
    QTest::newRow("minus sign") << "-5" << -5;
    QTest::newRow("sign apart from digits") << "- 5" << 0;
    QTest::newRow("two signs") << "+-5" << 0;
    QTest::newRow("sign alone") << "-" << 0;
    QTest::newRow("no digits") << "abc" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("largest") << "2147483647" << std::numeric_limits<int>::max();
    // Numbers beyond the range of int stop at its largest or smallest value instead of wrapping:
    // 2147483648 gives 2147483647.
    QTest::newRow("above largest") << "2147483648" << std::numeric_limits<int>::max();
    QTest::newRow("far above largest") << "99999999999" << std::numeric_limits<int>::max();
    QTest::newRow("smallest") << "-2147483648" << std::numeric_limits<int>::min();
    QTest::newRow("below smallest") << "-2147483649" << std::numeric_limits<int>::min();
}

void TestConfigSyntax::number()
{
    QFETCH(QString, value);
    QFETCH(int, number);
    QCOMPARE(ConfigSyntax::readNumber(value), number);
}

QTEST_GUILESS_MAIN(TestConfigSyntax)
#include "test_configsyntax.moc"

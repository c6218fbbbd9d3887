/*
 * Table-driven test of host-address validation: each row pairs an input text with the dotted form
 * expected after parsing, or a null string when the text must be refused. check feeds one text to
 * HostAddress::parse, the free check_ip_address and Widget::check_ip_address, and requires all
 * three to agree on acceptance. It then compares HostAddress::dotted of the parsed numbers with
 * the expected form and confirms that the input string is left unchanged.
 */
#include "hostaddress.h"
#include "widget.h"

#include <QTest>

class TestHostAddress : public QObject
{
    Q_OBJECT

private slots:
    void check_data();
    void check();
};

void TestHostAddress::check_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("dotted"); // what is written into the client file; null when refused

    QTest::newRow("private address") << "192.168.0.1" << "192.168.0.1";
    QTest::newRow("all zero") << "0.0.0.0" << "0.0.0.0";
    QTest::newRow("all 255") << "255.255.255.255" << "255.255.255.255";
    QTest::newRow("256 first") << "256.1.1.1" << QString();
    QTest::newRow("256 last") << "1.2.3.256" << QString();
    QTest::newRow("three parts") << "1.2.3" << QString();
    QTest::newRow("five parts") << "1.2.3.4.5" << QString();
    QTest::newRow("full stop at the end") << "1.2.3.4." << QString();
    QTest::newRow("empty part") << "1..2.3" << QString();
    QTest::newRow("full stop at the start") << ".1.2.3" << QString();
    QTest::newRow("empty") << "" << QString();
    QTest::newRow("blanks only") << "   " << QString();
    QTest::newRow("host name") << "a.b.c.d" << QString();
    QTest::newRow("host name without full stops") << "localhost" << QString();
    QTest::newRow("minus one") << "-1.2.3.4" << QString();
    QTest::newRow("below zero as large unsigned") << "-2147483648.0.0.0" << QString();
    // 4294967297 is 2^32 + 1, which wraps to 1 in 32-bit unsigned arithmetic, so refusing it shows
    // that an overflowing part is rejected rather than wrapped.
    QTest::newRow("beyond the integer range") << "4294967297.0.0.0" << QString();
    // A leading sign is accepted, and dotted drops it: "+1" and "-0" give "1" and "0".
    QTest::newRow("plus sign") << "+1.2.3.4" << "1.2.3.4";
    QTest::newRow("minus zero") << "-0.0.0.0" << "0.0.0.0";
    // A leading zero is decimal here; written as is, the emulator would read 010 as eight.
    QTest::newRow("leading zero") << "010.0.0.1" << "10.0.0.1";
    // dotted writes each part without its leading zeros, so "001" becomes "1".
    QTest::newRow("leading zeros everywhere") << "001.002.003.004" << "1.2.3.4";
    QTest::newRow("hexadecimal") << "0x1F.0.0.1" << QString();
    QTest::newRow("blank before") << " 10.0.0.2" << "10.0.0.2";
    QTest::newRow("blanks around full stops") << "1 . 2 . 3 . 4" << "1.2.3.4";
    QTest::newRow("tab and line feed around") << "\t1.2.3.4\n" << "1.2.3.4";
    // Blanks may surround a part, as in the rows above, but a blank between digits splits the
    // number, so the text is refused.
    QTest::newRow("blank inside a number") << "1 0.0.0.1" << QString();
    QTest::newRow("port after a colon") << "1.2.3.4:213" << QString();
    QTest::newRow("port after a blank") << "1.2.3.4 213" << QString();
}

void TestHostAddress::check()
{
    QFETCH(QString, text);
    QFETCH(QString, dotted);

    // Kept so the last comparison can show that none of the three calls alters the text it is
    // given.
    const QString before = text;
    const std::optional<HostAddress::Numbers> numbers = HostAddress::parse(text);
    // A null expected string marks refusal, so parse must return no value exactly where the column
    // is null.
    QCOMPARE(numbers.has_value(), !dotted.isNull());
    QCOMPARE(check_ip_address(text), !dotted.isNull());
    QCOMPARE(Widget::check_ip_address(text), !dotted.isNull());
    if (numbers)
        QCOMPARE(HostAddress::dotted(*numbers), dotted);
    QCOMPARE(text, before);
}

QTEST_MAIN(TestHostAddress)
#include "test_hostaddress.moc"

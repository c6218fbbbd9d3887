/*
 * Checks how GameRegistry reads its INI-style text file on systems other than Windows. Each test
 * prepares a file, either through ScopedRegistry or by pointing VELMORA_REGISTRY at a path, then
 * builds a fresh GameRegistry and compares what value(), subkeys(), packEntries() and readError()
 * return. Data-driven rows fix the parsing rules: quoting, blanks, comments, letter case, repeated
 * groups and keys, line ends and how entry numbers are read. Other tests show that a folder, a
 * pipe or an oversized file gives no subkeys, and that reading leaves the file and its folder as
 * they were.
 */
#include "gameregistry.h"
#include "testsupport.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <climits>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// Passed as the default to every value() call in valueAsWritten, so a row that expects this string
// back shows that the lookup found nothing, as distinct from a value that is present but empty.
const QString missing = QStringLiteral("nie ma");

// Puts a [GAME] header in front of the key lines, so most rows only list keys; no line end is
// added after the lines, which the "no line end at the end" row relies on.
QByteArray game(const QByteArray &lines)
{
    return "[GAME]\n" + lines;
}

} // namespace

// The text file that stands in for the registry where there is none.
class TestRegistryFile : public QObject
{
    Q_OBJECT

private slots:
    // A QSKIP here skips every slot of the class, and the slots after it assume that m_dir was
    // created.
    void initTestCase();
    void valueAsWritten_data();
    void valueAsWritten();
    void subkeysAsWritten();
    void packEntries_data();
    void packEntries();
    void onlyRegularFilesAreRead();
    void tooLargeFileIsRefused();
    void readingChangesNothing();

private:
    // Shared by all slots and removed with the test object; several tests reuse the file name
    // registry.ini inside it.
    QTemporaryDir m_dir;
};

void TestRegistryFile::initTestCase()
{
#ifdef Q_OS_WIN
    QSKIP("Windows reads the registry itself, not the stand-in file");
#endif
    QVERIFY(m_dir.isValid());
}

// The rows fix the parsing rules: the text after the first '=' is kept raw, with commas,
// semicolons, hashes, percent signs, backslashes and inner quotes untouched; only blanks and tabs
// around the key and the value are trimmed; one outer pair of double quotes is removed while the
// blanks inside it stay; group and key names match in any letter case.
void TestRegistryFile::valueAsWritten_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("subkey");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value"); // "nie ma": the default, the value is missing

    QTest::newRow("comma") << game("GAMENAME=Gamma, Part 2\n") << "GAME" << "GAMENAME" << "Gamma, Part 2";
    QTest::newRow("commas without blanks") << game("GAMENAME=a,b,,c\n") << "GAME" << "GAMENAME" << "a,b,,c";
    QTest::newRow("semicolon") << game("GAMENAME=Moon; Deluxe\n") << "GAME" << "GAMENAME" << "Moon; Deluxe";
    QTest::newRow("hash") << game("GAMENAME=Moon #2\n") << "GAME" << "GAMENAME" << "Moon #2";
    QTest::newRow("backslashes") << game("PATH=C:\\new\\games\n") << "GAME" << "PATH" << "C:\\new\\games";
    // The DOSBOXCONF line after it checks that a trailing backslash does not join the next line
    // into PATH's value.
    QTest::newRow("backslashes at both ends")
            << game("PATH=\\\\server\\share\\\nDOSBOXCONF=x\n") << "GAME" << "PATH" << "\\\\server\\share\\";
    QTest::newRow("quoted") << game("GAMENAME=\"Moonbase, Deluxe\"\n") << "GAME" << "GAMENAME" << "Moonbase, Deluxe";
    QTest::newRow("quoted, blanks inside kept")
            << game("GAMENAME = \" Moon \" \n") << "GAME" << "GAMENAME" << " Moon ";
    // The backslash does not escape the closing quote: the pair of quotes goes and the backslash
    // stays.
    QTest::newRow("quoted, backslash before the closing quote")
            << game("PATH=\"C:\\games\\\"\n") << "GAME" << "PATH" << "C:\\games\\";
    QTest::newRow("quotes inside") << game("GAMENAME=The \"Best\" Game\n") << "GAME" << "GAMENAME"
                                   << "The \"Best\" Game";
    // Only the outermost pair goes: ""Best"" reads as "Best", with one quote left at each end, so
    // doubled quotes are not collapsed.
    QTest::newRow("quoted quotes") << game("GAMENAME=\"\"Best\"\"\n") << "GAME" << "GAMENAME" << "\"Best\"";
    // A lone opening quote with no closing one is kept as written.
    QTest::newRow("one quote") << game("GAMENAME=\"Half\n") << "GAME" << "GAMENAME" << "\"Half";
    QTest::newRow("empty quotes") << game("GAMENAME=\"\"\n") << "GAME" << "GAMENAME" << "";
    // Percent escapes and, in the next row, a leading @ come back as plain text, not turned into
    // other characters or types.
    QTest::newRow("percent") << game("GAMENAME=100% Fun %U0041 %20\n") << "GAME" << "GAMENAME" << "100% Fun %U0041 %20";
    QTest::newRow("at sign") << game("GAMENAME=@Invalid()\n") << "GAME" << "GAMENAME" << "@Invalid()";
    // Blanks and tabs on both sides are trimmed, but the double blank inside the value stays.
    QTest::newRow("blanks around") << game("GAMENAME \t=  \t Spaced  Out \t \n") << "GAME" << "GAMENAME"
                                   << "Spaced  Out";
    QTest::newRow("tab inside") << game("GAMENAME=A\tB\n") << "GAME" << "GAMENAME" << "A\tB";
    QTest::newRow("equals signs") << game("PATH=a=b==c\n") << "GAME" << "PATH" << "a=b==c";
    QTest::newRow("non-ASCII") << game("GAMENAME=Käfer für Groß – 東京\n") << "GAME" << "GAMENAME"
                               << QString::fromUtf8("Käfer für Groß – 東京");
    // Group names match in any letter case even outside ASCII: the file has an upper-case Ä and
    // the lookup asks with a lower-case ä.
    QTest::newRow("non-ASCII subkey in other letter case")
            << QByteArray("[SPIEL_Ä]\nGAMENAME=Spiel\n") << QString::fromUtf8("spiel_ä") << "GAMENAME" << "Spiel";
    QTest::newRow("value name in other letter case") << game("gameName=Mixed\n") << "GAME" << "GAMENAME" << "Mixed";
    QTest::newRow("empty value") << game("GAMENAME=\nPATH=p\n") << "GAME" << "GAMENAME" << "";
    QTest::newRow("only blanks") << game("GAMENAME=  \t\n") << "GAME" << "GAMENAME" << "";
    QTest::newRow("missing value") << game("PATH=p\n") << "GAME" << "GAMENAME" << missing;
    QTest::newRow("missing subkey") << game("GAMENAME=x\n") << "OTHER" << "GAMENAME" << missing;
    // A line with no '=' defines no key, so the lookup falls back to the default.
    QTest::newRow("line without equals sign") << game("GAMENAME\nPATH=p\n") << "GAME" << "GAMENAME" << missing;
    // [General] is an ordinary group reached by the subkey general; its GAMENAME stays apart from
    // the one in [GAME].
    QTest::newRow("[General] group")
            << game("GAMENAME=Game\n[General]\nGAMENAME=General Store\n") << "general" << "GAMENAME"
            << "General Store";
    // A line whose first non-blank character is ';' or '#' is a comment, even when it is indented,
    // as the rows below show.
    QTest::newRow("comment line, semicolon") << game(";GAMENAME=Commented\n") << "GAME" << "GAMENAME" << missing;
    QTest::newRow("comment line, hash") << game("# GAMENAME=Commented\n") << "GAME" << "GAMENAME" << missing;
    QTest::newRow("indented comment line") << game(" \t;GAMENAME=Commented\n") << "GAME" << "GAMENAME" << missing;
    QTest::newRow("comment line inside the group")
            << game("; a comment\nGAMENAME=After\n") << "GAME" << "GAMENAME" << "After";
    // When a key appears twice in a group, in any letter case, the later line decides the value.
    QTest::newRow("later line wins") << game("GAMENAME=First\ngamename=Second\n") << "GAME" << "GAMENAME"
                                     << "Second";
    // A header that comes again, in any letter case, continues the same group, so keys from both
    // parts are found, as the next row shows for PATH.
    QTest::newRow("group written twice") << game("GAMENAME=x\n[OTHER]\nPATH=o\n[game]\nPATH=p\n") << "GAME"
                                         << "GAMENAME" << "x";
    QTest::newRow("group written twice, later part") << game("GAMENAME=x\n[OTHER]\nPATH=o\n[game]\nPATH=p\n")
                                                     << "GAME" << "PATH" << "p";
    // Blanks inside the brackets are trimmed from the group name.
    QTest::newRow("group name with blanks") << QByteArray("[ GAME ]\nGAMENAME=x\n") << "GAME" << "GAMENAME" << "x";
    // Key lines before the first header belong to no group and cannot be reached as GAME.
    QTest::newRow("value before any group") << QByteArray("GAMENAME=Lost\n[GAME]\n") << "GAME" << "GAMENAME"
                                            << missing;
    QTest::newRow("carriage return and line feed")
            << QByteArray("[GAME]\r\nGAMENAME=Windows\r\nPATH=p\r\n") << "GAME" << "GAMENAME" << "Windows";
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[GAME]\nGAMENAME=Marked\n") << "GAME" << "GAMENAME"
                                     << "Marked";
    QTest::newRow("no line end at the end") << game("GAMENAME=Last") << "GAME" << "GAMENAME" << "Last";
}

// Every result must be a QString, including empty values and the default that comes back when
// nothing is found.
void TestRegistryFile::valueAsWritten()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, subkey);
    QFETCH(QString, name);
    QFETCH(QString, value);

    ScopedRegistry registryFile(m_dir.filePath("registry.ini"), file);
    const GameRegistry registry;
    const QVariant read = registry.value(subkey, name, missing);
    QCOMPARE(read.typeId(), QMetaType::QString);
    QCOMPARE(read.toString(), value);
}

// subkeys() lists each group once, in the order first seen and in the letter case of its first
// header: [game] merges into GAME, the padded name is trimmed, and the empty [] name, the unclosed
// [ROSTIKPACK1 line and the commented header are left out. [General] and [Käfer] have no keys yet
// are listed, and the line before any header adds nothing.
void TestRegistryFile::subkeysAsWritten()
{
    ScopedRegistry registryFile(m_dir.filePath("registry.ini"),
                                "; games\nVALUE=before any group\n[GAME]\nA=1\n[General]\n[game]\nB=2\n"
                                "[ Spaced Name ]\n[]\nC=3\n[Käfer]\n[ROSTIKPACK1\n#[Commented]\n");
    const GameRegistry registry;
    QCOMPARE(registry.subkeys(), (QStringList{"GAME", "General", "Spaced Name", QString::fromUtf8("Käfer")}));
}

// Each row gives the key lines of a [ROSTIKPACK1] group, a count, and the values of GAME_1 to
// GAME_<count> in order of number. A number counts only when it is plain ASCII decimal, with no
// sign, blank, leading zero or fraction, starts at 1 and fits in an int; the prefix must be
// exactly GAME_, in any letter case.
void TestRegistryFile::packEntries_data()
{
    QTest::addColumn<QByteArray>("entries");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("values");

    QTest::newRow("in order of number, not of the file")
            << QByteArray("GAME_3=C\nGAME_10=J\nGAME_1=A\n") << 10 << QStringList{"A", "C", "J"};
    QTest::newRow("beyond the count") << QByteArray("GAME_1=A\nGAME_4=D\n") << 3 << QStringList{"A"};
    QTest::newRow("any letter case") << QByteArray("game_2=B\nGame_1=A\n") << 2 << QStringList{"A", "B"};
    QTest::newRow("same entry twice: the later line") << QByteArray("GAME_1=A\ngame_1=B\n") << 1 << QStringList{"B"};
    QTest::newRow("0 and empty values stay") << QByteArray("GAME_1=0\nGAME_2=\n") << 2 << QStringList{"0", ""};
    QTest::newRow("only plain decimal numbers")
            << QByteArray("GAME_01=X\nGAME_+1=X\nGAME_ 1=X\nGAME_1.0=X\nGAME_0=X\nGAME_=X\nGAME_-1=X\n"
                          "GAME_\xD9\xA1=X\nGAMES_1=X\nXGAME_1=X\nGAME_1=A\n")
            << 10 << QStringList{"A"};
    // 2147483647 is INT_MAX and is read; 2147483648 and the longer number lie past an int and must
    // not wrap round to a small entry number.
    QTest::newRow("numbers up to the largest count")
            << QByteArray("GAME_2147483647=Z\nGAME_2147483648=X\nGAME_99999999999=X\nGAME_5=E\n") << INT_MAX
            << QStringList{"E", "Z"};
    // A count of zero or below gives an empty list.
    QTest::newRow("count 0") << QByteArray("GAME_1=A\n") << 0 << QStringList();
    QTest::newRow("negative count") << QByteArray("GAME_1=A\n") << -3 << QStringList();
}

void TestRegistryFile::packEntries()
{
    QFETCH(QByteArray, entries);
    QFETCH(int, count);
    QFETCH(QStringList, values);

    ScopedRegistry registryFile(m_dir.filePath("registry.ini"), "[ROSTIKPACK1]\n" + entries);
    const GameRegistry registry;
    // The group is named in lower case while the file has it in upper case; a group of another
    // name gives an empty list for the same count.
    QCOMPARE(registry.packEntries("rostikpack1", count), values);
    QCOMPARE(registry.packEntries("ROSTIKPACK2", count), QStringList());

    // The same as reading GAME_1 to GAME_<count> one by one and leaving out the missing ones.
    if (count <= 100) {
        // Run only for counts of 100 or less, since the INT_MAX row would ask for about two
        // billion keys one by one.
        QStringList oneByOne;
        for (int i = 1; i <= count; ++i) {
            // An invalid QVariant as the default marks a missing entry, so a value that is present
            // but empty still joins the list, as in the "0 and empty values stay" row.
            const QVariant value = registry.value("ROSTIKPACK1", "GAME_" + QString::number(i), QVariant());
            if (value.isValid())
                oneByOne << value.toString();
        }
        QCOMPARE(oneByOne, values);
    }
}

// A folder, and on Unix a named pipe, at the registry path give no subkeys. The pipe case also
// shows that the file is never opened: opening a FIFO for reading with no writer blocks, so the
// test would hang.
void TestRegistryFile::onlyRegularFilesAreRead()
{
    const QString folder = m_dir.filePath("registry folder.ini");
    QVERIFY(QDir().mkpath(folder));
    {
        ScopedRegistry registryFile(m_dir.filePath("real.ini"), "[GAME]\nGAMENAME=x\n");
        // Set after registryFile is made, so that VELMORA_REGISTRY names the folder, not real.ini,
        // when GameRegistry is built.
        qputenv("VELMORA_REGISTRY", QFile::encodeName(folder));
        QCOMPARE(GameRegistry().subkeys(), QStringList());
    }
#ifdef Q_OS_UNIX
    const QString pipe = m_dir.filePath("registry pipe.ini");
    // 0600 gives read and write to the owner only; mkfifo returns 0 on success.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ScopedRegistry registryFile(m_dir.filePath("real.ini"), "[GAME]\nGAMENAME=x\n");
    qputenv("VELMORA_REGISTRY", QFile::encodeName(pipe));
    QCOMPARE(GameRegistry().subkeys(), QStringList()); // a hang here: the pipe was opened
#endif
}

// A registry file larger than any registry is refused before it is read, and says why.
void TestRegistryFile::tooLargeFileIsRefused()
{
#ifdef Q_OS_WIN
    QSKIP("Windows reads the registry itself");
#else
    // The file starts with a valid [GAME] group, so an empty result can only come from the size
    // check, not from a parse that found nothing.
    const QString path = m_dir.filePath("huge registry.ini");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write("[GAME]\nGAMENAME=x\n") > 0);
    // 8LL keeps the product in 64 bits: 8 * 1024 * 1024 * 1024 is 8589934592, past the range of a
    // 32-bit int.
    if (!file.resize(8LL * 1024 * 1024 * 1024)) // sparse: it takes no room on the disk
        QSKIP(qPrintable(QStringLiteral("cannot make an 8 GB sparse file: %1").arg(file.errorString())));
    file.close();
    qputenv("VELMORA_REGISTRY", QFile::encodeName(path));

    const GameRegistry registry;
    QCOMPARE(registry.subkeys(), QStringList());
    // readError() must give this exact text as the reason.
    QCOMPARE(registry.readError(), QStringLiteral("File too large"));
    QVERIFY(QFile::remove(path));
#endif
}

// No public call may change the file's bytes or modification time or leave another entry in its
// folder, and asking for a value of the absent group NEW must not add it. A registry path inside a
// folder that does not exist must not create that folder.
void TestRegistryFile::readingChangesNothing()
{
    // A directory of its own, so the entry list below sees only this test's files and none left in
    // m_dir.
    QTemporaryDir dir;
    const QByteArray bytes = "[ROSTIKPACK1]\nCOMPONENTSCOUNT=2\nGAME_1=GAME\n[GAME]\nGAMENAME=x, y\n";
    ScopedRegistry registryFile(dir.filePath("registry.ini"), bytes);
    const QDateTime modified = QFileInfo(dir.filePath("registry.ini")).lastModified();
    {
        // The inner scope destroys the GameRegistry before the checks, so anything it wrote on
        // destruction would already be on disk.
        const GameRegistry registry;
        registry.subkeys();
        registry.value("GAME", "GAMENAME", missing);
        registry.value("NEW", "GAMENAME", missing);
        registry.packEntries("ROSTIKPACK1", 2);
    }
    QCOMPARE(readFile(dir.filePath("registry.ini")), bytes);
    QCOMPARE(QFileInfo(dir.filePath("registry.ini")).lastModified(), modified);
    // Hidden is included so that dot-files would show up as well.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"registry.ini"});

    qputenv("VELMORA_REGISTRY", QFile::encodeName(dir.filePath("none/registry.ini")));
    QCOMPARE(GameRegistry().subkeys(), QStringList());
    QVERIFY(!QFileInfo::exists(dir.filePath("none")));
}

QTEST_MAIN(TestRegistryFile)
#include "test_registryfile.moc"

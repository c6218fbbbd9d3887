/*
 * Checks the configuration file reader and writer: splitting bytes into lines, reading a file so
 * that every byte survives a round trip through joinLines, reporting a missing or oversized file
 * without touching the output list or the file, and keeping the old file when a save runs out of
 * disk space. Each test makes its own files in a QTemporaryDir and reads and writes them with
 * writeFile and readFile. rewriteLines reuses the rows of splitLines, so the same byte inputs are
 * checked both in memory and through a file on disk. The disk-full test needs a small tmpfs from
 * ScopedTmpfs and is skipped when one cannot be had.
 */
#include "configfile.h"
#include "filesystem.h"
#include "testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

class TestConfigFile : public QObject
{
    Q_OBJECT

private slots:
    void splitLines_data();
    void splitLines();
    void readLinesKeepsEveryByte();
    void readLinesReportsMissingFile();
    // Each input that splitLines turns into given lines must reach the rewriteLines callback as
    // those same lines when it sits in a file.
    void rewriteLines_data() { splitLines_data(); }
    void rewriteLines();
    void sizeLimit_data();
    void sizeLimit();
    void writeLinesKeepsOldFileWhenDiskIsFull_data();
    void writeLinesKeepsOldFileWhenDiskIsFull();
};

void TestConfigFile::splitLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    // No bytes give no lines, but a lone line feed gives one empty line: a final line end does not
    // start another line.
    QTest::newRow("empty") << QByteArray() << QStringList();
    QTest::newRow("one line feed") << QByteArray("\n") << QStringList{QString()};
    QTest::newRow("line feeds") << QByteArray("a\nb\n") << QStringList{"a", "b"};
    QTest::newRow("no line end at the end") << QByteArray("a\nb") << QStringList{"a", "b"};
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
    // DOSBox ignores carriage returns at the end of a line; all of them belong to the line end.
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb \r\r\r\n") << QStringList{"a", "b "};
    // Carriage returns are dropped from the end of the last line even with no line feed after
    // them.
    QTest::newRow("CRs at the end of the last line") << QByteArray("a\nb\r\r") << QStringList{"a", "b"};
    QTest::newRow("blank lines") << QByteArray("\n\na\n\n") << QStringList{"", "", "a", ""};
    // A carriage return belongs to the line end only when nothing but carriage returns follow it
    // up to the line feed; inside the line it stays.
    QTest::newRow("carriage return inside a line") << QByteArray("a\rb\n") << QStringList{"a\rb"};
    // A byte-order mark is three ordinary bytes here, not a switch of encoding.
    QTest::newRow("UTF-8 BOM") << QByteArray("\xEF\xBB\xBF[sdl]\n") << QStringList{QString::fromLatin1("\xEF\xBB\xBF[sdl]")};
    QTest::newRow("UTF-16 BOM") << QByteArray("\xFF\xFEoutput=opengl\n")
                               << QStringList{QString::fromLatin1("\xFF\xFEoutput=opengl")};
    // The length 4 keeps the NUL, which would otherwise end the QByteArray after "a"; fromLatin1
    // gives each byte the character of the same value.
    QTest::newRow("NUL byte") << QByteArray("a\0b\n", 4) << QStringList{QString::fromLatin1("a\0b", 3)};
}

void TestConfigFile::splitLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QCOMPARE(ConfigFile::splitLines(bytes), lines);
}

void TestConfigFile::readLinesKeepsEveryByte()
{
    QByteArray all;
    // Every byte value except the two line-end bytes goes into one line, so reading must neither
    // change nor lose any byte.
    for (int byte = 0; byte < 256; ++byte) {
        if (byte != '\n' && byte != '\r')
            all.append(char(byte));
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("game.conf");
    // The mount line holds byte 0xF6 followed by "n", which is not valid UTF-8, so the file cannot
    // have been decoded as UTF-8; the three lines are the byte line, the header and the mount
    // line.
    writeFile(path, all + "\n[autoexec]\nmount c \"C:\\Spiele\\M\xF6nch\"\n");

    QStringList lines;
    QVERIFY(ConfigFile::readLines(path, &lines));
    QCOMPARE(lines.size(), 3);
    // toLatin1 gives back the exact bytes only if each byte was read as the character of the same
    // value.
    QCOMPARE(lines.at(0).toLatin1(), all);
    // Joining the lines again must give the file's bytes exactly, final line feed included.
    QCOMPARE(ConfigFile::joinLines(lines), readFile(path));
}

void TestConfigFile::readLinesReportsMissingFile()
{
    QTemporaryDir dir;
    // The list starts non-empty so the test can see that a failed read leaves it alone.
    QStringList lines{"untouched"};
    QString error;
    QVERIFY(!ConfigFile::readLines(dir.filePath("missing.conf"), &lines, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(lines, QStringList{"untouched"});
}

void TestConfigFile::rewriteLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    const QString path = dir.filePath("game.conf");
    writeFile(path, bytes);

    QStringList seen;
    // The lambda takes the list by value and returns it unchanged, so the file is written back
    // with the lines read from it.
    const auto keep = [&seen](QStringList handed) {
        // The lines share the file's text, which is gone after the call: keep copies of their own.
        for (const QString &line : handed)
            seen.append(QString(line.constData(), line.size()));
        return handed;
    };
    QString error;
    // The error text is printed with the failure if the save does not succeed.
    QVERIFY2(ConfigFile::rewriteLines(path, keep, &error) == ConfigFile::Result::Written, qPrintable(error));
    QCOMPARE(seen, lines);
    // Rewriting normalizes line ends: "a\r\nb\r\n" comes back as what joinLines makes of {"a",
    // "b"}.
    QCOMPARE(readFile(path), ConfigFile::joinLines(lines));
}

void TestConfigFile::sizeLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("read");
    // The limit itself is read, one byte more is refused, and 8 GB is a size that does not fit in
    // 32 bits.
    QTest::newRow("at the limit") << FileSystem::maxFileSize << true;
    QTest::newRow("a byte over the limit") << FileSystem::maxFileSize + 1 << false;
    QTest::newRow("8 GB") << 8LL * 1024 * 1024 * 1024 << false;
}

// A file larger than any configuration file is refused before it is read, and left as it is.
void TestConfigFile::sizeLimit()
{
    QFETCH(qint64, size);
    QFETCH(bool, read);
    QTemporaryDir dir;
    const QString path = dir.filePath("game.conf");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The test is skipped, not failed, where the file system cannot hold a file that large.
    if (!file.resize(size)) // sparse where the file system allows it
        QSKIP(qPrintable(QStringLiteral("cannot make a file of %1 bytes: %2").arg(size).arg(file.errorString())));
    file.close();

    QStringList lines;
    QString error;
    QCOMPARE(ConfigFile::readLines(path, &lines, &error), read);
    if (read) {
        QCOMPARE(lines.size(), 1);
        // resize fills with zero bytes, which are not line ends, so the whole file is one line
        // with one character per byte.
        QCOMPARE(lines.at(0).size(), size);
        return;
    }
    QCOMPARE(error, QStringLiteral("File too large"));
    // rewriteLines must refuse too, with ReadFailed and the same message, and the size check after
    // it shows nothing was written.
    QCOMPARE(ConfigFile::rewriteLines(path, [](QStringList lines) { return lines; }, &error), ConfigFile::Result::ReadFailed);
    QCOMPARE(error, QStringLiteral("File too large"));
    QCOMPARE(QFileInfo(path).size(), size);
}

void TestConfigFile::writeLinesKeepsOldFileWhenDiskIsFull_data()
{
    QTest::addColumn<int>("lineCount");
    // A write that fits the write buffer fails only when the buffer is flushed, and QSaveFile
    // commits even after a failed last flush.
    QTest::newRow("within the write buffer") << 10;
    QTest::newRow("beyond the write buffer") << 5000;
}

void TestConfigFile::writeLinesKeepsOldFileWhenDiskIsFull()
{
    QFETCH(int, lineCount);
    QTemporaryDir dir;
    const QString folder = dir.filePath("disk");
    // A tmpfs mounted with size=64k can be filled in moments; the test is skipped when it cannot
    // be mounted.
    const ScopedTmpfs disk(folder, "size=64k");
    if (!disk.ok())
        QSKIP(qPrintable(disk.error()));
    const QString path = folder + "/game.conf";
    const QByteArray old = "[sdl]\noutput=surface\n";
    writeFile(path, old);
    // The filler takes every byte still free, so any new data written to the folder runs out of
    // space.
    writeFile(folder + "/filler", QByteArray(freeBytes(folder), 'x'));
    QStringList lines;
    for (int i = 0; i < lineCount; ++i)
        lines.append(QStringLiteral("line %1").arg(i));

    QString error;
    QVERIFY(!ConfigFile::writeLines(path, lines, &error));
    // The error must be the system's own text for ENOSPC in the local encoding, not a message of
    // the program's.
    QCOMPARE(error, QString::fromLocal8Bit(strerror(ENOSPC)));
    QCOMPARE(readFile(path), old);
    // Only the two files may remain: the failed save leaves no temporary file beside game.conf.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"filler", "game.conf"}));
}

QTEST_MAIN(TestConfigFile)
#include "test_configfile.moc"

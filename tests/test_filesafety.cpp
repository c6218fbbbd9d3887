#include "configfile.h"
#include "filefaults.h"
#include "platform.h"
#include "testsupport.h"
#include "widget.h"
#include "widgetbasicsettings.h"

#include <QComboBox>
#include <QCommandLinkButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_WIN

#include <QScopeGuard>

#include <windows.h>

// The faults the other systems make here need Linux's means. Windows has odd files of its own: a
// device name, which names the device in any folder and with any ending, and a named pipe, which a
// game folder of "\\\\.\\pipe" reaches. Neither is read, written or waited on.
class TestFileSafety : public QObject
{
    Q_OBJECT

private slots:
    void faultsMadeWithLinuxMeans();
    void oddFiles_data();
    void oddFiles();
};

void TestFileSafety::faultsMadeWithLinuxMeans()
{
    QSKIP("special files, strace, hard links, owners, extended attributes and tmpfs are Linux's means");
}

void TestFileSafety::oddFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("device name") << "device name";
    QTest::newRow("named pipe") << "named pipe";
}

void TestFileSafety::oddFiles()
{
    QFETCH(QString, kind);

    QTemporaryDir dir;
    QString gameFolder = QDir::toNativeSeparators(dir.path());
    QString baseName = QStringLiteral("NUL");
    HANDLE pipe = INVALID_HANDLE_VALUE;
    if (kind == QLatin1String("named pipe")) {
        gameFolder = QStringLiteral("\\\\.\\pipe");
        baseName = QStringLiteral("velmora-test-%1").arg(QCoreApplication::applicationPid());
        const QString name = ConfigFile::filePath(gameFolder, baseName, QStringLiteral(".conf"));
        pipe = CreateNamedPipeW(reinterpret_cast<const wchar_t *>(name.utf16()), PIPE_ACCESS_DUPLEX,
                                PIPE_TYPE_BYTE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
        QVERIFY(pipe != INVALID_HANDLE_VALUE);
    }
    const auto closePipe = qScopeGuard([pipe] {
        if (pipe != INVALID_HANDLE_VALUE)
            CloseHandle(pipe);
    });
    const QString file = ConfigFile::filePath(gameFolder, baseName, QStringLiteral(".conf"));
    const Watchdog watchdog(10000, kind);

    QStringList lines;
    QString error;
    QVERIFY(!ConfigFile::readLines(file, &lines, &error));
    QVERIFY(!error.isEmpty());
    error.clear();
    QVERIFY(!ConfigFile::writeLines(file, {QStringLiteral("[sdl]")}, &error));
    QVERIFY(!error.isEmpty());

    // "Save Settings" names each file it could not read. A device is no regular file; the pipes'
    // namespace is no folder, so none of the three files can be looked for there.
    Widget window;
    window.game_path = gameFolder;
    window.dosbox_conf = baseName;
    DialogAnswerer answerer;
    window.save_button->click();
    if (pipe == INVALID_HANDLE_VALUE) {
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen.at(0).text, QStringLiteral("Cannot read %1: Not a regular file.").arg(file));
    } else {
        QCOMPARE(answerer.seen.size(), 3);
        for (const DialogAnswerer::Seen &seen : answerer.seen)
            QVERIFY2(seen.text.startsWith(QStringLiteral("Cannot read %1\\%2").arg(gameFolder, baseName)), qPrintable(seen.text));
    }

    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList());
    if (pipe != INVALID_HANDLE_VALUE) {
        DWORD waiting = 0;
        PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr);
        QCOMPARE(waiting, DWORD(0));
    }
}

#else

#include <QDeadlineTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <functional>
#include <linux/fs.h>
#include <memory>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// A configuration file is never lost and never misreported: odd files are refused without a hang,
// a failed sync keeps the old file, a kill at any moment leaves a whole version, a full disk
// leaves the file as it was, and a saved file keeps its owner, links and attributes.
namespace {

QByteArray oldContent(int lineCount)
{
    QByteArray bytes;
    for (int i = 0; i < lineCount; ++i)
        bytes += "old line " + QByteArray::number(i) + " of the settings before the save\n";
    return bytes;
}

// What rewrite_helper writes for `lineCount` lines.
QByteArray newContent(int lineCount)
{
    QByteArray bytes;
    for (int i = 0; i < lineCount; ++i)
        bytes += "new line " + QByteArray::number(i) + " of the rewritten settings\n";
    return bytes;
}

QStringList newLines(int lineCount)
{
    return ConfigFile::splitLines(newContent(lineCount));
}

// Gives `file` a second name, `file`.link.
bool addSecondName(const QString &file)
{
    return ::link(QFile::encodeName(file).constData(), QFile::encodeName(file + QStringLiteral(".link")).constData()) == 0;
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The backups in `folder`, each with its content.
QList<QByteArray> backupsIn(const QString &folder)
{
    QList<QByteArray> contents;
    for (const QString &name : QDir(folder).entryList({QStringLiteral("*.velmora-backup-*")}, QDir::Files | QDir::Hidden))
        contents.append(readFile(Platform::joinPath(folder, name)));
    return contents;
}

} // namespace

class TestFileSafety : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void oddFiles_data();
    void oddFiles();
    void syncFailureKeepsOldFile_data();
    void syncFailureKeepsOldFile();
    void killLeavesWholeVersion_data();
    void killLeavesWholeVersion();
    void fullDiskInPlaceLeavesFile_data();
    void fullDiskInPlaceLeavesFile();
    void saveKeepsIdentity_data();
    void saveKeepsIdentity();
    void swappedNameNeverRedirects_data();
    void swappedNameNeverRedirects();
    void linkJudgedByWhatItReaches_data();
    void linkJudgedByWhatItReaches();
    void folderThatRefusesRenameIsWrittenInPlace_data();
    void folderThatRefusesRenameIsWrittenInPlace();
    void dropBoxFolderSaves();
    void failedExistenceCheckIsReported_data();
    void failedExistenceCheckIsReported();
    void unusableBackupFolderIsNamed_data();
    void unusableBackupFolderIsNamed();
    void unremovableBackupIsNamed();
    void longNameSaves_data();
    void longNameSaves();
    void hugeFileIsRefused();

private:
    QString folder(const QString &name);
    QString nobodysFolder(const QString &name, QString *problem);
    QString emulatorThatExits();
    QString cache() const { return m_cache + QStringLiteral("/velmora/backups"); }

    QTemporaryDir m_dir;
    int m_folders = 0;
    QString m_cache;
};

void TestFileSafety::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestFileSafety::init()
{
    // Backups of files in folders that take no new file go here, for this program and its helper.
    m_cache = folder(QStringLiteral("cache"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache));
}

// A new folder for each case.
QString TestFileSafety::folder(const QString &name)
{
    const QString path = m_dir.filePath(QStringLiteral("%1-%2").arg(name).arg(m_folders++));
    QDir().mkpath(path);
    return path;
}

void TestFileSafety::oddFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("operation");

    const QStringList kinds{"FIFO", "symlink to FIFO", "symlink to /dev/zero", "character device", "dangling symlink"};
    for (const QString &kind : kinds) {
        for (const char *operation : {"load", "save", "client file"})
            QTest::addRow("%s, %s", qPrintable(kind), operation) << kind << QString::fromLatin1(operation);
    }
    // Writing alone, as the file layer offers it, which makes a missing file: never where a dangling
    // symlink leads.
    for (const char *kind : {"FIFO", "symlink to FIFO", "character device", "dangling symlink"})
        QTest::addRow("%s, write", kind) << QString::fromLatin1(kind) << QStringLiteral("write");
}

// Load treats an odd file as unreadable and says nothing; save and the client file show one box
// that it is not a regular file. Nothing waits on the file, and the file stays what it was.
void TestFileSafety::oddFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, operation);

    const QString gameFolder = folder(QStringLiteral("odd"));
    const bool client = operation == QLatin1String("client file");
    const QString file = Platform::joinPath(gameFolder, client ? QStringLiteral("game_client.conf") : QStringLiteral("game.conf"));
    const QString problem = makeOddFile(kind, file);
    if (!problem.isEmpty())
        QSKIP(qPrintable(problem));
    const QString kindBefore = fileKind(file);
    const bool refused = kind != QLatin1String("dangling symlink"); // a missing file is skipped
    const QString refusal = QStringLiteral("Cannot read %1: Not a regular file.").arg(QDir::toNativeSeparators(file));

    const Watchdog watchdog(10000, QStringLiteral("%1 of a %2").arg(operation, kind));
    const QString savedCurrent = QDir::currentPath();
    Widget window;
    window.game_path = gameFolder;
    window.dosbox_conf = QStringLiteral("game");
    DialogAnswerer answerer;
    QList<DialogAnswerer::Seen> expected;

    if (operation == QLatin1String("load")) {
        const ScopedRegistry registry(Platform::joinPath(gameFolder, QStringLiteral("registry.ini")),
                                      QStringLiteral("[GAME]\nPATH=%1\nDOSBOXFOLDER=%1\nDOSBOXCONF=game\n").arg(gameFolder).toUtf8());
        QVERIFY(readSettings(window, QStringLiteral("GAME")));
        QCOMPARE(window.basic_page->output_combo->currentText(), QStringLiteral("Surface"));
    } else if (operation == QLatin1String("save")) {
        window.save_button->click();
        if (refused)
            expected.append({"warning", "Velmora Error", refusal, QString()});
    } else if (client) {
        const QString emulatorFolder = emulatorThatExits();
        window.dosbox_folder = emulatorFolder;
        window.game_mode = 1;
        window.show();
        answerer.queueAnswer(QStringLiteral("10.0.0.1"));
        window.start_button->click();
        // The file offers no address; the start goes ahead all the same.
        expected.append({"input", "Host IP", QString(), "Host IP"});
        if (refused)
            expected.append({"warning", "Velmora Error", refusal, QString()});
        QVERIFY(!window.isVisible());
        QDir::setCurrent(savedCurrent);
    } else {
        QString error;
        QVERIFY(!ConfigFile::writeLines(file, {QStringLiteral("[sdl]")}, &error));
        QCOMPARE(error, refused ? QStringLiteral("Not a regular file") : QString::fromLocal8Bit(std::strerror(ENOENT)));
    }

    QCOMPARE(answerer.seen.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(answerer.seen.at(i).kind, expected.at(i).kind);
        QCOMPARE(answerer.seen.at(i).title, expected.at(i).title);
        QCOMPARE(answerer.seen.at(i).text, expected.at(i).text);
    }
    QCOMPARE(fileKind(file), kindBefore);
    QVERIFY(!QFileInfo::exists(file + QStringLiteral(".gone")));
}

void TestFileSafety::syncFailureKeepsOldFile_data()
{
    QTest::addColumn<bool>("hardLink"); // a second name makes the save write in place
    QTest::addColumn<QString>("inject");
    QTest::addColumn<QString>("after"); // the file's content afterwards: "old", "new" or "any"
    QTest::addColumn<bool>("backupKept");

    QTest::newRow("new file's sync fails") << false << "fdatasync:error=EIO:when=1" << "old" << false;
    // The new file has taken the old one's place, but its name may not be on the disk: said so.
    QTest::newRow("folder's sync after the rename fails") << false << "fsync:error=EIO:when=1" << "new" << false;
    QTest::newRow("in place, the backup's sync fails") << true << "fdatasync:error=EIO:when=1" << "old" << false;
    QTest::newRow("in place, the file's sync fails, old content put back")
            << true << "fdatasync:error=EIO:when=2" << "old" << false;
    QTest::newRow("in place, putting the old content back fails too")
            << true << "fdatasync:error=EIO:when=2+" << "any" << true;
}

void TestFileSafety::syncFailureKeepsOldFile()
{
    QFETCH(bool, hardLink);
    QFETCH(QString, inject);
    QFETCH(QString, after);
    QFETCH(bool, backupKept);
    const QString unusable = straceUnusable();
    if (!unusable.isEmpty())
        QSKIP(qPrintable(unusable));

    const QString gameFolder = folder(QStringLiteral("sync"));
    const QString file = Platform::joinPath(gameFolder, QStringLiteral("game.conf"));
    const QByteArray old = oldContent(2000);
    writeFile(file, old);
    if (hardLink)
        QVERIFY(addSecondName(file));
    const QStringList before = entries(gameFolder);

    bool killed = false;
    QString output;
    const int code = runUnderStrace({QStringLiteral("-e"), QStringLiteral("inject=") + inject}, QStringLiteral(REWRITE_HELPER),
                                    {file, QStringLiteral("1500")}, &killed, &output);

    QCOMPARE(code, 1);
    QVERIFY2(output.startsWith(QString::fromLocal8Bit(std::strerror(EIO))), qPrintable(output));
    if (after == QLatin1String("old"))
        QCOMPARE(readFile(file), old);
    else if (after == QLatin1String("new"))
        QCOMPARE(readFile(file), newContent(1500));
    const QList<QByteArray> backups = backupsIn(gameFolder);
    QCOMPARE(backups.size(), backupKept ? 1 : 0);
    if (backupKept) {
        QCOMPARE(backups.at(0), old);
        QVERIFY2(output.contains(QStringLiteral("the old content is kept in %1/game.conf.velmora-backup-").arg(gameFolder)),
                 qPrintable(output));
    } else {
        QCOMPARE(entries(gameFolder), before);
    }
}

void TestFileSafety::killLeavesWholeVersion_data()
{
    QTest::addColumn<QString>("path"); // "new file", "hard link" or "read-only folder"
    QTest::addColumn<QString>("syscall");
    QTest::addColumn<int>("when");

    // The old file has 20,000 lines (930 KB), the new one 16,000 (650 KB): the new content takes
    // 10 or 11 writes of 64 KB, a backup of the old one 15 more before them.
    for (int when : {1, 10})
        QTest::addRow("new file, write %d", when) << "new file" << "pwrite64" << when;
    QTest::newRow("new file, sync") << "new file" << "fdatasync" << 1;
    QTest::newRow("new file, rename") << "new file" << "renameat" << 1;
    // The backup has just begun, the new content is about to begin, is half written, is written.
    for (int when : {1, 16, 20, 24})
        QTest::addRow("hard link, write %d", when) << "hard link" << "pwrite64" << when;
    QTest::newRow("hard link, backup's sync") << "hard link" << "fdatasync" << 1;
    QTest::newRow("hard link, room") << "hard link" << "fallocate" << 1;
    QTest::newRow("hard link, cut to length") << "hard link" << "ftruncate" << 1;
    QTest::newRow("hard link, file's sync") << "hard link" << "fdatasync" << 2;
    QTest::newRow("hard link, backup's removal") << "hard link" << "unlinkat" << 1;
    for (int when : {10, 20})
        QTest::addRow("read-only folder, write %d", when) << "read-only folder" << "pwrite64" << when;
    QTest::newRow("read-only folder, cut to length") << "read-only folder" << "ftruncate" << 1;
}

// A save killed at a chosen system call leaves the file whole, old or new, or else a whole backup;
// a later save works and leaves such a backup alone.
void TestFileSafety::killLeavesWholeVersion()
{
    QFETCH(QString, path);
    QFETCH(QString, syscall);
    QFETCH(int, when);
    const QString unusable = straceUnusable();
    if (!unusable.isEmpty())
        QSKIP(qPrintable(unusable));

    const QString gameFolder = folder(QStringLiteral("kill"));
    const QString file = Platform::joinPath(gameFolder, QStringLiteral("game.conf"));
    const QByteArray old = oldContent(20000);
    const QByteArray written = newContent(16000);
    writeFile(file, old);
    if (path == QLatin1String("hard link"))
        QVERIFY(addSecondName(file));
    std::unique_ptr<Unwritable> readOnly;
    if (path == QLatin1String("read-only folder")) {
        readOnly = std::make_unique<Unwritable>(gameFolder);
        if (!readOnly->ok())
            QSKIP(qPrintable(readOnly->error()));
    }
    const QString backupFolder = readOnly ? cache() : gameFolder;

    bool killed = false;
    QString output;
    runUnderStrace({QStringLiteral("-e"), QStringLiteral("inject=%1:signal=SIGKILL:when=%2").arg(syscall).arg(when)},
                   QStringLiteral(REWRITE_HELPER), {file, QStringLiteral("16000")}, &killed, &output);
    QVERIFY2(killed, qPrintable(QStringLiteral("the save was not killed: %1").arg(output)));

    const QByteArray now = readFile(file);
    const QList<QByteArray> backups = backupsIn(backupFolder);
    const bool fileWhole = now == old || now == written;
    if (path == QLatin1String("new file"))
        QVERIFY2(fileWhole, "the file is neither the old nor the new one");
    else
        QVERIFY2(fileWhole || backups.contains(old), "neither the file nor a backup holds a whole version");

    // The next save goes through and leaves what an earlier kill left alone.
    QString error;
    QVERIFY2(ConfigFile::rewriteLines(file, [](QStringList) { return newLines(16000); }, &error) == ConfigFile::Result::Written, qPrintable(error));
    QCOMPARE(readFile(file), written);
    if (path == QLatin1String("hard link"))
        QCOMPARE(readFile(file + QStringLiteral(".link")), written);
    QCOMPARE(backupsIn(backupFolder), backups);
}

void TestFileSafety::fullDiskInPlaceLeavesFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("room"); // bytes left free on the disk, beyond the new content's reach

    // The old file is 40 KB, the new one 130 KB.
    QTest::newRow("no room for the backup") << "hard link" << qint64(8 * 1024);
    QTest::newRow("room for the backup, none for the new content") << "hard link" << qint64(64 * 1024);
    QTest::newRow("folder takes no new file, backup in the cache") << "read-only folder" << qint64(8 * 1024);
}

void TestFileSafety::fullDiskInPlaceLeavesFile()
{
    QFETCH(QString, kind);
    QFETCH(qint64, room);

    const QString disk = folder(QStringLiteral("full"));
    const ScopedTmpfs tmpfs(disk, "size=512k");
    if (!tmpfs.ok())
        QSKIP(qPrintable(tmpfs.error()));
    const QString gameFolder = Platform::joinPath(disk, QStringLiteral("game"));
    QVERIFY(QDir().mkpath(gameFolder));
    const QString file = Platform::joinPath(gameFolder, QStringLiteral("game.conf"));
    const QByteArray old = oldContent(900);
    writeFile(file, old);
    if (kind == QLatin1String("hard link"))
        QVERIFY(addSecondName(file));
    writeFile(Platform::joinPath(disk, QStringLiteral("filler")), QByteArray(freeBytes(disk) - room, 'x'));
    const QStringList lines = newLines(3500);
    QVERIFY(freeBytes(disk) < ConfigFile::joinLines(lines).size() - old.size());
    std::unique_ptr<Unwritable> readOnly;
    if (kind == QLatin1String("read-only folder")) {
        readOnly = std::make_unique<Unwritable>(gameFolder);
        if (!readOnly->ok())
            QSKIP(qPrintable(readOnly->error()));
    }
    const QStringList before = entries(gameFolder);

    QString error;
    QVERIFY(!ConfigFile::writeLines(file, lines, &error));

    QCOMPARE(error, QString::fromLocal8Bit(std::strerror(ENOSPC)));
    QCOMPARE(readFile(file), old);
    QCOMPARE(entries(gameFolder), before);
    QCOMPARE(backupsIn(cache()).size(), 0);
}

void TestFileSafety::saveKeepsIdentity_data()
{
    QTest::addColumn<QString>("aspect");
    QTest::newRow("owner and group") << "owner";
    QTest::newRow("hard link") << "hard link";
    QTest::newRow("user attribute") << "user attribute";
    QTest::newRow("access ACL") << "access ACL";
}

void TestFileSafety::saveKeepsIdentity()
{
    QFETCH(QString, aspect);

    const QString gameFolder = folder(QStringLiteral("identity"));
    const QString file = Platform::joinPath(gameFolder, QStringLiteral("game.conf"));
    const QString link = file + QStringLiteral(".link");
    writeFile(file, oldContent(10));
    const unsigned long long inode = inodeOf(file);
    unsigned nobody = 0, nogroup = 0;
    QString problem = nobodyIds(&nobody, &nogroup);
    // An ACL entry for nobody, as setfacl -m u:nobody:rw gives it: version 2, then entries of tag,
    // permissions and id: the owner rw, nobody rw, the group r, the mask rw, others r.
    QByteArray acl;
    const auto add32 = [&acl](quint32 value) { acl.append(reinterpret_cast<const char *>(&value), 4); };
    const auto entry = [&acl, &add32](quint16 tag, quint16 permissions, quint32 id) {
        acl.append(reinterpret_cast<const char *>(&tag), 2);
        acl.append(reinterpret_cast<const char *>(&permissions), 2);
        add32(id);
    };
    add32(2);
    entry(0x01, 6, quint32(-1));
    entry(0x02, 6, nobody);
    entry(0x04, 4, quint32(-1));
    entry(0x10, 6, quint32(-1));
    entry(0x20, 4, quint32(-1));

    if (aspect == QLatin1String("owner")) {
        if (problem.isEmpty() && geteuid() != 0)
            problem = QStringLiteral("only root may give a file to nobody");
        if (problem.isEmpty())
            problem = changeOwner(file, nobody, nogroup);
    } else if (aspect == QLatin1String("hard link")) {
        if (::link(QFile::encodeName(file).constData(), QFile::encodeName(link).constData()) != 0)
            problem = QString::fromLocal8Bit(std::strerror(errno));
    } else if (aspect == QLatin1String("user attribute")) {
        problem = setAttribute(file, "user.velmora.origin", "kept");
    } else if (problem.isEmpty()) {
        problem = setAttribute(file, "system.posix_acl_access", acl);
    }
    if (!problem.isEmpty())
        QSKIP(qPrintable(problem));
    const QFile::Permissions permissions = QFile::permissions(file);

    QString error;
    QVERIFY2(ConfigFile::rewriteLines(file, [](QStringList) { return newLines(20); }, &error) == ConfigFile::Result::Written, qPrintable(error));

    QCOMPARE(readFile(file), newContent(20));
    QCOMPARE(QFile::permissions(file), permissions);
    if (aspect == QLatin1String("hard link")) {
        QCOMPARE(readFile(link), newContent(20));
        QCOMPARE(inodeOf(file), inode);
        QCOMPARE(inodeOf(link), inode);
        QCOMPARE(entries(gameFolder), (QStringList{"game.conf", "game.conf.link"}));
        return;
    }
    // A new file took the old one's place, and took over what made the old one.
    QVERIFY(inodeOf(file) != inode);
    if (aspect == QLatin1String("owner")) {
        unsigned user = 0, group = 0;
        QVERIFY(ownerOf(file, &user, &group));
        QCOMPARE(user, nobody);
        QCOMPARE(group, nogroup);
    } else if (aspect == QLatin1String("user attribute")) {
        QCOMPARE(attribute(file, "user.velmora.origin"), QByteArray("kept"));
    } else {
        QCOMPARE(attribute(file, "system.posix_acl_access"), acl);
    }
}

// A new emulator folder whose emulator ends at once.
QString TestFileSafety::emulatorThatExits()
{
    const QString emulatorFolder = folder(QStringLiteral("emulator"));
    const QString emulator = Platform::joinPath(emulatorFolder, Platform::emulatorFileName());
    writeFile(emulator, "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(emulator, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return emulatorFolder;
}

// A folder of the user "nobody" below the test's folder, which nobody can reach.
QString TestFileSafety::nobodysFolder(const QString &name, QString *problem)
{
    unsigned nobody = 0, nogroup = 0;
    *problem = geteuid() != 0 ? QStringLiteral("only root can act as another user") : nobodyIds(&nobody, &nogroup);
    if (problem->isEmpty())
        *problem = straceUnusable(); // strace -u runs nobody's commands
    const QString path = folder(name);
    if (problem->isEmpty() && !QFile::setPermissions(m_dir.path(), QFile::permissions(m_dir.path()) | QFile::ExeOther))
        *problem = QStringLiteral("cannot open %1 to other users").arg(m_dir.path());
    if (problem->isEmpty())
        *problem = changeOwner(path, nobody, nogroup);
    return path;
}

void TestFileSafety::swappedNameNeverRedirects_data()
{
    QTest::addColumn<QString>("swapped"); // "file" or "folder": what nobody puts a link in the place of
    QTest::addColumn<QString>("when");    // "before", "after the read" or "before the rename"
    QTest::addColumn<QString>("target");  // where the link leads, in the test's folder
    QTest::addColumn<int>("result");      // what the save comes to, a ConfigFile::Result
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("savedTo"); // the file that holds the new content afterwards; empty for none

    using R = ConfigFile::Result;
    const QString otherOwners = QStringLiteral("The symbolic link %1/game.conf and the file it leads to have different owners");
    const QString changed = QStringLiteral("Another file took its name meanwhile");
    QTest::newRow("link before the save, to a root-only file")
            << "file" << "before" << "secret/game.conf" << int(R::ReadFailed) << otherOwners << "";
    QTest::newRow("link before the save, to no file")
            << "file" << "before" << "secret/none.conf" << int(R::Missing) << QString::fromLocal8Bit(std::strerror(ENOENT)) << "";
    QTest::newRow("link before the save, to nobody's own file")
            << "file" << "before" << "home/game/other.conf" << int(R::Written) << "" << "home/game/other.conf";
    QTest::newRow("after the read, to a root-only file")
            << "file" << "after the read" << "secret/game.conf" << int(R::WriteFailed) << changed << "";
    QTest::newRow("after the read, to no file") << "file" << "after the read" << "secret/none.conf" << int(R::WriteFailed) << changed << "";
    // The name was checked already: the new file takes the place of the link, in the game's folder.
    QTest::newRow("right before the rename, to a root-only file")
            << "file" << "before the rename" << "secret/game.conf" << int(R::Written) << "" << "home/game/game.conf";
    QTest::newRow("folder after the read, to a root-only folder")
            << "folder" << "after the read" << "secret" << int(R::Written) << "" << "home/game.moved/game.conf";
}

// Root saves a file in a folder of nobody, who puts a symbolic link in its place or in the place of
// its folder: the save never writes through the link, and never makes a file where it leads.
void TestFileSafety::swappedNameNeverRedirects()
{
    QFETCH(QString, swapped);
    QFETCH(QString, when);
    QFETCH(QString, target);
    QFETCH(int, result);
    QFETCH(QString, message);
    QFETCH(QString, savedTo);

    QString problem;
    const QString home = nobodysFolder(QStringLiteral("home"), &problem);
    if (!problem.isEmpty())
        QSKIP(qPrintable(problem));
    const QString top = QFileInfo(home).absolutePath();
    // A path of the table: below nobody's folder "home", or else below the test's folder.
    const auto at = [&top, &home](const QString &relative) {
        return relative.startsWith(QLatin1String("home")) ? home + relative.mid(4) : top + QLatin1Char('/') + relative;
    };
    const QString secret = top + QStringLiteral("/secret");
    QVERIFY(QDir().mkpath(secret));
    QVERIFY(QFile::setPermissions(secret, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    writeFile(secret + QStringLiteral("/game.conf"), "root only\n");
    QVERIFY(QFile::setPermissions(secret + QStringLiteral("/game.conf"), QFile::ReadOwner | QFile::WriteOwner));
    const QFile::Permissions secretPermissions = QFile::permissions(secret + QStringLiteral("/game.conf"));

    unsigned nobody = 0, nogroup = 0;
    nobodyIds(&nobody, &nogroup);
    const QString gameFolder = home + QStringLiteral("/game");
    const QString file = gameFolder + QStringLiteral("/game.conf");
    const QByteArray old = oldContent(50);
    writeFile(file, old);
    writeFile(gameFolder + QStringLiteral("/other.conf"), old);
    for (const QString &path : {gameFolder, file, gameFolder + QStringLiteral("/other.conf")})
        QCOMPARE(changeOwner(path, nobody, nogroup), QString());
    const QString swappedPath = swapped == QLatin1String("folder") ? gameFolder : file;
    const auto swap = [&] {
        const QString failed = swapForLinkAsNobody(swappedPath, at(target));
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    };

    ConfigFile::Result came = ConfigFile::Result::Written;
    QString error;
    if (when == QLatin1String("before the rename")) {
        // The helper is held at its rename long enough for nobody to swap the name behind the check.
        QProcess save;
        startUnderStrace(save, {QStringLiteral("-e"), QStringLiteral("inject=renameat:delay_enter=2000000")},
                         QStringLiteral(REWRITE_HELPER), {file, QStringLiteral("20")});
        const QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired() && !entries(gameFolder).join(QLatin1Char(' ')).contains(QLatin1String(".velmora-new-")))
            QThread::msleep(2);
        QVERIFY2(!deadline.hasExpired(), "the new file never got a name");
        QThread::msleep(300);
        swap();
        QVERIFY(save.waitForFinished(30000));
        error = QString::fromLocal8Bit(save.readAllStandardError()).trimmed();
        QCOMPARE(save.exitCode(), 0);
    } else {
        if (when == QLatin1String("before"))
            swap();
        came = ConfigFile::rewriteLines(file, [&](QStringList) {
            if (when == QLatin1String("after the read"))
                swap();
            return newLines(20);
        }, &error);
    }

    QCOMPARE(int(came), result);
    QCOMPARE(error, message.contains(QLatin1String("%1")) ? message.arg(gameFolder) : message);
    QCOMPARE(readFile(secret + QStringLiteral("/game.conf")), QByteArray("root only\n"));
    QCOMPARE(QFile::permissions(secret + QStringLiteral("/game.conf")), secretPermissions);
    QCOMPARE(entries(secret), QStringList{QStringLiteral("game.conf")});
    if (!savedTo.isEmpty())
        QCOMPARE(readFile(at(savedTo)), newContent(20));
    // The old content is where nobody moved it, unless the save wrote over it.
    const QString moved = swappedPath + QStringLiteral(".moved") + (swapped == QLatin1String("folder") ? QStringLiteral("/game.conf") : QString());
    if (at(savedTo) != moved)
        QCOMPARE(readFile(moved), old);
}

void TestFileSafety::linkJudgedByWhatItReaches_data()
{
    QTest::addColumn<QString>("way");     // how nobody leads the save to a file of root's
    QTest::addColumn<QString>("file");    // the game's file that nobody turns
    QTest::addColumn<QString>("message"); // %1: the game folder
    QTest::addColumn<QString>("savedTo"); // below the game folder; empty when nothing is written

    const QString otherOwners = QStringLiteral("The symbolic link %1/%2 and the file it leads to have different owners");
    // A link to a file that nobody holds open in a mount namespace of its own, where nobody's folder
    // is mounted over root's: followed, the link leads to nobody's file; its text names root's.
    QTest::newRow("namespace, save") << "namespace" << "game.conf" << otherOwners.arg("%1", "game.conf") << "";
    // The dialog offers no host from root's file either.
    QTest::newRow("namespace, client file")
            << "namespace" << "game_client.conf"
            << QStringLiteral("Cannot read %1/game_client.conf: %2.").arg("%1", otherOwners.arg("%1", "game_client.conf")) << "";
    // The link is swapped for one to root's file while the save reads the text of the link it opened.
    QTest::newRow("link swapped while its text is read") << "swapped" << "game.conf" << "" << "other.conf";
    // The link "a/../../secret-N/game.conf" leads to nobody's file until nobody moves "a" up a folder
    // once the walk has opened it; then the two ".." end in root's folder.
    QTest::newRow("folder moved under the walk") << "moved" << "game.conf" << otherOwners.arg("%1", "game.conf") << "";
    // Where the system lets a user link any file, nobody gives root's file a second name in its folder.
    QTest::newRow("hard link") << "hard link" << "game.conf"
                               << "It has another name (a hard link) that another user may have made" << "";
}

// Root saves in a folder of nobody, who leads the save to a file only root may read: the save is
// refused, or it writes the file nobody owns, and root's file stays as it was.
void TestFileSafety::linkJudgedByWhatItReaches()
{
    QFETCH(QString, way);
    QFETCH(QString, file);
    QFETCH(QString, message);
    QFETCH(QString, savedTo);

    QString problem;
    const QString home = nobodysFolder(QStringLiteral("home"), &problem);
    if (!problem.isEmpty())
        QSKIP(qPrintable(problem));
    unsigned nobody = 0, nogroup = 0;
    nobodyIds(&nobody, &nogroup);
    const QString top = QFileInfo(home).absolutePath();
    const QString gameFolder = home + QStringLiteral("/game");
    const QString path = gameFolder + QLatin1Char('/') + file;
    const QByteArray rootOnly = "IPXNET CONNECT 10.6.6.6\n";
    // Root's file, in a folder only root may enter, and another in a folder anyone may pass.
    const QString secretFolder = folder(QStringLiteral("secret"));
    const QString secretName = QFileInfo(secretFolder).fileName();
    const QString secret = secretFolder + QLatin1Char('/') + file;
    const QString shadow = folder(QStringLiteral("shadow")) + QStringLiteral("/shadow.conf");
    for (const QString &rootsFile : {secret, shadow}) {
        writeFile(rootsFile, rootOnly);
        QVERIFY(QFile::setPermissions(rootsFile, QFile::ReadOwner | QFile::WriteOwner));
    }
    QVERIFY(QFile::setPermissions(secretFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const unsigned long long secretInode = inodeOf(secret);
    const unsigned long long shadowInode = inodeOf(shadow);

    // Nobody's own files: its game's file, another beside it, and one in a folder of its own of the
    // same name as root's folder.
    const QByteArray old = oldContent(20);
    const QString ownSecretFolder = home + QLatin1Char('/') + secretName;
    for (const QString &own : {path, gameFolder + QStringLiteral("/other.conf"), ownSecretFolder + QLatin1Char('/') + file})
        writeFile(own, old);
    QVERIFY(QDir().mkpath(gameFolder + QStringLiteral("/a")));
    for (const QString &owned : {gameFolder, gameFolder + QStringLiteral("/a"), ownSecretFolder}) {
        QDir dir(owned);
        for (const QString &name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            QCOMPARE(changeOwner(dir.filePath(name), nobody, nogroup), QString());
        QCOMPARE(changeOwner(owned, nobody, nogroup), QString());
    }
    const auto nobodysLink = [&](const QString &target) {
        QVERIFY(::unlink(QFile::encodeName(path).constData()) == 0);
        QVERIFY(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) == 0);
        QVERIFY(::lchown(QFile::encodeName(path).constData(), nobody, nogroup) == 0);
    };

    QProcess holder; // nobody's process in its own namespaces
    std::unique_ptr<QScopeGuard<std::function<void()>>> hardLinks;
    if (way == QLatin1String("namespace")) {
        holder.start(QStringLiteral("setpriv"),
                     {QStringLiteral("--reuid=%1").arg(nobody), QStringLiteral("--regid=%1").arg(nogroup),
                      QStringLiteral("--clear-groups"), QStringLiteral("unshare"), QStringLiteral("-Urm"), QStringLiteral("sh"),
                      QStringLiteral("-c"),
                      QStringLiteral("mount --bind \"$1\" \"$2\" && exec 3< \"$2/$3\" && echo ready && exec sleep 60"),
                      QStringLiteral("sh"), ownSecretFolder, secretFolder, file});
        if (!holder.waitForReadyRead(10000) || holder.readAllStandardOutput().trimmed() != "ready")
            QSKIP(qPrintable(QStringLiteral("nobody cannot mount in a namespace of its own here: %1")
                                     .arg(QString::fromLocal8Bit(holder.readAllStandardError()).trimmed())));
        const QString swapped = swapForLinkAsNobody(path, QStringLiteral("/proc/%1/fd/3").arg(holder.processId()));
        QVERIFY2(swapped.isEmpty(), qPrintable(swapped));
    } else if (way == QLatin1String("hard link")) {
        QFile setting(QStringLiteral("/proc/sys/fs/protected_hardlinks"));
        QByteArray protection;
        if (setting.open(QIODevice::ReadOnly))
            protection = setting.readAll().trimmed();
        setting.close();
        if (protection.isEmpty() || !setting.open(QIODevice::WriteOnly) || setting.write("0\n") < 0 || !setting.flush())
            QSKIP("cannot let users link other users' files (fs.protected_hardlinks)");
        setting.close();
        hardLinks = std::make_unique<QScopeGuard<std::function<void()>>>(std::function<void()>([protection] {
            QFile setting(QStringLiteral("/proc/sys/fs/protected_hardlinks"));
            if (setting.open(QIODevice::WriteOnly))
                setting.write(protection + '\n');
        }));
        const QString linked = runAsNobody(QStringLiteral("mv -- \"$2\" \"$2.moved\" && ln -- \"$1\" \"$2\""), {shadow, path});
        QVERIFY2(linked.isEmpty(), qPrintable(linked));
    }

    QString error;
    QList<DialogAnswerer::Seen> dialogs;
    if (way == QLatin1String("swapped") || way == QLatin1String("moved")) {
        const bool swapped = way == QLatin1String("swapped");
        if (swapped)
            nobodysLink(QStringLiteral("other.conf"));
        else
            nobodysLink(QStringLiteral("a/../../%1/game.conf").arg(secretName));
        // The helper is held at the call, counted in a run of its own, that reads the link's text or
        // opens "a", long enough for nobody to change the names behind it.
        const QString syscall = swapped ? QStringLiteral("readlinkat") : QStringLiteral("openat");
        const QList<int> calls = straceCallNumbers(syscall, swapped ? QStringLiteral("other.conf") : QStringLiteral("\"a\""),
                                                   QStringLiteral(REWRITE_HELPER), {path, QStringLiteral("20")});
        QVERIFY2(!calls.isEmpty(), qPrintable(QStringLiteral("the helper made no such call of %1").arg(syscall)));
        for (const QString &own : {gameFolder + QStringLiteral("/other.conf"), ownSecretFolder + QStringLiteral("/game.conf")})
            writeFile(own, old);
        QProcess save;
        startUnderStrace(save, {QStringLiteral("-e"), QStringLiteral("inject=%1:%2=2000000:when=%3")
                                        .arg(syscall, swapped ? "delay_enter" : "delay_exit").arg(calls.first())},
                         QStringLiteral(REWRITE_HELPER), {path, QStringLiteral("20")});
        QVERIFY2(waitUntilHeldIn(save, swapped ? SYS_readlinkat : SYS_openat, 20000), "the helper was never held");
        const QString changed = swapped ? swapForLinkAsNobody(path, secret)
                                        : runAsNobody(QStringLiteral("mv -- \"$1/a\" \"$2/a\""), {gameFolder, home});
        QVERIFY2(changed.isEmpty(), qPrintable(changed));
        QVERIFY(save.waitForFinished(30000));
        error = QString::fromLocal8Bit(save.readAllStandardError()).trimmed();
        QCOMPARE(save.exitCode(), savedTo.isEmpty() ? 1 : 0);
    } else if (file == QLatin1String("game_client.conf")) {
        const QString emulatorFolder = emulatorThatExits();
        const QString savedCurrent = QDir::currentPath();
        Widget window;
        window.game_path = gameFolder;
        window.dosbox_conf = QStringLiteral("game");
        window.dosbox_folder = emulatorFolder;
        window.game_mode = 1;
        window.show();
        DialogAnswerer answerer;
        answerer.queueAnswer(QStringLiteral("10.0.0.1"));
        window.start_button->click();
        QDir::setCurrent(savedCurrent);
        QCOMPARE(answerer.seen.size(), 2);
        QCOMPARE(answerer.seen.at(0).kind, QStringLiteral("input"));
        QCOMPARE(answerer.seen.at(0).text, QString()); // nothing offered from root's file
        QCOMPARE(answerer.seen.at(1).title, QStringLiteral("Velmora Error"));
        error = answerer.seen.at(1).text;
    } else {
        const ConfigFile::Result result = ConfigFile::rewriteLines(path, [](QStringList) { return newLines(20); }, &error);
        QCOMPARE(int(result), int(way == QLatin1String("hard link") ? ConfigFile::Result::WriteFailed : ConfigFile::Result::ReadFailed));
    }

    QCOMPARE(error, message.contains(QLatin1String("%1")) ? message.arg(gameFolder) : message);
    for (const auto &[rootsFile, inode] : {std::pair{secret, secretInode}, std::pair{shadow, shadowInode}}) {
        QCOMPARE(readFile(rootsFile), rootOnly);
        QCOMPARE(inodeOf(rootsFile), inode);
    }
    QCOMPARE(entries(secretFolder), QStringList{file});
    if (!savedTo.isEmpty())
        QCOMPARE(readFile(gameFolder + QLatin1Char('/') + savedTo), newContent(20));
    for (const QString &name : entries(gameFolder))
        QVERIFY2(!name.contains(QLatin1String(".velmora-")), qPrintable(name));
}

void TestFileSafety::folderThatRefusesRenameIsWrittenInPlace_data()
{
    QTest::addColumn<QString>("folderKind");
    QTest::newRow("shared sticky folder, another user's file, saved by nobody") << "sticky";
    QTest::newRow("append-only folder, saved by root") << "append-only";
}

// A folder that takes a new file but lets none take the old file's name: the file is written over,
// with its backup beside it or in the cache, and nothing is left behind.
void TestFileSafety::folderThatRefusesRenameIsWrittenInPlace()
{
    QFETCH(QString, folderKind);

    QString problem;
    const bool sticky = folderKind == QLatin1String("sticky");
    const QString gameFolder = sticky ? nobodysFolder(QStringLiteral("sticky"), &problem) : folder(QStringLiteral("append"));
    if (!problem.isEmpty())
        QSKIP(qPrintable(problem));
    const QString file = gameFolder + QStringLiteral("/game.conf");
    writeFile(file, oldContent(200));
    std::unique_ptr<QScopeGuard<std::function<void()>>> appendOnly;
    if (sticky) {
        QCOMPARE(changeOwner(gameFolder, 0, 0), QString());
        QCOMPARE(::chmod(QFile::encodeName(gameFolder).constData(), 01777), 0);
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0666), 0);
    } else {
        if (!setInodeFlag(gameFolder, FS_APPEND_FL, true, &problem))
            QSKIP(qPrintable(QStringLiteral("cannot make %1 append-only: %2").arg(gameFolder, problem)));
        appendOnly = std::make_unique<QScopeGuard<std::function<void()>>>(std::function<void()>([gameFolder] {
            QString ignored;
            setInodeFlag(gameFolder, FS_APPEND_FL, false, &ignored);
        }));
    }
    const unsigned long long inode = inodeOf(file);

    bool killed = false;
    QString output;
    const QStringList asNobody{QStringLiteral("-u"), QStringLiteral("nobody")};
    const int code = runUnderStrace(sticky ? asNobody : QStringList(), QStringLiteral(REWRITE_HELPER),
                                    {file, QStringLiteral("300")}, &killed, &output);

    QVERIFY2(code == 0, qPrintable(output));
    QCOMPARE(readFile(file), newContent(300));
    QCOMPARE(inodeOf(file), inode);
    unsigned user = 1, group = 1;
    QVERIFY(ownerOf(file, &user, &group));
    QCOMPARE(user, 0u);
    QCOMPARE(entries(gameFolder), QStringList{QStringLiteral("game.conf")});
    QCOMPARE(backupsIn(cache()).size(), 0);
}

// A folder that nobody may write to and pass but not read: the new file takes the old one's place,
// and the folder it cannot open to sync is no failure of the save.
void TestFileSafety::dropBoxFolderSaves()
{
    QString problem;
    const QString gameFolder = nobodysFolder(QStringLiteral("dropbox"), &problem);
    if (!problem.isEmpty())
        QSKIP(qPrintable(problem));
    const QString file = gameFolder + QStringLiteral("/game.conf");
    writeFile(file, oldContent(20));
    unsigned nobody = 0, nogroup = 0;
    nobodyIds(&nobody, &nogroup);
    QCOMPARE(changeOwner(file, nobody, nogroup), QString());
    QCOMPARE(::chmod(QFile::encodeName(gameFolder).constData(), 0300), 0);

    bool killed = false;
    QString output;
    const int code = runUnderStrace({QStringLiteral("-u"), QStringLiteral("nobody")}, QStringLiteral(REWRITE_HELPER),
                                    {file, QStringLiteral("30")}, &killed, &output);

    QVERIFY2(code == 0, qPrintable(output));
    QCOMPARE(output, QString());
    QCOMPARE(readFile(file), newContent(30));
    QCOMPARE(entries(gameFolder), QStringList{QStringLiteral("game.conf")});
}

void TestFileSafety::failedExistenceCheckIsReported_data()
{
    QTest::addColumn<QString>("mode");    // "write" makes a missing file; "rewrite" leaves it alone
    QTest::addColumn<QString>("syscall"); // the first call of it on the name fails
    QTest::newRow("write, finding the file") << "write" << "openat";
    QTest::newRow("write, opening the file") << "write" << "newfstatat";
    QTest::newRow("rewrite, finding the file") << "rewrite" << "openat";
}

// Only "no such file" makes a file new: an I/O error when the name is looked at is reported, and a
// file with another name (a hard link) keeps it.
void TestFileSafety::failedExistenceCheckIsReported()
{
    QFETCH(QString, mode);
    QFETCH(QString, syscall);
    const QString unusable = straceUnusable();
    if (!unusable.isEmpty())
        QSKIP(qPrintable(unusable));

    const QString gameFolder = folder(QStringLiteral("exists"));
    const QString file = Platform::joinPath(gameFolder, QStringLiteral("game.conf"));
    const QByteArray old = oldContent(50);
    writeFile(file, old);
    QVERIFY(addSecondName(file));
    QStringList arguments{file, QStringLiteral("10")};
    if (mode == QLatin1String("write"))
        arguments << QStringLiteral("write");

    // The calls before it are the same in every run of the helper: count them in one.
    const QList<int> looks = straceCallNumbers(syscall, QStringLiteral("\"game.conf\""), QStringLiteral(REWRITE_HELPER), arguments);
    QVERIFY2(!looks.isEmpty(), "the helper never looked at game.conf");
    const int number = looks.first();
    writeFile(file, old);

    bool killed = false;
    QString output;
    const int code = runUnderStrace({QStringLiteral("-e"), QStringLiteral("inject=%1:error=EIO:when=%2").arg(syscall).arg(number)},
                                    QStringLiteral(REWRITE_HELPER), arguments, &killed, &output);

    QCOMPARE(code, 1);
    QCOMPARE(output, QString::fromLocal8Bit(std::strerror(EIO)));
    QCOMPARE(readFile(file), old);
    QCOMPARE(inodeOf(file), inodeOf(file + QStringLiteral(".link")));
    QCOMPARE(entries(gameFolder), (QStringList{"game.conf", "game.conf.link"}));
}

void TestFileSafety::unusableBackupFolderIsNamed_data()
{
    QTest::addColumn<QString>("cache"); // what stands where the cache folder is looked for

    QTest::newRow("a file where a folder should be") << "file";
    QTest::newRow("a folder that takes no new folder") << "unwritable folder";
}

// A file written in place whose backup can go neither beside it nor into the cache: the message
// names the cache folder and why it cannot take the backup, and the file stays as it was.
void TestFileSafety::unusableBackupFolderIsNamed()
{
    QFETCH(QString, cache);

    const QString gameFolder = folder(QStringLiteral("nobackup"));
    const QString file = Platform::joinPath(gameFolder, QStringLiteral("game.conf"));
    const QByteArray old = oldContent(50);
    writeFile(file, old);
    QString cacheHome = Platform::joinPath(folder(QStringLiteral("cachehome")), QStringLiteral("cache"));
    int reason = ENOTDIR;
    std::unique_ptr<Unwritable> noNewFolder;
    if (cache == QLatin1String("file")) {
        writeFile(cacheHome, "a file where the cache folder should be\n");
    } else {
        QVERIFY(QDir().mkpath(cacheHome));
        noNewFolder = std::make_unique<Unwritable>(cacheHome);
        if (!noNewFolder->ok())
            QSKIP(qPrintable(noNewFolder->error()));
        reason = geteuid() == 0 ? EPERM : EACCES; // immutable for root, without write permission for others
    }
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheHome));
    const Unwritable readOnly(gameFolder);
    if (!readOnly.ok())
        QSKIP(qPrintable(readOnly.error()));

    QString error;
    QCOMPARE(ConfigFile::rewriteLines(file, [](QStringList) { return newLines(10); }, &error), ConfigFile::Result::WriteFailed);

    QCOMPARE(error, QStringLiteral("No backup could be made in %1/velmora/backups: %2").arg(cacheHome, QString::fromLocal8Bit(std::strerror(reason))));
    QCOMPARE(readFile(file), old);
}

// A backup that cannot be removed after the file was written over is named: the save says where the
// old content was left.
void TestFileSafety::unremovableBackupIsNamed()
{
    const QString unusable = straceUnusable();
    if (!unusable.isEmpty())
        QSKIP(qPrintable(unusable));
    const QString gameFolder = folder(QStringLiteral("unremovable"));
    const QString file = Platform::joinPath(gameFolder, QStringLiteral("game.conf"));
    const QByteArray old = oldContent(50);
    writeFile(file, old);
    // A second name makes the save write in place.
    QVERIFY(addSecondName(file));
    const QList<int> removals = straceCallNumbers(QStringLiteral("unlinkat"), QStringLiteral(".velmora-backup-"),
                                                  QStringLiteral(REWRITE_HELPER), {file, QStringLiteral("10")});
    QCOMPARE(removals.size(), 1);
    writeFile(file, old);

    bool killed = false;
    QString output;
    const int code = runUnderStrace({QStringLiteral("-e"), QStringLiteral("inject=unlinkat:error=EIO:when=%1").arg(removals.first())},
                                    QStringLiteral(REWRITE_HELPER), {file, QStringLiteral("10")}, &killed, &output);

    QCOMPARE(code, 1);
    QCOMPARE(readFile(file), newContent(10));
    const QStringList backups = QDir(gameFolder).entryList({QStringLiteral("*.velmora-backup-*")}, QDir::Files | QDir::Hidden);
    QCOMPARE(backups.size(), 1);
    QCOMPARE(readFile(Platform::joinPath(gameFolder, backups.first())), old);
    QCOMPARE(output, QStringLiteral("%1 could not be removed: %2")
                             .arg(Platform::joinPath(gameFolder, backups.first()), QString::fromLocal8Bit(std::strerror(EIO))));
}

void TestFileSafety::longNameSaves_data()
{
    QTest::addColumn<bool>("hardLink"); // a second name makes the save write in place, with a backup
    QTest::newRow("new file in its place") << false;
    QTest::newRow("written in place") << true;
}

// A name as long as a name may be: the new file's and the backup's names are made shorter.
void TestFileSafety::longNameSaves()
{
    QFETCH(bool, hardLink);

    const QString gameFolder = folder(QStringLiteral("long"));
    const QString name = QString(250, QLatin1Char('g')) + QStringLiteral(".conf");
    QCOMPARE(QFile::encodeName(name).size(), 255);
    const QString file = Platform::joinPath(gameFolder, name);
    writeFile(file, oldContent(10));
    const QString link = Platform::joinPath(gameFolder, QStringLiteral("game.conf"));
    if (hardLink)
        QVERIFY(::link(QFile::encodeName(file).constData(), QFile::encodeName(link).constData()) == 0);

    QString error;
    QVERIFY2(ConfigFile::rewriteLines(file, [](QStringList) { return newLines(20); }, &error) == ConfigFile::Result::Written, qPrintable(error));

    QCOMPARE(readFile(file), newContent(20));
    if (hardLink)
        QCOMPARE(readFile(link), newContent(20));
    QCOMPARE(entries(gameFolder).size(), hardLink ? 2 : 1);
}

// A file larger than any configuration file is refused before it is read, also where the program
// has less address space than the file has bytes.
void TestFileSafety::hugeFileIsRefused()
{
#ifdef __SANITIZE_ADDRESS__
    QSKIP("AddressSanitizer needs more address space than the limit leaves");
#endif
    const QString file = Platform::joinPath(folder(QStringLiteral("huge")), QStringLiteral("game.conf"));
    QFile huge(file);
    QVERIFY(huge.open(QIODevice::WriteOnly));
    if (!huge.resize(8LL * 1024 * 1024 * 1024)) // sparse: it takes no room on the disk
        QSKIP(qPrintable(QStringLiteral("cannot make an 8 GB sparse file: %1").arg(huge.errorString())));
    huge.close();

    QProcess save;
    save.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("ulimit -v 2000000 && exec \"$0\" \"$@\""),
                                           QStringLiteral(REWRITE_HELPER), file, QStringLiteral("10")});
    QVERIFY(save.waitForFinished(60000));

    QCOMPARE(save.exitStatus(), QProcess::NormalExit);
    QCOMPARE(save.exitCode(), 1);
    QCOMPARE(QString::fromLocal8Bit(save.readAllStandardError()).trimmed(), QStringLiteral("File too large"));
    QCOMPARE(QFileInfo(file).size(), 8LL * 1024 * 1024 * 1024);
}

#endif

QTEST_MAIN(TestFileSafety)
#include "test_filesafety.moc"

// Checks the settings rewrite on arbitrary files. An input's bytes are split into lines as a
// configuration file is; its first seven lines are the values of the seven keys, in SettingsKeys
// order, and the lines after them are the file. An empty value for a list key stands for a list
// that shows no item, and for the sensitivity for a number the slider cannot show: the save keeps
// the lines of such a key.

#include "configfile.h"
#include "configsyntax.h"
#include "settingskeys.h"
#include "settingswriter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what, const QStringList &file, const QStringList &saved)
{
    std::fprintf(stderr, "settings rewrite: %s\n--- file\n%s--- saved\n%s---\n", what,
                 ConfigFile::joinLines(file).constData(), ConfigFile::joinLines(saved).constData());
    std::abort();
}

QString valueOf(const QString &keyLine, int key)
{
    return keyLine.mid(SettingsKeys::prefix(key).size());
}

// The key each line sets in its own section, or -1, as loading reads the lines.
QList<int> keysOf(const QStringList &lines)
{
    QList<int> keys;
    keys.reserve(lines.size());
    ConfigSyntax::Reader reader;
    for (const QString &line : lines)
        keys.append(SettingsKeys::keyOf(reader.next(line)));
    return keys;
}

bool isInsertable(const QString &line, const KeyLines &keyLines)
{
    if (line.isEmpty() || line == QLatin1String("[sdl]") || line == QLatin1String("[render]"))
        return true;
    for (const std::optional<QString> &keyLine : keyLines) {
        if (keyLine && line == *keyLine)
            return true;
    }
    return false;
}

// Every line of the file comes back once and in order, a key line as its key's new line (a key
// with no new line keeps its lines); besides them only the missing keys and at most two headers,
// each after an empty line, are added.
void checkKeepsLines(const QStringList &file, const QStringList &saved, const KeyLines &keyLines)
{
    const QList<int> fileKeys = keysOf(file);
    qsizetype next = 0;
    int added = 0;
    for (const QString &line : saved) {
        if (next < file.size()) {
            const int key = fileKeys.at(next);
            const bool rewritten = key >= 0 && keyLines[key];
            if (line == (rewritten ? *keyLines[key] : file.at(next))) {
                ++next;
                continue;
            }
        }
        if (!isInsertable(line, keyLines))
            fail("a line that is neither the file's nor one a save adds", file, saved);
        ++added;
    }
    if (next != file.size())
        fail("a line of the file is missing or out of order", file, saved);
    if (added > 2 * 2 + SettingsKeys::keyCount)
        fail("more lines added than seven keys and two headers", file, saved);
}

// Every key with a new value carries it on each of its lines in its own section, and reading the
// saved file back, as loading a game does, gives it that value.
void checkReadsBack(const QStringList &file, const QStringList &saved, const KeyLines &keyLines)
{
    const QList<int> savedKeys = keysOf(saved);
    for (qsizetype i = 0; i < saved.size(); ++i) {
        const int key = savedKeys.at(i);
        if (key >= 0 && keyLines[key] && saved.at(i) != *keyLines[key])
            fail("a key line with another value than the saved one", file, saved);
    }
    const SettingsKeys::Values values = SettingsKeys::readValues(ConfigFile::splitLines(ConfigFile::joinLines(saved)));
    for (int key = 0; key < SettingsKeys::keyCount; ++key) {
        if (keyLines[key] && values[key] != valueOf(*keyLines[key], key))
            fail("a key that does not read back as saved", file, saved);
    }
}

// A key with no line to write (a list that shows no item, a sensitivity the slider cannot show)
// keeps its lines in its own section as they were, and no line of it is added, so it keeps the
// value the file gave it.
void checkKeepsValueWithoutItem(const QStringList &file, const QStringList &saved, const KeyLines &keyLines)
{
    const QList<int> fileKeys = keysOf(file);
    const QList<int> savedKeys = keysOf(saved);
    const SettingsKeys::Values fileValues = SettingsKeys::readValues(file);
    const SettingsKeys::Values savedValues = SettingsKeys::readValues(saved);
    for (int key = 0; key < SettingsKeys::keyCount; ++key) {
        if (keyLines[key])
            continue;
        QStringList before;
        QStringList after;
        for (qsizetype i = 0; i < file.size(); ++i) {
            if (fileKeys.at(i) == key)
                before.append(file.at(i));
        }
        for (qsizetype i = 0; i < saved.size(); ++i) {
            if (savedKeys.at(i) == key)
                after.append(saved.at(i));
        }
        if (before != after || fileValues[key] != savedValues[key])
            fail("a key with no line to write lost or changed its lines", file, saved);
    }
}

// A second save changes nothing: not the lines, and not a byte of the file the first save wrote,
// whatever its line ends were.
void checkStable(const QStringList &file, const QStringList &saved, const KeyLines &keyLines)
{
    if (rewriteSettings(saved, keyLines) != saved)
        fail("a second save changes the lines", file, saved);
    const QByteArray written = ConfigFile::joinLines(saved);
    if (ConfigFile::joinLines(rewriteSettings(ConfigFile::splitLines(written), keyLines)) != written)
        fail("a second save of the written file changes its bytes", file, saved);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = ConfigFile::splitLines(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));

    KeyLines keyLines;
    for (int key = 0; key < SettingsKeys::keyCount; ++key) {
        // What a page shows: a value without a line end or blanks around it; for a list possibly
        // no item, and for the sensitivity possibly a number the slider cannot show.
        QString value = key < lines.size() ? lines.at(key) : QString();
        value.remove(QLatin1Char('\r'));
        // Trimmed of the blanks the reader trims from a value.
        const QString setting = QStringLiteral("a=") + value;
        value = ConfigSyntax::Reader().next(setting).value.toString();
        const bool mayBeKept = key == SettingsKeys::Output || key == SettingsKeys::Scaler
                || key == SettingsKeys::WindowResolution || key == SettingsKeys::Sensitivity;
        if (!mayBeKept || !value.isEmpty())
            keyLines[key] = QString(SettingsKeys::prefix(key)) + value;
    }
    const QStringList file = lines.mid(SettingsKeys::keyCount);

    const QStringList saved = rewriteSettings(file, keyLines);
    checkKeepsLines(file, saved, keyLines);
    checkReadsBack(file, saved, keyLines);
    checkKeepsValueWithoutItem(file, saved, keyLines);
    checkStable(file, saved, keyLines);
    return 0;
}

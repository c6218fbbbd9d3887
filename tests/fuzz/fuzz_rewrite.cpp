// Checks the settings rewrite on arbitrary files. An input's bytes are split into lines as a
// configuration file is; its first seven lines are the values of the seven keys, in SettingsKeys
// order, and the lines after them are the file.

#include "configfile.h"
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

bool isInsertable(const QString &line, const KeyLines &keyLines)
{
    if (line.isEmpty() || line == QLatin1String("[sdl]") || line == QLatin1String("[render]"))
        return true;
    const int key = SettingsKeys::matchKey(line);
    return key >= 0 && line == keyLines[key];
}

// Every line of the file comes back once and in order, a key line as its key's new line; besides
// them only the missing keys and at most two headers, each after an empty line, are added.
void checkKeepsLines(const QStringList &file, const QStringList &saved, const KeyLines &keyLines)
{
    qsizetype next = 0;
    int added = 0;
    for (const QString &line : saved) {
        if (next < file.size()) {
            const int key = SettingsKeys::matchKey(file.at(next));
            if (line == (key >= 0 ? keyLines[key] : file.at(next))) {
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

// Reading the saved file back, as loading a game does, gives every key the value saved.
void checkReadsBack(const QStringList &file, const QStringList &saved, const KeyLines &keyLines)
{
    for (const QString &line : saved) {
        const int key = SettingsKeys::matchKey(line);
        if (key >= 0 && line != keyLines[key])
            fail("a key line with another value than the saved one", file, saved);
    }
    const SettingsKeys::Values values = SettingsKeys::readValues(ConfigFile::splitLines(ConfigFile::joinLines(saved)));
    for (int key = 0; key < SettingsKeys::keyCount; ++key) {
        if (!values[key] || *values[key] != valueOf(keyLines[key], key))
            fail("a key that does not read back as saved", file, saved);
    }
}

void checkStable(const QStringList &file, const QStringList &saved, const KeyLines &keyLines)
{
    if (rewriteSettings(saved, keyLines) != saved)
        fail("a second save changes the lines", file, saved);
    const QStringList reread = ConfigFile::splitLines(ConfigFile::joinLines(saved));
    if (rewriteSettings(reread, keyLines) != reread)
        fail("a second save of the written file changes it", file, saved);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = ConfigFile::splitLines(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));

    KeyLines keyLines;
    for (int key = 0; key < SettingsKeys::keyCount; ++key) {
        // A value is the rest of one line: it holds no line end.
        QString value = key < lines.size() ? lines.at(key) : QString();
        value.remove(QLatin1Char('\r'));
        keyLines[key] = QString(SettingsKeys::prefix(key)) + value;
    }
    const QStringList file = lines.mid(SettingsKeys::keyCount);

    const QStringList saved = rewriteSettings(file, keyLines);
    checkKeepsLines(file, saved, keyLines);
    checkReadsBack(file, saved, keyLines);
    checkStable(file, saved, keyLines);
    return 0;
}

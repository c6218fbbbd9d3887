#ifndef GAMEREGISTRY_H
#define GAMEREGISTRY_H

#include <QHash>
#include <QStringList>
#include <QVariant>

#include <memory>

class QSettings;

// Read-only view of the registry key under which the installers record games and packs,
// HKEY_LOCAL_MACHINE\SOFTWARE\Rostik: each of its subkeys is a game or a pack, whose values are read
// by name. Nothing is ever written. Make one object for one discovery or one load of a game.
//
// On Windows it is the registry itself, in its 32-bit view only (the games' installers are 32-bit
// programs and write there; the 64-bit view is never looked at), through one QSettings object; each
// lookup is one query of the registry. Subkey and value names match in any letter case, as the
// registry compares them. Values come as QSettings reads them: REG_SZ and REG_EXPAND_SZ (not
// expanded) as text, REG_DWORD as an int, so a pack's COMPONENTSCOUNT may be stored either way.
// QSettings decodes a text in one of its own "@" forms ("@@x" reads as "@x", "@Invalid()" as no
// value). A missing subkey or value gives the default. Reading opens keys for reading only and never
// creates one: the QSettings object is opened on HKEY_LOCAL_MACHINE\SOFTWARE, which always exists,
// and never on a game's own key, which QSettings would create if it were missing.
//
// Elsewhere a UTF-8 text file stands in for the key (iniFilePath()), read once, when the object is
// made; lookups are then hash lookups. A line "[NAME]" starts the subkey NAME, and each "NAME=value"
// line below it is one of its values; a line whose first character other than a blank is ";" or "#"
// is a comment, and other lines without "=" are passed over. Everything is taken literally: the
// value is the text after the first "=", with blanks (spaces and tabs) trimmed at both ends and, if
// it then starts and ends with a double quote, those two quotes removed; there are no escapes, lists
// or inline comments. Subkey and value names are trimmed too, match in any letter case and are
// otherwise taken as written ("General" is an ordinary name). A subkey written twice, in any letter
// case, holds the values of both places; a value written twice keeps the later line. A file that is
// missing, unreadable, not a regular file or larger than any registry holds no subkeys; readError()
// says why it could not be read.
class GameRegistry
{
public:
    GameRegistry();
    ~GameRegistry();
    GameRegistry(const GameRegistry &) = delete;
    GameRegistry &operator=(const GameRegistry &) = delete;

    // Names of the root key's direct subkeys.
    QStringList subkeys() const;

    // Value `name` of subkey `subkey`, or `defaultValue` when the subkey or the value is missing.
    QVariant value(const QString &subkey, const QString &name, const QVariant &defaultValue) const;

    // The values, as text, of the pack entries "GAME_1" to "GAME_<count>" that subkey `subkey` holds,
    // in the order of their numbers: exactly what reading the entries one after the other and leaving
    // out the missing ones gives. They are found among the names the subkey holds, so a huge count
    // costs nothing. An entry's name is "GAME_" in any letter case and its number in plain decimal
    // digits without a leading zero ("GAME_07" is not entry 7).
    QStringList packEntries(const QString &subkey, int count) const;

    // Where the file is looked for on systems without a registry: the environment variable
    // VELMORA_REGISTRY, else Rostik/registry.ini in the user's configuration folder.
    static QString iniFilePath();

    // Why the file that stands in for the registry could not be read; empty when it was read, or
    // does not exist, and always on Windows.
    QString readError() const;

private:
#ifdef Q_OS_WIN
    std::unique_ptr<QSettings> m_settings; // on HKEY_LOCAL_MACHINE\SOFTWARE
#else
    static QString valueKey(const QString &subkey, QStringView name);
    void read(const QByteArray &bytes);

    QStringList m_subkeys;          // in the order of the file, each name as first written
    QHash<QString, QString> m_values; // valueKey() -> value
    QString m_readError;
#endif
};

#endif

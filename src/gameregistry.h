#ifndef GAMEREGISTRY_H
#define GAMEREGISTRY_H

#include <QStringList>
#include <QVariant>

// Read-only view of the registry key under which the installers record games and packs.
// On Windows this is HKEY_LOCAL_MACHINE\SOFTWARE\Rostik in its 32-bit view; elsewhere an INI
// file stands in for it (each group a subkey, its keys the subkey's values). Names of subkeys
// and values match ignoring letter case, as in the registry. Nothing is ever written.
class GameRegistry
{
public:
    GameRegistry();

    // Names of the root key's direct subkeys.
    QStringList subkeys() const;

    // Value `name` of subkey `subkey`, or `defaultValue` when the subkey or the value is missing.
    QVariant value(const QString &subkey, const QString &name, const QVariant &defaultValue) const;

    // Where the INI file is looked for on systems without a registry: the environment variable
    // VELMORA_REGISTRY, else Rostik/registry.ini in the user's configuration folder.
    static QString iniFilePath();

private:
#ifndef Q_OS_WIN
    QString m_iniPath;
#endif
};

#endif

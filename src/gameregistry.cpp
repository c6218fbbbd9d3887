#include "gameregistry.h"

#include <QSettings>

#ifdef Q_OS_WIN

namespace {
// Opened on SOFTWARE, which always exists, and never on a game's own key: QSettings would create
// a missing key it is asked to open, and the program writes nothing to the registry.
const QString softwareKey = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE");
const QString rootGroup = QStringLiteral("Rostik");
} // namespace

GameRegistry::GameRegistry() = default;

QStringList GameRegistry::subkeys() const
{
    // The games' 32-bit installers write into the 32-bit view of the registry.
    QSettings settings(softwareKey, QSettings::Registry32Format);
    settings.beginGroup(rootGroup);
    return settings.childGroups();
}

QVariant GameRegistry::value(const QString &subkey, const QString &name, const QVariant &defaultValue) const
{
    QSettings settings(softwareKey, QSettings::Registry32Format);
    settings.beginGroup(rootGroup);
    settings.beginGroup(subkey);
    return settings.value(name, defaultValue);
}

QString GameRegistry::iniFilePath()
{
    return {};
}

#else

#include <QStandardPaths>

namespace {

QString findIgnoringCase(const QStringList &names, const QString &wanted)
{
    for (const QString &name : names) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return name;
    }
    return {};
}

} // namespace

GameRegistry::GameRegistry()
    : m_iniPath(iniFilePath())
{
}

QStringList GameRegistry::subkeys() const
{
    const QSettings settings(m_iniPath, QSettings::IniFormat);
    return settings.childGroups();
}

QVariant GameRegistry::value(const QString &subkey, const QString &name, const QVariant &defaultValue) const
{
    QSettings settings(m_iniPath, QSettings::IniFormat);
    const QString group = findIgnoringCase(settings.childGroups(), subkey);
    if (group.isEmpty())
        return defaultValue;
    settings.beginGroup(group);
    const QString key = findIgnoringCase(settings.childKeys(), name);
    if (key.isEmpty())
        return defaultValue;
    return settings.value(key, defaultValue);
}

QString GameRegistry::iniFilePath()
{
    const QString fromEnvironment = qEnvironmentVariable("VELMORA_REGISTRY");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/Rostik/registry.ini");
}

#endif

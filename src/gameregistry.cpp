#include "gameregistry.h"

#include "configfile.h"
#include "registryfile.h"

#include <QSet>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace {

// The number of a pack entry named `name` ("GAME_" in any letter case, then decimal digits without a
// leading zero), or 0 when the name is no entry's or its number lies beyond every possible count.
int packEntryNumber(QStringView name)
{
    const QLatin1String prefix("GAME_");
    if (!name.startsWith(prefix, Qt::CaseInsensitive))
        return 0;
    const QStringView digits = name.mid(prefix.size());
    if (digits.isEmpty() || digits.size() > 10 || digits.front() == u'0')
        return 0;
    qint64 number = 0;
    for (const QChar digit : digits) {
        if (digit < u'0' || digit > u'9')
            return 0;
        number = number * 10 + (digit.unicode() - u'0');
    }
    return number <= std::numeric_limits<int>::max() ? int(number) : 0;
}

// Pack entries as (number, value) pairs, in the order of their numbers.
using PackEntries = std::vector<std::pair<int, QString>>;

QStringList inOrder(PackEntries entries)
{
    std::sort(entries.begin(), entries.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList values;
    values.reserve(int(entries.size()));
    for (auto &entry : entries)
        values << std::move(entry.second);
    return values;
}

} // namespace

#ifdef Q_OS_WIN

namespace {
// Opened on SOFTWARE, which always exists, and never on a game's own key: QSettings would create
// a missing key it is asked to open, and the program writes nothing to the registry.
const QString softwareKey = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE");
const QString rootGroup = QStringLiteral("Rostik");

QString subkeyGroup(const QString &subkey)
{
    return rootGroup + QLatin1Char('/') + subkey;
}
} // namespace

// The games' 32-bit installers write into the 32-bit view of the registry.
GameRegistry::GameRegistry()
    : m_settings(std::make_unique<QSettings>(softwareKey, QSettings::Registry32Format))
{
}

GameRegistry::~GameRegistry() = default;

QStringList GameRegistry::subkeys() const
{
    m_settings->beginGroup(rootGroup);
    const QStringList names = m_settings->childGroups();
    m_settings->endGroup();
    return names;
}

QVariant GameRegistry::value(const QString &subkey, const QString &name, const QVariant &defaultValue) const
{
    // QSettings would drop the empty name from the path and read the root key's own value instead.
    if (subkey.isEmpty())
        return defaultValue;
    return m_settings->value(subkeyGroup(subkey) + QLatin1Char('/') + name, defaultValue);
}

QStringList GameRegistry::packEntries(const QString &subkey, int count) const
{
    if (subkey.isEmpty() || count < 1)
        return {};
    PackEntries entries;
    m_settings->beginGroup(subkeyGroup(subkey));
    const QStringList names = m_settings->childKeys(); // the key's value names
    for (const QString &name : names) {
        const int number = packEntryNumber(name);
        if (number >= 1 && number <= count)
            entries.emplace_back(number, m_settings->value(name, QStringLiteral("0")).toString());
    }
    m_settings->endGroup();
    return inOrder(std::move(entries));
}

QString GameRegistry::iniFilePath()
{
    return {};
}

QString GameRegistry::readError() const
{
    return {};
}

#else

GameRegistry::GameRegistry()
{
    // Only a regular file is read: a folder holds no games, and a pipe could keep the reader waiting.
    QByteArray bytes;
    QString error;
    bool missing = false;
    if (ConfigFile::readBytes(iniFilePath(), &bytes, &error, &missing))
        read(bytes);
    else if (!missing)
        m_readError = error;
}

GameRegistry::~GameRegistry() = default;

// Where a value is kept: its subkey's and its own name, both case-folded, joined by a line feed,
// which no name read from a line can hold.
QString GameRegistry::valueKey(const QString &subkey, QStringView name)
{
    return subkey.toCaseFolded() + QLatin1Char('\n') + name.toString().toCaseFolded();
}

void GameRegistry::read(const QByteArray &bytes)
{
    QSet<QString> seen; // case-folded subkey names
    for (const RegistryFile::Entry &entry : RegistryFile::parse(bytes)) {
        if (!entry.name.isNull()) {
            m_values.insert(valueKey(entry.subkey, entry.name), entry.value);
        } else if (!seen.contains(entry.subkey.toCaseFolded())) {
            seen.insert(entry.subkey.toCaseFolded());
            m_subkeys.append(entry.subkey);
        }
    }
}

QStringList GameRegistry::subkeys() const
{
    return m_subkeys;
}

QVariant GameRegistry::value(const QString &subkey, const QString &name, const QVariant &defaultValue) const
{
    const auto found = m_values.constFind(valueKey(subkey, name));
    return found == m_values.constEnd() ? defaultValue : QVariant(*found);
}

QStringList GameRegistry::packEntries(const QString &subkey, int count) const
{
    if (subkey.isEmpty() || count < 1)
        return {};
    const QString prefix = valueKey(subkey, {});
    PackEntries entries;
    for (auto value = m_values.constBegin(); value != m_values.constEnd(); ++value) {
        if (!value.key().startsWith(prefix))
            continue;
        const int number = packEntryNumber(QStringView(value.key()).mid(prefix.size()));
        if (number >= 1 && number <= count)
            entries.emplace_back(number, value.value());
    }
    return inOrder(std::move(entries));
}

QString GameRegistry::readError() const
{
    return m_readError;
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

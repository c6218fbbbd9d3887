#include "emulatorlaunch.h"

#include "configfile.h"
#include "platform.h"

namespace EmulatorLaunch {

namespace {

const QString ipxPrefix = QStringLiteral("IPXNET CONNECT ");
const QString serialPrefix = QStringLiteral("serial1 nullmodem server:");

// The prefix `line` begins with, or a null string when it is no network line.
QString networkPrefix(const QString &line)
{
    if (line.startsWith(ipxPrefix, Qt::CaseInsensitive))
        return ipxPrefix;
    if (line.startsWith(serialPrefix, Qt::CaseInsensitive))
        return serialPrefix;
    return QString();
}

} // namespace

QString programPath(const QString &emulatorFolder)
{
    return Platform::joinPath(emulatorFolder, Platform::emulatorFileName());
}

QStringList arguments(int mode, const QString &gameFolder, const QString &baseName)
{
    QString modeEnding;
    switch (mode) {
    case SinglePlayer:
        modeEnding = QStringLiteral("_single.conf");
        break;
    case NetworkClient:
        modeEnding = QStringLiteral("_client.conf");
        break;
    case NetworkHost:
        modeEnding = QStringLiteral("_server.conf");
        break;
    default:
        return {};
    }

    QStringList list{QStringLiteral("-conf"), ConfigFile::filePath(gameFolder, baseName, QStringLiteral(".conf")),
                     QStringLiteral("-conf"), ConfigFile::filePath(gameFolder, baseName, modeEnding),
                     QStringLiteral("-noconsole")};
    // Two arguments: the emulator takes the one after "-c" as a command only when "-c" stands alone.
    if (mode == SinglePlayer)
        list << QStringLiteral("-c") << QStringLiteral("exit");
    return list;
}

QString hostAddress(const QStringList &lines)
{
    for (const QString &line : lines) {
        const QString prefix = networkPrefix(line);
        if (!prefix.isNull())
            return line.mid(prefix.size()).trimmed();
    }
    return QString();
}

QStringList withHostAddress(const QStringList &lines, const QString &address)
{
    QStringList result;
    result.reserve(lines.size());
    for (const QString &line : lines) {
        const QString prefix = networkPrefix(line);
        result.append(prefix.isNull() ? line : prefix + address);
    }
    return result;
}

} // namespace EmulatorLaunch

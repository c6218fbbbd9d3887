#include "emulatorlaunch.h"

#include "configfile.h"
#include "platform.h"

#include <array>
#include <optional>

namespace EmulatorLaunch {

namespace {

// The two kinds of network line.
struct Kind {
    QLatin1String prefix;               // as the program writes it
    std::array<QLatin1String, 2> words; // each followed by one space or more
    QLatin1String hostMark;             // what the host follows, after spaces or none
};

const std::array<Kind, 2> kinds = {{
    {QLatin1String("IPXNET CONNECT "), {QLatin1String("IPXNET"), QLatin1String("CONNECT")}, QLatin1String("")},
    {QLatin1String("serial1 nullmodem server:"), {QLatin1String("serial1"), QLatin1String("nullmodem")},
     QLatin1String("server:")},
}};

// A network line taken apart.
struct NetworkLine {
    QLatin1String prefix;
    QStringView host;
    QStringView rest; // what follows the host and its spaces, up to the blanks at the end
};

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

qsizetype skipSpaces(QStringView line, qsizetype at)
{
    while (at < line.size() && line[at] == u' ')
        ++at;
    return at;
}

// Where the host begins when `line` is a network line of `kind`, or -1.
qsizetype hostStart(QStringView line, const Kind &kind)
{
    qsizetype at = 0;
    while (at < line.size() && isBlank(line[at]))
        ++at;
    for (QLatin1String word : kind.words) {
        if (!line.sliced(at).startsWith(word, Qt::CaseInsensitive))
            return -1;
        at += word.size();
        if (at == line.size() || line[at] != u' ')
            return -1;
        at = skipSpaces(line, at);
    }
    if (!line.sliced(at).startsWith(kind.hostMark, Qt::CaseInsensitive))
        return -1;
    return skipSpaces(line, at + kind.hostMark.size());
}

std::optional<NetworkLine> readNetworkLine(QStringView line)
{
    for (const Kind &kind : kinds) {
        const qsizetype start = hostStart(line, kind);
        if (start < 0)
            continue;
        // The emulator drops the blanks at the end of a line.
        QStringView text = line.sliced(start);
        while (!text.isEmpty() && isBlank(text.back()))
            text.chop(1);
        const qsizetype space = text.indexOf(u' ');
        if (space < 0)
            return NetworkLine{kind.prefix, text, QStringView()};
        return NetworkLine{kind.prefix, text.first(space), text.sliced(skipSpaces(text, space))};
    }
    return std::nullopt;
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
        if (const std::optional<NetworkLine> network = readNetworkLine(line))
            return network->host.toString();
    }
    return QString();
}

QStringList withHostAddress(const QStringList &lines, const QString &address)
{
    QStringList result;
    result.reserve(lines.size());
    for (const QString &line : lines) {
        const std::optional<NetworkLine> network = readNetworkLine(line);
        if (!network) {
            result.append(line);
            continue;
        }
        QString written = network->prefix + address;
        if (!network->rest.isEmpty())
            written += u' ' + network->rest.toString();
        result.append(written);
    }
    return result;
}

} // namespace EmulatorLaunch

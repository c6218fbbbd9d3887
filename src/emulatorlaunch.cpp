#include "emulatorlaunch.h"

#include "configfile.h"
#include "configsyntax.h"
#include "platform.h"

#include <array>
#include <optional>

namespace EmulatorLaunch {

namespace {

// The two commands the emulator's shell runs to connect to a host.
struct Command {
    QLatin1String prefix;               // as the program writes it
    std::array<QLatin1String, 2> words; // each followed by one space or more, or by the end of the line
    QLatin1String hostMark;             // what the host follows, after spaces or none
};

const std::array<Command, 2> commands = {{
    {QLatin1String("IPXNET CONNECT "), {QLatin1String("IPXNET"), QLatin1String("CONNECT")}, QLatin1String("")},
    {QLatin1String("serial1 nullmodem server:"), {QLatin1String("serial1"), QLatin1String("nullmodem")},
     QLatin1String("server:")},
}};

// A network line taken apart: written anew, it is `head`, the address and `tail`.
struct NetworkLine {
    QStringView host;
    QString head;
    QString tail;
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

QStringView trimmedBlanks(QStringView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

// Where the host begins when `command` is the command `text` runs, or -1. The emulator has dropped
// the blanks at both ends of `text`, so "IPXNET CONNECT" with nothing after it still runs, with an
// empty host.
qsizetype hostStart(QStringView text, const Command &command)
{
    qsizetype at = 0;
    for (QLatin1String word : command.words) {
        if (!text.sliced(at).startsWith(word, Qt::CaseInsensitive))
            return -1;
        at += word.size();
        if (at < text.size() && text[at] != u' ')
            return -1;
        at = skipSpaces(text, at);
    }
    if (!text.sliced(at).startsWith(command.hostMark, Qt::CaseInsensitive))
        return -1;
    return skipSpaces(text, at + command.hostMark.size());
}

std::optional<NetworkLine> readCommand(QStringView line)
{
    QStringView text = trimmedBlanks(line);
    // The shell drops an "@" before a command, and the blanks after it; it only hides the echo.
    const bool quiet = text.startsWith(u'@');
    if (quiet)
        text = trimmedBlanks(text.sliced(1));
    for (const Command &command : commands) {
        const qsizetype start = hostStart(text, command);
        if (start < 0)
            continue;
        const QString head = (quiet ? QStringLiteral("@") : QString()) + command.prefix;
        const QStringView found = text.sliced(start);
        const qsizetype space = found.indexOf(u' ');
        if (space < 0)
            return NetworkLine{found, head, QString()};
        return NetworkLine{found.first(space), head, u' ' + found.sliced(skipSpaces(found, space)).toString()};
    }
    return std::nullopt;
}

// The host of a null-modem client in the value of the serial1 setting, as the emulator reads it:
// the first word is the port's type, "nullmodem" in lower case only (any other spelling, or a tab
// after it, makes the port a dummy one). The words after it are options, parted at spaces only, and
// the first that begins with "server:", again in lower case only, holds the host; a tab inside
// that word is part of the host. Without it the port listens, and no host is dialled.
std::optional<QStringView> nullModemHost(QStringView value)
{
    const QLatin1String type("nullmodem "); // the value is trimmed: "nullmodem" alone has no options
    if (!value.startsWith(type))
        return std::nullopt;
    const QLatin1String hostMark("server:");
    qsizetype at = type.size();
    while ((at = skipSpaces(value, at)) < value.size()) {
        qsizetype end = value.indexOf(u' ', at);
        if (end < 0)
            end = value.size();
        const QStringView option = value.sliced(at, end - at);
        if (option.startsWith(hostMark))
            return option.sliced(hostMark.size());
        at = end;
    }
    return std::nullopt;
}

// The network line `line` is, read after the lines before it by `reader`. The setting keeps its
// spelling: only its host is written anew.
std::optional<NetworkLine> readNetworkLine(QStringView line, ConfigSyntax::Reader &reader)
{
    const ConfigSyntax::Line read = reader.next(line);
    if (read.kind == ConfigSyntax::Line::Setting && read.section == ConfigSyntax::Section::Serial
        && read.name.compare(QLatin1String("serial1"), Qt::CaseInsensitive) == 0) {
        if (const std::optional<QStringView> host = nullModemHost(read.value)) {
            return NetworkLine{*host, QStringView(line.begin(), host->begin()).toString(),
                               QStringView(host->end(), line.end()).toString()};
        }
    }
    return readCommand(line);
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
    ConfigSyntax::Reader reader;
    for (const QString &line : lines) {
        if (const std::optional<NetworkLine> network = readNetworkLine(line, reader))
            return network->host.toString();
    }
    return QString();
}

QStringList withHostAddress(const QStringList &lines, const QString &address)
{
    QStringList result;
    result.reserve(lines.size());
    ConfigSyntax::Reader reader;
    for (const QString &line : lines) {
        const std::optional<NetworkLine> network = readNetworkLine(line, reader);
        result.append(network ? network->head + address + network->tail : line);
    }
    return result;
}

} // namespace EmulatorLaunch

#ifndef EMULATORLAUNCH_H
#define EMULATORLAUNCH_H

#include <QStringList>

// The emulator's command line for the three play modes, and the network lines of a game's client
// configuration file, which name the host a network client connects to.
namespace EmulatorLaunch {

enum PlayMode { SinglePlayer = 0, NetworkClient = 1, NetworkHost = 2 };

// The emulator program inside `emulatorFolder`.
QString programPath(const QString &emulatorFolder);

// The emulator's arguments for `mode`: the main configuration file, the mode's own configuration
// file and "-noconsole"; single-player play adds "-c" "exit" so the emulator closes with the game.
// Empty for a value that is no play mode.
QStringList arguments(int mode, const QString &gameFolder, const QString &baseName);

// The host named by the first network line of a client file's `lines` ("IPXNET CONNECT " or
// "serial1 nullmodem server:" at the start, in any letter case), trimmed; empty when there is none.
QString hostAddress(const QStringList &lines);

// `lines` with every network line replaced by its prefix, spelt as above, followed by `address`.
// Whatever followed the prefix, options included, is dropped; all other lines stay as they are.
QStringList withHostAddress(const QStringList &lines, const QString &address);

} // namespace EmulatorLaunch

#endif

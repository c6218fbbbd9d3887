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

// A network line names the host the emulator dials, in one of two forms:
//
// - A command the emulator's shell runs: "IPXNET CONNECT " or "serial1 nullmodem server:" followed
//   by the host, read as the shell reads a command, in any section. Blanks and tabs before it and at
//   its end do not count, nor does an "@" before it (with blanks after the "@"); its words may be
//   separated by more than one space, and spaces may stand before the host. The emulator parts
//   words at spaces only: a tab between two words of the prefix makes the line none of the two, and
//   a tab after the host is part of it. The words count in any letter case; the emulator itself
//   takes "nullmodem" and "server:" in lower case only, as a rewrite spells them. The host is the
//   first word after the prefix; options may follow it ("IPXNET CONNECT 10.1.1.1 4000",
//   "serial1 nullmodem server:10.1.1.1 port:5000"). "IPXNET CONNECT" with nothing after it runs
//   too, and has an empty host.
// - The serial1 setting of [serial], read as the emulator reads a setting, whose value is a
//   null-modem client: "nullmodem" and options, one of them "server:" and the host
//   ("serial1 = nullmodem transparent:1 server:10.1.1.1"). The emulator takes both words in lower
//   case only; "nullmodem" without "server:" listens and dials nothing.

// The host of the first network line of a client file's `lines`; empty when there is none.
QString hostAddress(const QStringList &lines);

// `lines` with `address` as the host of every network line. A command is written anew: its "@"
// if it had one, its prefix spelt as above, without indentation and with single blanks, then
// `address`, then, when the line had anything after its host, one blank and that rest as it was.
// A setting keeps every character but its host. All other lines stay as they are.
QStringList withHostAddress(const QStringList &lines, const QString &address);

} // namespace EmulatorLaunch

#endif

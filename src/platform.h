#ifndef PLATFORM_H
#define PLATFORM_H

#include <QString>

// The few things that differ between Windows and the other systems the program runs on.
namespace Platform {

// Separator between a folder and a name inside it: a backslash on Windows, "/" elsewhere.
QChar pathSeparator();

// folder, the platform's separator, name. Plain concatenation: nothing is normalised.
QString joinPath(const QString &folder, const QString &name);

// File name of the emulator inside its folder: "DOSBox.exe" on Windows, "dosbox" elsewhere.
QString emulatorFileName();

} // namespace Platform

#endif

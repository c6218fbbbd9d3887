#ifndef STARTUP_H
#define STARTUP_H

#include <QStringList>

// Everything main() does once the QApplication exists: checks the command line, finds the game,
// styles and shows the window and runs the event loop. Returns the program's exit code.
// `arguments` is the command line as QCoreApplication::arguments() gives it: the program's name
// first, Qt's own options taken out, each argument decoded the way the platform passes it (UTF-8
// on Linux, the wide command line on Windows).
int runVelmora(const QStringList &arguments);

#endif

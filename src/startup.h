#ifndef STARTUP_H
#define STARTUP_H

// Everything main() does once the QApplication exists: checks the command line (argc and argv as
// QApplication left them, with its own options taken out), finds the game, styles and shows the
// window and runs the event loop. Returns the program's exit code.
int runVelmora(int argc, char *argv[]);

#endif

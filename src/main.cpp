#include "startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // Not argv: it is in the system's 8-bit encoding, which on Windows cannot hold every name.
    return runVelmora(QCoreApplication::arguments());
}

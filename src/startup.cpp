/*
 * Checks the argument count, lets the window list the games, applies the bundled style sheet and
 * runs the event loop; it returns -1 for a bad command line and -2 when listing fails.
 */
#include "startup.h"

#include "widget.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>

int runVelmora(const QStringList &arguments)
{
    if (arguments.size() != 2 && arguments.size() != 3) {
        QMessageBox::warning(nullptr, QStringLiteral("Velmora Error"), QStringLiteral("Run Velmora from Start Menu."),
                             QMessageBox::Ok, QMessageBox::NoButton);
        return -1;
    }

    Widget window;
    // Only a third argument equal to "NET" in any letter case turns on network mode.
    const bool network =
            arguments.size() == 3 && arguments.at(2).compare(QLatin1String("NET"), Qt::CaseInsensitive) == 0;
    if (!window.read_registry(arguments.at(1), network))
        return -2;

    QFile styleSheet(QStringLiteral(":/style/style.qss"));
    styleSheet.open(QIODevice::ReadOnly); // a missing style sheet leaves the default look
    qApp->setStyleSheet(QString::fromLatin1(styleSheet.readAll()));

    window.show();
    return QApplication::exec();
}

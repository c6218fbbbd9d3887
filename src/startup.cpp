#include "startup.h"

#include "widget.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>

int runVelmora(int argc, char *argv[])
{
    if (argc != 2 && argc != 3) {
        QMessageBox::warning(nullptr, QStringLiteral("Velmora Error"), QStringLiteral("Run Velmora from Start Menu."),
                             QMessageBox::Ok, QMessageBox::NoButton);
        return -1;
    }

    Widget window;
    const bool network =
            argc == 3 && QString::fromLatin1(argv[2]).compare(QLatin1String("NET"), Qt::CaseInsensitive) == 0;
    if (!window.read_registry(QString::fromLatin1(argv[1]), network))
        return -2;

    QFile styleSheet(QStringLiteral(":/style/style.qss"));
    styleSheet.open(QIODevice::ReadOnly); // a missing style sheet leaves the default look
    qApp->setStyleSheet(QString::fromLatin1(styleSheet.readAll()));

    window.show();
    return QApplication::exec();
}

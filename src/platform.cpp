/*
 * Picks the path separator and emulator file name at compile time by Q_OS_WIN, and joinPath builds
 * paths from that separator.
 */
#include "platform.h"

namespace Platform {

QChar pathSeparator()
{
#ifdef Q_OS_WIN
    return QLatin1Char('\\');
#else
    return QLatin1Char('/');
#endif
}

QString joinPath(const QString &folder, const QString &name)
{
    return folder + pathSeparator() + name;
}

QString emulatorFileName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("DOSBox.exe");
#else
    return QStringLiteral("dosbox");
#endif
}

} // namespace Platform

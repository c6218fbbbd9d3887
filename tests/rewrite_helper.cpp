// Saves a file the way the program does, for tests that stop or disturb a save from outside:
//     rewrite_helper FILE LINES [write]
// reads FILE and writes it back as LINES lines (newContent() in test_filesafety.cpp); with "write",
// writes them without reading first, making FILE where there is none. Exits with 0 when the save
// succeeded, else prints the reason and exits with 1; with 3 when there is no FILE to rewrite.

#include "configfile.h"

#include <QString>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 3 && !(argc == 4 && QByteArray(argv[3]) == "write")) {
        std::fprintf(stderr, "usage: rewrite_helper FILE LINES [write]\n");
        return 2;
    }
    const QString fileName = QString::fromLocal8Bit(argv[1]);
    const int lineCount = QByteArray(argv[2]).toInt();
    QStringList lines;
    lines.reserve(lineCount);
    for (int i = 0; i < lineCount; ++i)
        lines.append(QStringLiteral("new line %1 of the rewritten settings").arg(i));

    QString error;
    if (argc == 4) {
        if (ConfigFile::writeLines(fileName, lines, &error))
            return 0;
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    switch (ConfigFile::rewriteLines(fileName, [&lines](const QStringList &) { return lines; }, &error)) {
    case ConfigFile::Result::Written:
        return 0;
    case ConfigFile::Result::Missing:
        return 3;
    default:
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
}

#include "filesystem.h"

#include <QRandomGenerator>

// What the two platforms' file layers share.
namespace FileSystem {

bool createUniqueFile(const Place &place, const QString &prefix, bool ownerOnly, Handle *file, QString *name,
                      Error *error)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = prefix + QString::number(QRandomGenerator::global()->generate(), 36);
        if (createFile(place, candidate, ownerOnly, file, error)) {
            *name = candidate;
            return true;
        }
        if (error->kind != Error::Exists)
            return false;
    }
    return false;
}

} // namespace FileSystem

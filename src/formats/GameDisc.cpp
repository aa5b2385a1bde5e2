/*
 * Recognises the game's data folder and finds files in it by case-insensitive name, working from
 * FolderEntries listings. A folder counts as the data folder when its own listing holds both
 * "hd.blb" and "i.blb". dataFolder also tries each direct entry named "data", one level down only.
 */
#include "formats/GameDisc.h"

#include "base/FolderEntries.h"
#include "base/SystemPath.h"

#include <QStringList>


namespace pellamy::GameDisc {

namespace {

QString pathIn(const QString &folder, const QString &name)
{
    // Avoids a doubled slash when the folder already ends in one.
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// Both archives among `names`, so that one listing serves both looks.
bool holdsGameFiles(const QStringList &names)
{
    bool hd = false;
    bool i = false;
    for (const QString &name : names) {
        const QString lower = name.toLower();
        hd = hd || lower == QLatin1String("hd.blb");
        i = i || lower == QLatin1String("i.blb");
    }
    return hd && i;
}

} // namespace

std::optional<QString> file(const QString &named, const QString &folder)
{
    const QString wanted = named.toLower();
    // Returns the first match in listing order, so among names differing only in case the listing
    // decides.
    for (const QString &name : FolderEntries::names(folder)) {
        if (name.toLower() == wanted)
            return pathIn(folder, name);
    }
    return std::nullopt;
}

bool hasGameFiles(const QString &folder) { return holdsGameFiles(FolderEntries::names(folder)); }

std::optional<QString> dataFolder(const QString &folder)
{
    // One listing serves both the folder's own test and the search for "data" entries.
    const QStringList names = FolderEntries::names(folder);
    if (holdsGameFiles(names))
        return folder;
    for (const QString &name : names) {
        // By name only: a file called "data" simply fails the game-files test.
        const QString candidate = pathIn(folder, name);
        // The cheap name test runs first, so only entries called "data" get listed.
        if (name.toLower() == QLatin1String("data") && hasGameFiles(candidate))
            return candidate;
    }
    return std::nullopt;
}

} // namespace pellamy::GameDisc

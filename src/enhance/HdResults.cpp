/*
 * Decides by file name alone which folder entries are finished backgrounds or videos, and counts
 * them through one shared helper over the folder's listing, so reports and counts use the same
 * rule.
 */
#include "enhance/HdResults.h"

#include "base/FolderEntries.h"

#include <algorithm>

namespace pellamy::HdResults {

namespace {

// Hidden entries included; a missing or unreadable folder has none.
int countNames(const QString &folder, bool (*finished)(const QString &))
{
    const QStringList names = FolderEntries::names(folder);
    return int(std::count_if(names.begin(), names.end(), finished));
}

} // namespace

bool isFinishedPicture(const QString &name)
{
    // A "<hash>.tmp.png" also ends in ".png", so the temporary suffix has to be ruled out
    // separately.
    return name.endsWith(QLatin1String(".png")) && !name.endsWith(QLatin1String(".tmp.png"));
}

bool isFinishedVideo(const QString &name)
{
    // The listing includes hidden entries, so dot-names are rejected here rather than counted as
    // videos.
    return !name.startsWith(u'.') && !name.endsWith(QLatin1String(".tmp"));
}

int finishedPictureCount(const QString &folder) { return countNames(folder, isFinishedPicture); }

int finishedVideoCount(const QString &folder) { return countNames(folder, isFinishedVideo); }

} // namespace pellamy::HdResults

#include "model/GameDisc.h"

#include <QDir>

namespace pellamy::GameDisc {

namespace {

// Hidden and system entries count; order is the file system's own.
QStringList entryNames(const QString &folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        return {};
    return dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDir::Unsorted);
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
    for (const QString &name : entryNames(folder)) {
        if (name.toLower() == wanted)
            return QDir(folder).filePath(name);
    }
    return std::nullopt;
}

bool hasGameFiles(const QString &folder) { return holdsGameFiles(entryNames(folder)); }

std::optional<QString> dataFolder(const QString &folder)
{
    const QStringList names = entryNames(folder);
    if (holdsGameFiles(names))
        return folder;
    for (const QString &name : names) {
        // By name only: a file called "data" simply fails the game-files test.
        const QString candidate = QDir(folder).filePath(name);
        if (name.toLower() == QLatin1String("data") && hasGameFiles(candidate))
            return candidate;
    }
    return std::nullopt;
}

} // namespace pellamy::GameDisc

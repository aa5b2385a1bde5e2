#include "formats/GameDisc.h"

#include "base/SystemPath.h"

#include <QStringList>

#include <memory>

#include <dirent.h>

namespace pellamy::GameDisc {

namespace {

// Hidden and system entries count; order is the file system's own. Read
// with the system's own calls, so that a folder whose name is no UTF-8 is
// found.
QStringList entryNames(const QString &folder)
{
    QStringList names;
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(SystemPath::toBytes(folder).constData()), ::closedir);
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(SystemPath::fromBytes(name));
    }
    return names;
}

QString pathIn(const QString &folder, const QString &name)
{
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
    for (const QString &name : entryNames(folder)) {
        if (name.toLower() == wanted)
            return pathIn(folder, name);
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
        const QString candidate = pathIn(folder, name);
        if (name.toLower() == QLatin1String("data") && hasGameFiles(candidate))
            return candidate;
    }
    return std::nullopt;
}

} // namespace pellamy::GameDisc

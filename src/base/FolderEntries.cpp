/*
 * Lists a folder through opendir and readdir, so names come back as raw bytes.
 * SystemPath::fromBytes then keeps names that are not UTF-8 intact.
 */
#include "base/FolderEntries.h"

#include "base/SystemPath.h"

#include <memory>

#include <dirent.h>

namespace pellamy::FolderEntries {

namespace {

template<typename Visit>
void forEachName(const QString &folder, Visit visit)
{
    // The unique_ptr closes the directory on every way out. A folder that cannot be opened yields
    // no entries.
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(SystemPath::toBytes(folder).constData()), ::closedir);
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir.get())) {
        const char *name = entry->d_name;
        if (qstrcmp(name, ".") != 0 && qstrcmp(name, "..") != 0)
            visit(name);
    }
}

} // namespace

QStringList names(const QString &folder)
{
    QStringList names;
    forEachName(folder, [&](const char *name) { names.append(SystemPath::fromBytes(name)); });
    return names;
}

qsizetype count(const QString &folder)
{
    qsizetype entries = 0;
    // Counts the entries without decoding their names.
    forEachName(folder, [&](const char *) { ++entries; });
    return entries;
}

} // namespace pellamy::FolderEntries

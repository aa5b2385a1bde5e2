#pragma once

#include <QString>
#include <QStringList>

// What a folder holds, as the system lists it: every entry (hidden and
// system ones too, "." and ".." not), in the file system's own order, with
// names that are no UTF-8 kept byte for byte (see SystemPath). None when the
// folder cannot be listed.
namespace pellamy::FolderEntries {

QStringList names(const QString &folder);
qsizetype count(const QString &folder);

} // namespace pellamy::FolderEntries

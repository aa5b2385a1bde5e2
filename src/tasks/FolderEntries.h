#pragma once

#include <QString>
#include <QStringList>

// Folders the engine and the upscaler fill while a pipeline watches them.
namespace pellamy::FolderEntries {

// The names of every entry of `folder` (hidden ones included) in the order
// the system lists them; none when the folder cannot be listed.
QStringList names(const QString &folder);

// How many entries `folder` holds; 0 when it cannot be listed.
qsizetype count(const QString &folder);

// Puts the folder `from` in the place of `to`, which may exist: the two are
// exchanged in one step where the file system can, then the old one is
// removed, so `to` never goes missing and a failed move loses nothing.
// Throws PellError::system when `from` cannot be moved.
void replaceFolder(const QString &from, const QString &to);

} // namespace pellamy::FolderEntries

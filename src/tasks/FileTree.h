#pragma once

#include "tasks/ImportProgress.h"

#include <QString>

#include <stop_token>

// Whole folders on the local disk: remove, copy.
namespace pellamy::FileTree {

// Removes `path` and everything below it; a symbolic link is removed, never
// followed. Returns false when something could not be removed.
bool remove(const QString &path) noexcept;

enum class Copy {
    contents,  // copy the bytes (the kernel may share extents where the disk can)
    hardLinks, // link each file where possible, falling back to copying bytes
};

// Puts the folder `from` in the place of `to`, which may exist: the two are
// exchanged in one step where the file system can, then the old one is
// removed, so `to` never goes missing and a failed move loses nothing.
// Throws PellError::system when `from` cannot be moved.
void replaceFolder(const QString &from, const QString &to);

// Creates `path` with its missing parents; throws PellError::system with the
// system's text when that fails.
void makePath(const QString &path);

// How a copy is made: the way files are copied, the permission bits they
// get, and the folder that symbolic links must stay in to be followed.
struct CopyRules {
    Copy how = Copy::contents;
    // Given to everything copied; the group's and others' bits only where
    // the source lets them read, so that nothing becomes more readable than
    // it was.
    unsigned mode = 0755;
    // A symbolic link to a file is copied by its contents only when the file
    // lies in this folder (links resolved); empty: `from` itself.
    QString within;
};

// Copies the folder `from` to the new folder `to` (which must not exist).
// Regular files and folders are copied, symbolic links to files within
// `rules.within` by their contents; other links and special files are
// skipped. Throws
// PellError::system with the system's text on the first failure, and
// Cancelled at the next file or block once `stop` is requested; what was
// copied so far stays. Everything copied, `to` included, gets its mode by
// `rules.mode` (failures to set it are ignored).
void copy(const QString &from, const QString &to, const CopyRules &rules, const ImportProgress &progress = {},
          std::stop_token stop = {});

// True when `path` is `folder` or lies below it, symbolic links resolved
// (for the parts of either path that exist).
bool isInside(const QString &path, const QString &folder);

} // namespace pellamy::FileTree

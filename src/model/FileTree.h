#pragma once

#include "model/ImportProgress.h"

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

// Creates `path` with its missing parents; throws PellError::system with the
// system's text when that fails.
void makePath(const QString &path);

// Copies the folder `from` to the new folder `to` (which must not exist).
// Regular files and folders are copied, symbolic links to files by their
// contents; links to folders and special files are skipped. Throws
// PellError::system with the system's text on the first failure, and
// Cancelled at the next file or block once `stop` is requested; what was
// copied so far stays. Everything copied, `to` included, gets `mode`
// (failures to set it are ignored).
void copy(const QString &from, const QString &to, Copy how, unsigned mode, const ImportProgress &progress = {},
          std::stop_token stop = {});

// True when `path` is `folder` or lies below it, symbolic links resolved
// (for the parts of either path that exist).
bool isInside(const QString &path, const QString &folder);

} // namespace pellamy::FileTree

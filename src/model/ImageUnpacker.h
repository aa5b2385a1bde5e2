#pragma once

#include "model/ImportProgress.h"

#include <QString>

// Attaching a disc image without a disc-image tool: libarchive unpacks the
// image (ISO 9660 with Rock Ridge and Joliet, also as a BIN/CUE or raw .img
// rip of whole CD sectors; tar, zip and 7-Zip archives are read the same way)
// into a folder of ours, its files read-only.
namespace pellamy::ImageUnpacker {

// Unpacks `image` into the existing, empty folder `dest`. Nothing is ever
// written outside `dest`: an entry with an absolute path or a ".." component
// refuses the whole image, symbolic links and special files are skipped, and
// a hard link must name a file unpacked before it. An image whose files would
// not fit into the free space of `dest`'s disk is refused before anything is
// written, and a file that grows past the size its directory announced is
// refused while it is written. Reader failures (not an image, truncated, unreadable, missing)
// throw PellError::mountFailed with the reader's text; failures to write
// throw PellError::system. On failure `dest` holds a partial tree that the
// caller removes.
void unpack(const QString &image, const QString &dest, const ImportProgress &progress = {});

} // namespace pellamy::ImageUnpacker

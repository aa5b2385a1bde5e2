#pragma once

#include "tasks/ImportProgress.h"

#include <QByteArrayView>
#include <QString>

#include <stop_token>

// Attaching a disc image without a disc-image tool: libarchive unpacks the
// image (ISO 9660 with Rock Ridge and Joliet, also as a BIN/CUE or raw .img
// rip of whole CD sectors; tar, zip and 7-Zip archives are read the same way)
// into a folder of ours, its files read-only.
namespace pellamy::ImageUnpacker {

// What is read: an image file or disc drive by its path, or, when `bytes` is
// not empty, an image already in memory (`path` then only names it).
struct Image {
    QString path;
    QByteArrayView bytes = {};
};

// How much bigger than the image its data folder may unpack: a disc image
// holds its files as they are, and the game's archives are compressed
// already, so only a bomb made to fill the disk grows by more. Small images
// may always unpack to `smallImageAllowance`.
inline constexpr int expansionLimit = 16;
inline constexpr qint64 smallImageAllowance = qint64(64) << 20;

// Unpacks the game's data folder of `image` into the existing, empty folder
// `dest`, where it lies as in the image (its files read-only). The headers
// are read first: the data folder is the image's root when it directly holds
// "hd.blb" and "i.blb" (any letter case), else its first top-level folder
// called "data" (any case) that does; nothing else is unpacked. An image
// without one throws PellError::notTheGame before anything is written.
//
// Nothing is ever written outside `dest`: an entry with an absolute path or
// a ".." component anywhere in the image refuses it, symbolic links and
// special files are skipped, and a hard link must name a file unpacked
// before it. A data folder that would not fit into the free space of
// `dest`'s disk, or that grows past expansionLimit times the image's size,
// is refused before anything is written, and a file that grows past the
// size its directory announced is refused while it is written. Reader
// failures (not an image, truncated, unreadable, missing) throw
// PellError::mountFailed with the reader's text; failures to write throw
// PellError::system; once `stop` is requested the next entry or block
// throws Cancelled. On failure `dest` holds a partial tree that the caller
// removes.
void unpack(const Image &image, const QString &dest, const ImportProgress &progress = {}, std::stop_token stop = {});

} // namespace pellamy::ImageUnpacker

#pragma once

#include <QString>

struct archive;

namespace pellamy {

// Opens `image` for the archive reader `reader`. An ISO, an archive or a disc
// drive is read as it is. A CD rip of whole sectors (a cue sheet, a .bin or a
// raw .img) is read through a stream that hands over the 2048 bytes of user
// data of each sector of its data track, so the ISO reader sees the same
// blocks as in an ISO; nothing is written to disk for it. Throws
// PellError::mountFailed with a text for the player when it cannot be opened.
void openDiscImage(archive *reader, const QString &image);

} // namespace pellamy

#pragma once

#include <QString>

#include <optional>

namespace pellamy {

// The data track of a CD rip made of whole sectors (a BIN/CUE pair, a raw
// .img): where its sectors lie in which file, and where each sector's 2048
// bytes of user data sit. An ISO file system reads the track as a run of
// those 2048-byte blocks.
struct RawTrack {
    QString file;        // the file holding the sectors
    qint64 firstByte;    // where the track's first sector starts in it
    int sectorSize;      // 2352 (raw), 2336 (mode 2 without sync and header) or 2048
    int dataOffset;      // where the user data starts in a sector
    qint64 sectors;      // the track's sectors that the file holds

    static constexpr int blockSize = 2048;
    qint64 size() const { return sectors * blockSize; }

    // The data track `path` holds: the first data track of a cue sheet
    // (a file ending in ".cue"), or the raw sectors of any file that starts
    // with a sector's sync pattern. Nothing for every other file, which is
    // read as it is (an ISO). A cue sheet that names no data track, a
    // missing file or an unknown sector format throws PellError::mountFailed.
    static std::optional<RawTrack> find(const QString &path);

    friend bool operator==(const RawTrack &, const RawTrack &) = default;
};

} // namespace pellamy

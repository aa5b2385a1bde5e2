#pragma once

#include "formats/Bytes.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Builders for the game's data files, so that tests can make small archives
// and game folders of their own.
namespace pellamy::test {

// Builds a BLB archive in memory: header, hash table, record table, then the
// stored bytes of each entry in order.
class BlbBuilder {
public:
    struct Entry {
        std::uint32_t hash = 0;
        std::uint8_t type = 0;
        std::uint8_t compression = 1;
        Bytes stored;      // the bytes as they lie in the file
        std::int64_t size; // the size field (bytes after decompression)
        std::uint32_t timeStamp = 0; // the engine takes the later of two entries with one hash
        Bytes extData;               // per-entry extra bytes (a sound's shift, an animation's size)
        // The disk-size field when it is not the count of stored bytes: an
        // alias names its target there.
        std::optional<std::uint32_t> diskSize;
    };

    // An entry kept as it is (compression 1).
    BlbBuilder &addStored(std::uint32_t hash, std::uint8_t type, const Bytes &data);
    // An entry imploded by StormLib (binary literals) with the given dictionary.
    BlbBuilder &addImploded(std::uint32_t hash, std::uint8_t type, const Bytes &data,
                            unsigned dictSize = 4096, std::uint8_t compression = 3);
    // An alias: an entry that stands for another one (compression 0x65, the
    // disk-size field naming the target). `size` is what its size field says.
    BlbBuilder &addAlias(std::uint32_t hash, std::uint32_t target, std::uint8_t type,
                         std::int64_t size = 0, std::uint32_t timeStamp = 0);
    // Any entry, for malformed cases.
    BlbBuilder &add(const Entry &entry);

    Bytes build() const;
    // Writes the archive to a file; throws std::runtime_error on failure.
    void write(const QString &path) const;

private:
    std::vector<Entry> m_entries;
};

// The type that marks a picture entry in the game's archives.
constexpr std::uint8_t bitmapType = 2;

// A bitmap resource of the game: flags 0x1A (size, palette, pixels) plus
// 0x01 when run-length coded; without the palette flag when `palette` is
// empty (as most small pictures are). `indices` holds width x height palette
// indices; the run-length form codes each row as one chunk.
Bytes bitmapResource(int width, int height, const Bytes &palette, const Bytes &indices,
                     bool runLength = false);

// One frame of an animation: its picture (index 0 is transparent) and where
// it is drawn relative to the sprite.
struct AnimationFrame {
    int width = 0;
    int height = 0;
    Bytes indices;
    int x = 0;
    int y = 0;
};

// An animation resource of the game as the engine reads it: a list of
// animations (here one, known by `hash`), 32-byte frame records, the
// frames run-length coded, and `palette` (1024 bytes) when it is not empty.
// Each frame is shown for `ticks` updates.
Bytes animationResource(std::uint32_t hash, const std::vector<AnimationFrame> &frames, const Bytes &palette,
                        int ticks = 2);

// One animation of a resource's list: the game asks for it by its hash,
// through an entry of that hash (the resource's own, or an alias of it).
struct Animation {
    std::uint32_t hash;
    std::vector<AnimationFrame> frames;
};
// A resource holding several animations, in that order.
Bytes animationResource(const std::vector<Animation> &animations, const Bytes &palette, int ticks = 2);
// A palette of 256 entries (red, green, blue, unused) where entry i is
// (i, 255 - i, i * 7 mod 256) and the unused byte is 0x55.
Bytes testPalette();

// Little-endian byte writers for hand-made fixtures.
void putU16(Bytes &bytes, std::uint16_t value);
void putU32(Bytes &bytes, std::uint32_t value);

} // namespace pellamy::test

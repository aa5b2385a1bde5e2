/*
 * Builds BLB archives in memory, plus the picture and animation resources stored in them, for
 * tests. Entries collect in call order through addStored, addImploded, addAlias or add. build lays
 * them out only when it is called: a 16-byte header, one 4-byte hash per entry, one 20-byte record
 * per entry, the joined extra-data block, then each entry's stored bytes in the same order. The
 * resource helpers return byte vectors that are passed in as entry data. putRuns writes the
 * run-length pixel form shared by bitmaps and animation frames, and every multi-byte field is
 * written little-endian through putU16 and putU32.
 */
#include "support/BlbBuilder.h"

#include "support/DclPeers.h"
#include <QFile>

#include <stdexcept>

namespace pellamy::test {

// Low byte first: 0x1234 is written as 0x34, 0x12.
void putU16(Bytes &bytes, std::uint16_t value)
{
    bytes.push_back(std::uint8_t(value));
    bytes.push_back(std::uint8_t(value >> 8));
}

// Two 16-bit halves, low half first, so 0x12345678 is written as 78 56 34 12.
void putU32(Bytes &bytes, std::uint32_t value)
{
    putU16(bytes, std::uint16_t(value));
    putU16(bytes, std::uint16_t(value >> 16));
}

BlbBuilder &BlbBuilder::addStored(std::uint32_t hash, std::uint8_t type, const Bytes &data)
{
    // Compression 1 keeps the data as it is, so the size field equals the stored length.
    return add({hash, type, 1, data, std::int64_t(data.size())});
}

BlbBuilder &BlbBuilder::addImploded(std::uint32_t hash, std::uint8_t type, const Bytes &data,
                                    unsigned dictSize, std::uint8_t compression)
{
    // The size field records the length before imploding, while the stored bytes are StormLib's
    // output; build takes the disk-size field from that stored length.
    return add({hash, type, compression, stormImplode(data, dictSize), std::int64_t(data.size())});
}

// The stored bytes stay empty, so an alias adds nothing to the file size or to the next entry's
// offset; `size` goes straight to the size field.
BlbBuilder &BlbBuilder::addAlias(std::uint32_t hash, std::uint32_t target, std::uint8_t type,
                                 std::int64_t size, std::uint32_t timeStamp)
{
    // An alias has no bytes of its own: its disk-size field is the target's hash.
    return add({hash, type, 0x65, {}, size, timeStamp, {}, target});
}

BlbBuilder &BlbBuilder::add(const Entry &entry)
{
    // Entries are copied and written in call order; a repeated hash is simply written twice.
    m_entries.push_back(entry);
    return *this;
}

Bytes BlbBuilder::build() const
{
    const std::uint32_t count = std::uint32_t(m_entries.size());
    Bytes extData;
    std::vector<std::uint16_t> extOffsets; // 1-based into the block; 0: none
    for (const Entry &e : m_entries) {
        // Each offset is one past where the entry's bytes begin in the joined block, so that 0 can
        // mean none: entries with 3, 0 and 2 extra bytes get 1, 0 and 4.
        extOffsets.push_back(e.extData.empty() ? 0 : std::uint16_t(extData.size() + 1));
        extData.insert(extData.end(), e.extData.begin(), e.extData.end());
    }
    // The header stores the block's length in 16 bits, and the offsets are 16 bits too, so the
    // block must fit in 65535 bytes.
    if (extData.size() > 0xFFFF)
        throw std::runtime_error("BLB extra data over 64 KiB");

    Bytes out;
    putU32(out, 0x02004940);
    putU16(out, 7);
    putU16(out, std::uint16_t(extData.size()));
    // The first stored byte follows the 16-byte header, 24 bytes per entry (a 4-byte hash and a
    // 20-byte record) and the extra block: two entries with 10 extra bytes give 16 + 48 + 10 = 74.
    std::uint32_t offset = 16 + 24 * count + std::uint32_t(extData.size());
    // The file-size field is that start plus every entry's stored length.
    std::uint32_t fileSize = offset;
    for (const Entry &e : m_entries)
        fileSize += std::uint32_t(e.stored.size());
    putU32(out, fileSize);
    putU32(out, count);
    for (const Entry &e : m_entries)
        putU32(out, e.hash);
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Entry &e = m_entries[i];
        out.push_back(e.type);
        out.push_back(e.compression);
        putU16(out, extOffsets[i]);
        putU32(out, e.timeStamp);
        putU32(out, offset);
        // diskSize overrides the stored count only where it is set, as addAlias does.
        putU32(out, e.diskSize.value_or(std::uint32_t(e.stored.size())));
        putU32(out, std::uint32_t(e.size));
        // Each entry's offset advances by the previous stored lengths, matching the order in which
        // the stored bytes are appended below.
        offset += std::uint32_t(e.stored.size());
    }
    out.insert(out.end(), extData.begin(), extData.end());
    for (const Entry &e : m_entries)
        out.insert(out.end(), e.stored.begin(), e.stored.end());
    return out;
}

void BlbBuilder::write(const QString &path) const
{
    const Bytes bytes = build();
    QFile file(path);
    // A short write fails just like a failed open, with QFile's errorString as the message.
    if (!file.open(QIODevice::WriteOnly)
        || file.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size()))
        throw std::runtime_error("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
}

// Entry i is (i, 255 - i, i * 7) cut to bytes, then 0x55, for 1024 bytes in all: entry 40 is (40,
// 215, 24), since 280 mod 256 = 24.
Bytes testPalette()
{
    Bytes palette;
    for (int i = 0; i < 256; ++i) {
        palette.push_back(std::uint8_t(i));
        palette.push_back(std::uint8_t(255 - i));
        palette.push_back(std::uint8_t(i * 7));
        palette.push_back(0x55);
    }
    return palette;
}

namespace {

// Run-length pixels: one group of all rows, one chunk each.
void putRuns(Bytes &out, int width, int height, const Bytes &indices)
{
    // The row count, then a group count of 1. Each row follows as a chunk start of 0 and a length
    // of width, then that row's width indices from `indices`, which must hold width * height
    // bytes.
    putU16(out, std::uint16_t(height));
    putU16(out, 1);
    for (int y = 0; y < height; ++y) {
        putU16(out, 0);
        putU16(out, std::uint16_t(width));
        const auto row = indices.begin() + std::ptrdiff_t(y) * width;
        out.insert(out.end(), row, row + width);
    }
    putU32(out, 0); // rows 0: the end
}

} // namespace

Bytes bitmapResource(int width, int height, const Bytes &palette, const Bytes &indices, bool runLength)
{
    // Flags start at 0x12, gain 0x08 with a palette and 0x01 for run-length, and are followed by a
    // zero byte: a run-length picture with a palette begins 0x1B 0x00.
    Bytes out{std::uint8_t(0x12 | (palette.empty() ? 0 : 0x08) | (runLength ? 1 : 0)), 0};
    putU16(out, std::uint16_t(width));
    putU16(out, std::uint16_t(height));
    // An empty palette adds nothing, so the pixels follow the size fields directly.
    out.insert(out.end(), palette.begin(), palette.end());
    if (runLength)
        putRuns(out, width, height, indices);
    else
        out.insert(out.end(), indices.begin(), indices.end());
    return out;
}

Bytes animationResource(std::uint32_t hash, const std::vector<AnimationFrame> &frames, const Bytes &palette,
                        int ticks)
{
    return animationResource({{hash, frames}}, palette, ticks);
}

Bytes animationResource(const std::vector<Animation> &animations, const Bytes &palette, int ticks)
{
    // After the header and the list entries
    const std::uint16_t frameListStart = std::uint16_t(12 + 8 * animations.size());
    // The frames of every animation are coded into one sprite block, in list order; each offset is
    // counted from the block's start.
    Bytes sprites;
    std::vector<std::uint32_t> spriteOffsets;
    for (const Animation &animation : animations)
        for (const AnimationFrame &frame : animation.frames) {
            spriteOffsets.push_back(std::uint32_t(sprites.size()));
            putRuns(sprites, frame.width, frame.height, frame.indices);
        }
    // Frame records are 32 bytes each and follow the list: one animation of 3 frames puts the list
    // at 20 and the sprites at 20 + 96 = 116.
    const std::uint32_t spriteStart = frameListStart + 32 * std::uint32_t(spriteOffsets.size());
    const std::uint32_t paletteStart = spriteStart + std::uint32_t(sprites.size());

    Bytes out;
    putU16(out, std::uint16_t(animations.size()));
    putU16(out, frameListStart);
    putU32(out, spriteStart);
    // 0 marks no palette; otherwise the palette sits right after the sprites.
    putU32(out, palette.empty() ? 0 : paletteStart);
    std::uint16_t firstFrame = 0;
    for (const Animation &animation : animations) {
        putU32(out, animation.hash);
        putU16(out, std::uint16_t(animation.frames.size()));
        putU16(out, std::uint16_t(32 * firstFrame)); // where its frames start in the frame list
        // firstFrame counts records across animations, so the second animation's frames start 32
        // times the first one's frame count into the list.
        firstFrame = std::uint16_t(firstFrame + animation.frames.size());
    }
    std::size_t record = 0;
    for (const Animation &animation : animations)
        for (std::size_t i = 0; i < animation.frames.size(); ++i) {
            const AnimationFrame &frame = animation.frames[i];
            putU32(out, animation.hash + std::uint32_t(i) + 1); // the frame's own hash
            putU16(out, std::uint16_t(ticks));
            for (int value : {frame.x, frame.y, frame.width, frame.height})
                putU16(out, std::uint16_t(value));
            putU16(out, 0); // moves by 0, 0
            putU16(out, 0);
            for (int value : {frame.x, frame.y, frame.width, frame.height}) // collision bounds: the frame
                putU16(out, std::uint16_t(value));
            putU16(out, 0);
            // record walks spriteOffsets in the same nested order in which they were filled.
            putU32(out, spriteOffsets[record++]);
        }
    out.insert(out.end(), sprites.begin(), sprites.end());
    out.insert(out.end(), palette.begin(), palette.end());
    return out;
}

} // namespace pellamy::test

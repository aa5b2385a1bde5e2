// The Smacker version 2 layout, as decoders read it:
//
//   header    "SMK2", width, height, frame count, frame delay (ms), flags,
//             7 sound sizes, size of the tree block, the four trees' table
//             sizes (block map, block colour, full block, block type),
//             7 sound formats, a reserved word (all 32-bit little-endian)
//   frames    one 32-bit size per frame (a multiple of 4), one type byte per
//             frame (bit 0: a palette comes first)
//   trees     a bit stream (least significant bit first) of four "big"
//             Huffman trees of 16-bit values
//   frame     [palette chunk] then the frame's bit stream, padded to 4 bytes
//
// A big tree: bit 1 (present; 0 for an empty tree), two "small" trees of
// 8-bit values (the low and the high bytes of the leaves), three 16-bit
// escape values, the tree itself (bit 1: a node, its 0 side then its 1 side;
// bit 0: a leaf, its low byte's code then its high byte's), then bit 0. A
// small tree: bit 1, the tree (a leaf is bit 0 and 8 bits of value), bit 0.
// Escape values stand for recently decoded values where a leaf holds one;
// ours are values no leaf holds, so they never come into play.
//
// A frame's bit stream is a list of block runs, each a code of the type tree
// (bits 0-1 the kind, 2-7 the run length); ours are all "full" blocks of
// one, each 4 rows of two full-tree codes: pixels 2-3, then pixels 0-1.
//
// A palette chunk: its length in 4-byte units (one byte), then entries,
// each 3 bytes of 6-bit red, green, blue, padded to the length.

#include "support/SmackerWriter.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

namespace pellamy::test {

namespace {

constexpr std::uint32_t fullBlockOfOne = 1; // kind 1 (full), run index 0 (one block)

void putU32(Bytes &out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

void padTo4(Bytes &out)
{
    while (out.size() % 4)
        out.push_back(0);
}

class BitWriter {
public:
    void bit(bool value)
    {
        if (m_used == 0)
            m_bytes.push_back(0);
        if (value)
            m_bytes.back() |= std::uint8_t(1 << m_used);
        m_used = (m_used + 1) % 8;
    }
    void bits(std::uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i)
            bit((value >> i) & 1);
    }
    void code(const std::vector<bool> &path)
    {
        for (bool b : path)
            bit(b);
    }
    const Bytes &bytes() const { return m_bytes; }

private:
    Bytes m_bytes;
    int m_used = 0;
};

using Codes = std::map<std::uint32_t, std::vector<bool>>;

// A balanced tree over `values` (sorted, at least two): writes its shape,
// each leaf through `writeLeaf`, and records every value's path.
template<typename WriteLeaf>
void writeTree(BitWriter &out, const std::vector<std::uint32_t> &values, std::size_t from, std::size_t to,
               std::vector<bool> &path, Codes &codes, const WriteLeaf &writeLeaf)
{
    if (to - from == 1) {
        out.bit(false);
        writeLeaf(values[from]);
        codes[values[from]] = path;
        return;
    }
    out.bit(true);
    const std::size_t middle = from + (to - from) / 2;
    path.push_back(false);
    writeTree(out, values, from, middle, path, codes, writeLeaf);
    path.back() = true;
    writeTree(out, values, middle, to, path, codes, writeLeaf);
    path.pop_back();
}

// At least two values: a tree of one leaf would have codes of no bits.
std::vector<std::uint32_t> atLeastTwo(std::set<std::uint32_t> values)
{
    for (std::uint32_t spare = 0; values.size() < 2; ++spare)
        values.insert(spare);
    return {values.begin(), values.end()};
}

Codes writeSmallTree(BitWriter &out, const std::set<std::uint32_t> &bytes)
{
    const std::vector<std::uint32_t> values = atLeastTwo(bytes);
    Codes codes;
    std::vector<bool> path;
    out.bit(true);
    writeTree(out, values, 0, values.size(), path, codes, [&](std::uint32_t value) { out.bits(value, 8); });
    out.bit(false);
    return codes;
}

// Writes a big tree over `used` and returns the codes and the size of the
// table a decoder needs for it (in bytes).
std::pair<Codes, std::uint32_t> writeBigTree(BitWriter &out, const std::set<std::uint32_t> &used)
{
    const std::vector<std::uint32_t> values = atLeastTwo(used);
    std::set<std::uint32_t> low, high;
    for (std::uint32_t v : values) {
        low.insert(v & 0xFF);
        high.insert(v >> 8);
    }
    out.bit(true);
    const Codes lowCodes = writeSmallTree(out, low);
    const Codes highCodes = writeSmallTree(out, high);
    int escapes = 0;
    for (std::uint32_t candidate = 0xFFFF; escapes < 3; --candidate)
        if (!std::binary_search(values.begin(), values.end(), candidate)) {
            out.bits(candidate, 16);
            ++escapes;
        }
    Codes codes;
    std::vector<bool> path;
    writeTree(out, values, 0, values.size(), path, codes, [&](std::uint32_t value) {
        out.code(lowCodes.at(value & 0xFF));
        out.code(highCodes.at(value >> 8));
    });
    out.bit(false);
    // Nodes and leaves, three slots for the escapes, and room to spare.
    return {codes, std::uint32_t(4 * (2 * values.size() + 8))};
}

void writeEmptyTree(BitWriter &out) { out.bit(false); }

Bytes paletteChunk(const Bytes &palette)
{
    Bytes chunk{0};
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            chunk.push_back(std::uint8_t(palette[std::size_t(4 * i + c)] >> 2));
    padTo4(chunk);
    chunk[0] = std::uint8_t(chunk.size() / 4);
    return chunk;
}

// The 16-bit value of two neighbouring pixels, as a full block codes them.
std::uint32_t pair(const Bytes &indices, std::size_t at) { return indices[at] | std::uint32_t(indices[at + 1]) << 8; }

void validate(const SmackerVideo &video)
{
    if (video.width <= 0 || video.height <= 0 || video.width % 4 || video.height % 4)
        throw std::invalid_argument("Smacker frames are made of 4x4 blocks");
    if (video.frames.empty() || !video.frames.front().palette)
        throw std::invalid_argument("a Smacker video needs frames, the first with a palette");
    for (const SmackerFrame &frame : video.frames) {
        if (frame.indices.size() != std::size_t(video.width) * std::size_t(video.height))
            throw std::invalid_argument("a frame of the wrong size");
        if (frame.palette && frame.palette->size() != 1024)
            throw std::invalid_argument("a palette of the wrong size");
    }
}

} // namespace

Bytes writeSmacker(const SmackerVideo &video)
{
    validate(video);
    const std::size_t width = std::size_t(video.width);

    std::set<std::uint32_t> pairs;
    for (const SmackerFrame &frame : video.frames)
        for (std::size_t at = 0; at < frame.indices.size(); at += 2)
            pairs.insert(pair(frame.indices, at));

    BitWriter trees;
    writeEmptyTree(trees); // block map: no mono blocks
    writeEmptyTree(trees); // block colour: no mono blocks
    const auto [full, fullSize] = writeBigTree(trees, pairs);
    const auto [type, typeSize] = writeBigTree(trees, {fullBlockOfOne});

    std::vector<Bytes> frames;
    for (const SmackerFrame &frame : video.frames) {
        Bytes bytes = frame.palette ? paletteChunk(*frame.palette) : Bytes{};
        BitWriter blocks;
        for (std::size_t top = 0; top < std::size_t(video.height); top += 4)
            for (std::size_t left = 0; left < width; left += 4) {
                blocks.code(type.at(fullBlockOfOne));
                for (std::size_t row = top; row < top + 4; ++row) {
                    const std::size_t at = row * width + left;
                    blocks.code(full.at(pair(frame.indices, at + 2)));
                    blocks.code(full.at(pair(frame.indices, at)));
                }
            }
        bytes.insert(bytes.end(), blocks.bytes().begin(), blocks.bytes().end());
        padTo4(bytes);
        frames.push_back(std::move(bytes));
    }

    Bytes out{'S', 'M', 'K', '2'};
    putU32(out, std::uint32_t(video.width));
    putU32(out, std::uint32_t(video.height));
    putU32(out, std::uint32_t(frames.size()));
    putU32(out, std::uint32_t(video.frameDelayMs));
    putU32(out, 0); // flags: no ring frame, no interlacing
    for (int i = 0; i < 7; ++i)
        putU32(out, 0); // no sound
    putU32(out, std::uint32_t(trees.bytes().size()));
    putU32(out, 16); // block map table (empty tree)
    putU32(out, 16); // block colour table (empty tree)
    putU32(out, fullSize);
    putU32(out, typeSize);
    for (int i = 0; i < 7; ++i)
        putU32(out, 0); // no sound
    putU32(out, 0);
    for (const Bytes &frame : frames)
        putU32(out, std::uint32_t(frame.size()));
    for (const SmackerFrame &frame : video.frames)
        out.push_back(frame.palette ? 1 : 0);
    out.insert(out.end(), trees.bytes().begin(), trees.bytes().end());
    for (const Bytes &frame : frames)
        out.insert(out.end(), frame.begin(), frame.end());
    return out;
}

Bytes testVideoPalette(int seed)
{
    Bytes colours(1024);
    for (int i = 0; i < 256; ++i) {
        colours[std::size_t(4 * i)] = std::uint8_t(i * 3 + seed);
        colours[std::size_t(4 * i + 1)] = std::uint8_t(255 - i + seed * 7);
        colours[std::size_t(4 * i + 2)] = std::uint8_t(i * 11 + seed * 13);
    }
    return colours;
}

Bytes testVideoIndices(int width, int height, int seed)
{
    Bytes indices(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            indices[std::size_t(y * width + x)] = std::uint8_t((x * 5 + y * 9 + seed * 31) ^ (x * y));
    return indices;
}

QImage shownFrame(const SmackerVideo &video, std::size_t index)
{
    const Bytes *colours = nullptr;
    for (std::size_t i = 0; i <= index; ++i)
        if (video.frames[i].palette)
            colours = &*video.frames[i].palette;
    QImage image(video.width, video.height, QImage::Format_RGB32);
    for (int y = 0; y < video.height; ++y)
        for (int x = 0; x < video.width; ++x) {
            const std::uint8_t *c = colours->data() + 4 * video.frames[index].indices[std::size_t(y * video.width + x)];
            image.setPixel(x, y, qRgb(smackerChannel(c[0]), smackerChannel(c[1]), smackerChannel(c[2])));
        }
    return image;
}

} // namespace pellamy::test

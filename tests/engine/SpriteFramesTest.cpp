// The sprite dump's reading of the game's pictures: known answers on small
// hand-made resources, and malformed ones refused without reading past
// their end.

#include "neverhood/dump/spriteframes.h"
#include "support/BlbBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using namespace Neverhood::Dump;
using pellamy::Bytes;
using pellamy::test::putU16;
using pellamy::test::putU32;

// Run-length data: groups of (rows, chunks per row), each chunk (skip, copy, bytes).
struct Chunk {
    // The column where the chunk's first pixel lands, counted from the row's left edge and not
    // from the previous chunk's end: the first test's second chunk, with skip 4, starts at column
    // 4.
    std::uint16_t skip;
    std::vector<std::uint8_t> pixels;
};

// Writes each group as a u16 row count and a u16 chunks-per-row, then every chunk as u16 skip, u16
// pixel count and the pixels. chunksPerRow is written as given and is never checked against the
// rows' chunk counts. With end set, a zero u32 closes the data, read as a group of 0 rows and 0
// chunks.
Bytes runs(const std::vector<std::pair<std::uint16_t, std::vector<std::vector<Chunk>>>> &groups, bool end = true)
{
    Bytes out;
    for (const auto &[chunksPerRow, rows] : groups) {
        putU16(out, std::uint16_t(rows.size()));
        putU16(out, chunksPerRow);
        for (const auto &row : rows)
            for (const Chunk &chunk : row) {
                putU16(out, chunk.skip);
                putU16(out, std::uint16_t(chunk.pixels.size()));
                out.insert(out.end(), chunk.pixels.begin(), chunk.pixels.end());
            }
    }
    if (end)
        putU32(out, 0);
    return out;
}

TEST(RunLength, chunksLandWhereTheySkipToAndTheRestStaysTransparent)
{
    // Row 0: 2 chunks; row 1: 2 chunks; then 1 row left empty; then a row of 1 chunk.
    Bytes data = runs({{2, {{{1, {5, 6}}, {4, {7}}}, {{0, {8}}, {2, {9, 9, 9}}}}}});
    // Drops the closing zero u32 so that two more groups can follow: one row with no chunks, then
    // one row holding one chunk.
    data.resize(data.size() - 4);
    putU16(data, 1); // one row without chunks
    putU16(data, 0);
    // Third group: 1 row, 1 chunk per row, a chunk at column 3 with 2 pixels of index 4.
    putU16(data, 1);
    putU16(data, 1);
    putU16(data, 3);
    putU16(data, 2);
    data.insert(data.end(), {4, 4});
    putU32(data, 0);
    // Filled with 0xEE so the zeros expected below prove the decoder clears every pixel no chunk
    // covers, not just that the buffer started clear.
    std::array<std::uint8_t, 5 * 4> indices;
    indices.fill(0xEE);
    ASSERT_TRUE(decodeRunLength(data.data(), data.size(), 5, 4, indices.data()));
    // Traced: row 0 puts 5,6 at columns 1-2 and 7 at column 4; row 1 puts 8 at 0 and 9,9,9 at 2-4;
    // row 2 has no chunks; row 3 puts 4,4 at columns 3-4.
    const std::array<std::uint8_t, 5 * 4> expected = {
        0, 5, 6, 0, 7, //
        8, 0, 9, 9, 9, //
        0, 0, 0, 0, 0, //
        0, 0, 0, 4, 4,
    };
    EXPECT_EQ(indices, expected);
}

TEST(RunLength, dataEndingWithoutTheClosingHeaderEndsThePicture)
{
    // One row of 2 pixels and no closing zero u32: running out of data at a group boundary ends
    // the picture, and decodeRunLength still returns true.
    const Bytes data = runs({{1, {{{0, {1, 2}}}}}}, false);
    std::array<std::uint8_t, 2> indices{};
    ASSERT_TRUE(decodeRunLength(data.data(), data.size(), 2, 1, indices.data()));
    EXPECT_EQ(indices, (std::array<std::uint8_t, 2>{1, 2}));
}

TEST(RunLength, malformedDataIsRefused)
{
    struct Case {
        const char *name;
        Bytes data;
    };
    // Bytes 0-1 hold the row count and 2-3 the chunks per row, so bytes 4-5 are the first chunk's
    // skip; 0xFFFF there is the negative skip.
    Bytes negativeSkip = runs({{1, {{{0, {1}}}}}});
    negativeSkip[4] = 0xFF;
    negativeSkip[5] = 0xFF;
    Bytes cutInAChunk = runs({{1, {{{0, {1, 2, 3}}}}}});
    // Nine bytes keep the 4-byte group header, the 4-byte chunk header announcing 3 pixels, and
    // only the first of them.
    cutInAChunk.resize(9);
    // All on a 4 x 2 picture: skip 3 with 2 pixels ends at column 5, past width 4; three rows
    // overflow height 2; {1,0} has a row count but no chunk count; {1,0,1,0,0} announces one chunk
    // but holds one byte of its header.
    const Case cases[] = {
        {"no header", Bytes{1, 0}},
        {"a chunk past the right edge", runs({{1, {{{3, {1, 2}}}}}})},
        {"more rows than the picture", runs({{1, {{{0, {1}}}, {{0, {1}}}, {{0, {1}}}}}})},
        {"a negative skip", negativeSkip},
        {"pixels cut off", cutInAChunk},
        {"a chunk header cut off", Bytes{1, 0, 1, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::array<std::uint8_t, 4 * 2> indices{};
        EXPECT_FALSE(decodeRunLength(c.data.data(), c.data.size(), 4, 2, indices.data()));
    }
}

TEST(Bitmap, aPlainBitmapIsReadWithItsRowsPaddedToFourBytes)
{
    const Bytes palette = pellamy::test::testPalette();
    Bytes data{0x1A, 0}; // size, palette, pixels; not run-length coded
    putU16(data, 3);
    putU16(data, 2);
    data.insert(data.end(), palette.begin(), palette.end());
    // With width 3 each row takes 4 bytes: 1,2,3 and the pad byte 0xAA, which must not reach the
    // result, then 4,5,6; the last row needs only its 3 pixels.
    data.insert(data.end(), {1, 2, 3, 0xAA, 4, 5, 6});
    BitmapInfo info;
    ASSERT_TRUE(parseBitmap(data.data(), data.size(), info));
    EXPECT_EQ(info.width, 3);
    EXPECT_EQ(info.height, 2);
    EXPECT_FALSE(info.runLength);
    ASSERT_NE(info.palette, nullptr);
    // info.palette gives the 1024 bytes that follow the 6-byte header, four per colour.
    EXPECT_EQ(Bytes(info.palette, info.palette + 1024), palette);
    std::array<std::uint8_t, 6> indices{};
    ASSERT_TRUE(decodeBitmap(info, indices.data()));
    EXPECT_EQ(indices, (std::array<std::uint8_t, 6>{1, 2, 3, 4, 5, 6}));

    // Now 6 pixel bytes remain where 4 + 3 = 7 are needed; parseBitmap still accepts the header,
    // so only decodeBitmap checks the pixels' length.
    data.pop_back(); // the last row one byte short
    ASSERT_TRUE(parseBitmap(data.data(), data.size(), info));
    EXPECT_FALSE(decodeBitmap(info, indices.data()));
}

TEST(Bitmap, theGamesRunLengthBitmapsAreReadWithOrWithoutAPalette)
{
    const Bytes indices = {0, 1, 2, 3, 4, 5};
    // Once without and once with a palette: an empty palette must give a null info.palette, and
    // the decoded indices must not depend on it.
    for (const Bytes &palette : {Bytes{}, pellamy::test::testPalette()}) {
        const Bytes data = pellamy::test::bitmapResource(3, 2, palette, indices, true);
        BitmapInfo info;
        ASSERT_TRUE(parseBitmap(data.data(), data.size(), info));
        EXPECT_EQ(info.palette != nullptr, !palette.empty());
        Bytes decoded(6);
        ASSERT_TRUE(decodeBitmap(info, decoded.data()));
        EXPECT_EQ(decoded, indices);
    }
}

TEST(Bitmap, aPaletteFlagWithoutThePaletteIsRefused)
{
    Bytes data{0x1A, 0};
    putU16(data, 3);
    putU16(data, 2);
    // Only 1000 bytes follow the 6-byte header while the 0x1A flags ask for a 1024-byte palette,
    // so parseBitmap must fail rather than point past the end.
    data.resize(data.size() + 1000);
    BitmapInfo info;
    EXPECT_FALSE(parseBitmap(data.data(), data.size(), info));
}

// Builds a frame where every index with i % 3 == 0 is 0, so transparent pixels alternate with
// visible ones; the others are i * 7 + seed cut to a byte, e.g. seed 1 gives 0, 8, 15, 0, 29 for i
// = 0..4.
pellamy::test::AnimationFrame frame(int width, int height, std::uint8_t seed)
{
    pellamy::test::AnimationFrame f{width, height, Bytes(std::size_t(width) * height)};
    for (std::size_t i = 0; i < f.indices.size(); ++i)
        f.indices[i] = std::uint8_t(i % 3 == 0 ? 0 : i * 7 + seed);
    return f;
}

TEST(Animation, framesAndPaletteAreReadAsTheGameStoresThem)
{
    const Bytes palette = pellamy::test::testPalette();
    const std::vector<pellamy::test::AnimationFrame> frames = {frame(5, 3, 1), frame(2, 7, 2)};
    const Bytes data = pellamy::test::animationResource(0xABCD0001, frames, palette);
    AnimationReader reader;
    // open takes the hash of the wanted animation, looked up in the resource's list.
    ASSERT_EQ(reader.open(data.data(), data.size(), 0xABCD0001), AnimationReader::kOpened);
    ASSERT_EQ(reader.frameCount(), 2);
    ASSERT_NE(reader.palette(), nullptr);
    EXPECT_EQ(Bytes(reader.palette(), reader.palette() + 1024), palette);
    for (int i = 0; i < 2; ++i) {
        int width, height;
        ASSERT_TRUE(reader.frameSize(i, width, height));
        EXPECT_EQ(width, frames[i].width);
        EXPECT_EQ(height, frames[i].height);
        Bytes decoded(std::size_t(width) * height);
        ASSERT_TRUE(reader.decodeFrame(i, decoded.data()));
        EXPECT_EQ(decoded, frames[i].indices);
    }
    // A frame index past frameCount is refused before the output pointer is used, so nullptr is
    // harmless here.
    EXPECT_FALSE(reader.decodeFrame(2, nullptr));

    // Reopening the same reader on a resource without a palette must drop the earlier palette and
    // give nullptr.
    const Bytes withoutPalette = pellamy::test::animationResource(0xABCD0001, frames, {});
    ASSERT_EQ(reader.open(withoutPalette.data(), withoutPalette.size(), 0xABCD0001), AnimationReader::kOpened);
    EXPECT_EQ(reader.palette(), nullptr);
}

// A resource holds a list of animations; the game asks for one by its hash.
TEST(Animation, anAnimationTheResourceDoesNotListIsNotFound)
{
    const Bytes data = pellamy::test::animationResource(0xABCD0001, {frame(2, 2, 1)}, {});
    AnimationReader reader;
    // 0xABCD0002 is not the one hash listed, so open reports kNotListed rather than kMalformed.
    EXPECT_EQ(reader.open(data.data(), data.size(), 0xABCD0002), AnimationReader::kNotListed);
}

TEST(Animation, tablesOrAPaletteOutsideTheResourceAreRefused)
{
    const Bytes good = pellamy::test::animationResource(0xABCD0001, {frame(4, 4, 1)}, pellamy::test::testPalette());
    struct Case {
        const char *name;
        std::size_t offset; // a 16-bit field set to 0xFFFF
    };
    // Each case overwrites one 16-bit field of a good resource with 0xFFFF, so that only the check
    // it names can reject it.
    const Case cases[] = {
        {"a list longer than the resource", 0},
        {"frame records outside", 2},
        {"a palette outside", 10},
        {"more frames than records", 16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bad = good;
        bad[c.offset] = 0xFF;
        bad[c.offset + 1] = 0xFF;
        AnimationReader reader;
        EXPECT_EQ(reader.open(bad.data(), bad.size(), 0xABCD0001), AnimationReader::kMalformed);
    }
    AnimationReader reader;
    // Every prefix of the good resource shorter than 52 bytes, size 0 included, must be
    // kMalformed; a failing size is printed with the failure.
    for (std::size_t size = 0; size < 20 + 32; ++size)
        EXPECT_EQ(reader.open(good.data(), size, 0xABCD0001), AnimationReader::kMalformed) << size;
}

TEST(Animation, framePixelsOutsideTheResourceAreRefused)
{
    Bytes data = pellamy::test::animationResource(0xABCD0001, {frame(4, 4, 1)}, {});
    data[20 + 28] = 0xF0; // the frame's pixels far beyond the end
    AnimationReader reader;
    // open does not follow the frame's pixel offset, so the resource opens and only decodeFrame
    // refuses.
    ASSERT_EQ(reader.open(data.data(), data.size(), 0xABCD0001), AnimationReader::kOpened);
    Bytes decoded(16);
    EXPECT_FALSE(reader.decodeFrame(0, decoded.data()));
}

// Size fields beyond any picture of the game would have the dump allocate
// gigabytes for nothing.
TEST(Sizes, framesAndBitmapsLargerThanAnyPictureOfTheGameAreMalformed)
{
    Bytes data = pellamy::test::animationResource(0xABCD0001, {frame(4, 4, 1)}, {});
    data[20 + 10] = 0xFF; // width 32767
    data[20 + 11] = 0x7F;
    data[20 + 12] = 0xFF; // height 32767
    data[20 + 13] = 0x7F;
    AnimationReader reader;
    // An oversized frame still opens; the size limit is kept by frameSize and decodeFrame.
    ASSERT_EQ(reader.open(data.data(), data.size(), 0xABCD0001), AnimationReader::kOpened);
    int width = -1, height = -1;
    EXPECT_FALSE(reader.frameSize(0, width, height));
    // On refusal frameSize sets width to 0 instead of leaving the caller's -1.
    EXPECT_EQ(width, 0);
    EXPECT_FALSE(reader.decodeFrame(0, nullptr));

    Bytes bitmap{0x13, 0}; // size, pixels, run-length coded
    putU16(bitmap, 30000);
    putU16(bitmap, 400);
    // A zero u32 as the run-length data; 30000 x 400 = 12,000,000 pixels, and parseBitmap must
    // refuse on the size alone.
    putU32(bitmap, 0);
    BitmapInfo info;
    EXPECT_FALSE(parseBitmap(bitmap.data(), bitmap.size(), info));
}

// Returns a 1024-byte palette, 4 bytes per index, every byte 0x77, then sets the first three bytes
// of each listed index to its RGB; a 0x77 in a result shows an unlisted index leaked in.
Bytes paletteWith(std::initializer_list<std::pair<int, std::array<std::uint8_t, 3>>> colours)
{
    Bytes palette(1024, 0x77);
    for (const auto &[index, rgb] : colours)
        std::copy(rgb.begin(), rgb.end(), palette.begin() + 4 * index);
    return palette;
}

TEST(ColourAndMask, visiblePixelsKeepTheirColourAndTheMaskIsWhiteThere)
{
    const Bytes palette = paletteWith({{0, {1, 2, 3}}, {5, {200, 100, 50}}, {6, {10, 20, 30}}});
    const std::array<std::uint8_t, 3> indices = {5, 0, 6};
    std::array<std::uint8_t, 9> rgb{};
    std::array<std::uint8_t, 3> mask{};
    // Fills three RGB bytes and one mask byte per pixel of the 3 x 1 picture; the gap gets
    // (200+10)/2 = 105, (100+20)/2 = 60, (50+30)/2 = 40.
    colourAndMask(indices.data(), 3, 1, palette.data(), rgb.data(), mask.data());
    // The mask is 255 where the index is non-zero and 0 where it is 0.
    EXPECT_EQ(mask, (std::array<std::uint8_t, 3>{255, 0, 255}));
    // The gap between two colours takes their mean (rounded), never index 0's colour.
    EXPECT_EQ(rgb, (std::array<std::uint8_t, 9>{200, 100, 50, 105, 60, 40, 10, 20, 30}));
}

TEST(ColourAndMask, colourSpreadsOutwardsRingByRing)
{
    const Bytes palette = paletteWith({{0, {0, 0, 0}}, {1, {240, 0, 0}}, {2, {0, 0, 240}}});
    // 7 x 1: red at the left end, blue at the right end.
    const std::array<std::uint8_t, 7> indices = {1, 0, 0, 0, 0, 0, 2};
    std::array<std::uint8_t, 21> rgb{};
    std::array<std::uint8_t, 7> mask{};
    // Ring 1 gives column 1 red and column 5 blue, ring 2 columns 2 and 4, and ring 3 reaches
    // column 3 from both sides, so it gets (240+0)/2 = 120 red and 120 blue.
    colourAndMask(indices.data(), 7, 1, palette.data(), rgb.data(), mask.data());
    // Each side's colour reaches as far as it is nearer; the middle pixel,
    // reached by both in the same ring, is their mean.
    const std::array<std::uint8_t, 21> expected = {240, 0, 0, 240, 0, 0, 240, 0, 0, 120, 0, 120,
                                                   0,   0, 240, 0, 0, 240, 0, 0, 240};
    EXPECT_EQ(rgb, expected);
}

TEST(ColourAndMask, aFrameWithNothingVisibleIsBlack)
{
    const Bytes palette = paletteWith({{0, {9, 9, 9}}});
    const std::array<std::uint8_t, 4> indices{};
    std::array<std::uint8_t, 12> rgb;
    // Both outputs start filled with 1 so the zero result shows every byte was written; index 0's
    // colour 9,9,9 must not appear even though no visible colour exists to spread.
    rgb.fill(1);
    std::array<std::uint8_t, 4> mask;
    mask.fill(1);
    colourAndMask(indices.data(), 2, 2, palette.data(), rgb.data(), mask.data());
    EXPECT_EQ(rgb, (std::array<std::uint8_t, 12>{}));
    EXPECT_EQ(mask, (std::array<std::uint8_t, 4>{}));
}

} // namespace

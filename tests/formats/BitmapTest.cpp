/*
 * Checks Bitmap::decode against resources built by hand and by bitmapResource. The header is a
 * flags byte, a zero byte, a 16-bit width and height and the test palette, followed by raw index
 * bytes or run-length groups. expectedPixels turns palette indices into the RGBA bytes a decoded
 * image should hold, so every case states its picture as indices. The Cases table mixes pictures
 * that must decode with inputs that must yield no image, and one loop checks them all.
 */
#include "formats/Bitmap.h"

#include "support/BlbBuilder.h"

#include <gtest/gtest.h>

using namespace pellamy;
using namespace pellamy::test;

namespace {

// The RGBA bytes that testPalette() gives for these indices.
Bytes expectedPixels(const Bytes &indices)
{
    // Palette entries take four bytes each; the output copies the first three and sets alpha to
    // 255, so index 3 reads palette bytes 12 to 14.
    const Bytes palette = testPalette();
    Bytes out;
    for (std::uint8_t i : indices)
        out.insert(out.end(), {palette[4 * i], palette[4 * i + 1], palette[4 * i + 2], 255});
    return out;
}

// With flags 0x1A or 0x1B the pixel data follows this header directly; the 0x18 and 0x1E cases are
// built by hand because their layout differs.
Bytes header(std::uint8_t flags, int width, int height)
{
    Bytes b{flags, 0};
    putU16(b, std::uint16_t(width));
    putU16(b, std::uint16_t(height));
    const Bytes palette = testPalette();
    b.insert(b.end(), palette.begin(), palette.end());
    return b;
}

// Run-length data writers.
void group(Bytes &b, int rows, int chunks)
{
    // A group header gives how many rows follow and how many chunks each of those rows holds; a
    // row count of 0 or -1 (stored as 0xFFFF) ends the data.
    putU16(b, std::uint16_t(rows));
    putU16(b, std::uint16_t(chunks));
}

void chunk(Bytes &b, int skip, const Bytes &indices)
{
    // The skip is the column where the chunk starts in its row, not an offset from the previous
    // chunk; negative values wrap to large 16-bit numbers.
    putU16(b, std::uint16_t(skip));
    putU16(b, std::uint16_t(indices.size()));
    b.insert(b.end(), indices.begin(), indices.end());
}

Bytes sequence(std::size_t n, int from = 1)
{
    // Values wrap past 255, as they do for the 640 x 480 picture that starts at 1.
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = std::uint8_t(from + int(i));
    return b;
}

} // namespace

TEST(Bitmap, RawAndRunLengthPicturesDecode)
{
    // The same 35 indices, 3 to 37, are encoded raw and run-length, and both forms must decode to
    // identical pixels.
    const Bytes indices = sequence(7 * 5, 3);
    for (bool rle : {false, true}) {
        SCOPED_TRACE(rle);
        const auto image = Bitmap::decode(bitmapResource(7, 5, testPalette(), indices, rle));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, 7);
        EXPECT_EQ(image->height, 5);
        EXPECT_EQ(image->pixels, expectedPixels(indices));
    }
}

// The game reads raw rows at a pitch rounded up to 4 bytes; a resource that
// holds only width x height bytes is read as packed rows.
TEST(Bitmap, RawRowsFollowTheGamesPitchWhenTheDataHoldsIt)
{
    // Width 7 rounds up to a pitch of 8, so three padded rows take 24 bytes.
    const Bytes indices = sequence(7 * 3, 3);
    Bytes padded;
    for (int y = 0; y < 3; ++y) {
        padded.insert(padded.end(), indices.begin() + 7 * y, indices.begin() + 7 * (y + 1));
        padded.push_back(250); // the pad byte, never shown
    }
    // The second input drops the last pad byte, leaving 23 bytes; the last row does not need that
    // byte, so the input must still be read at pitch 8.
    for (const Bytes &rows : {padded, Bytes(padded.begin(), padded.end() - 1)}) {
        SCOPED_TRACE(rows.size());
        const auto image = Bitmap::decode(bitmapResource(7, 3, testPalette(), rows));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixels, expectedPixels(indices));
    }
    // 21 bytes, exactly 7 x 3, are too few for pitch 8 and are read as packed rows.
    const auto packed = Bitmap::decode(bitmapResource(7, 3, testPalette(), indices));
    ASSERT_TRUE(packed);
    EXPECT_EQ(packed->pixels, expectedPixels(indices));
}

TEST(Bitmap, Cases)
{
    struct Row {
        const char *name;
        Bytes data;
        int width = 0, height = 0; // 0: no image
        Bytes indices = {};
    };
    std::vector<Row> rows;
    {
        // Flags 0x18 carry no size field: the palette follows the two flag bytes, and the single
        // index 200 makes a 1 x 1 picture.
        Bytes b{0x18, 0};
        const Bytes palette = testPalette();
        b.insert(b.end(), palette.begin(), palette.end());
        b.push_back(200);
        rows.push_back({"0x18: a 1 x 1 picture", b, 1, 1, {200}});
    }
    {
        const Bytes indices = sequence(640 * 480);
        Bytes b = bitmapResource(640, 480, testPalette(), indices);
        rows.push_back({"640 x 480 raw", b, 640, 480, indices});
        // 640 is a multiple of 4, so the raw data is exactly 307200 bytes; one byte fewer must not
        // decode.
        b.pop_back();
        rows.push_back({"640 x 480 raw, one byte short", b});
    }
    {
        // Flags 0x1E add four bytes after the size, which the decoder passes over, so the palette
        // starts at offset 2 + 2 + 2 + 4 = 10.
        Bytes b{0x1E, 0};
        putU16(b, 2);
        putU16(b, 1);
        putU32(b, 0xFFFFFFFF);
        const Bytes palette = testPalette();
        b.insert(b.end(), palette.begin(), palette.end());
        b.insert(b.end(), {4, 5});
        rows.push_back({"0x1E: block skipped, palette at 10", b, 2, 1, {4, 5}});
    }
    // Each value lacks 0x08, 0x10 or both, with or without the 0x01 bit that the run-length cases
    // set, and must fail even with 64 data bytes present.
    for (std::uint8_t flags : {0x12, 0x0A, 0x02, 0x13, 0x0B}) {
        Bytes b = header(flags, 1, 1);
        b.insert(b.end(), 64, 1);
        rows.push_back({"palette or pixel flag missing", b});
    }
    rows.push_back({"one byte", {0x1A}});
    // Flags 0x1A promise a size, but only three of its four bytes are present.
    rows.push_back({"size cut", {0x1A, 0, 1, 0, 1}});
    {
        Bytes b = header(0x1A, 1, 1);
        b.pop_back();
        rows.push_back({"palette cut", b});
    }
    {
        Bytes b = header(0x1A, 0, 3);
        b.push_back(1);
        rows.push_back({"width 0", b});
        b = header(0x1A, 3, 0);
        b.push_back(1);
        rows.push_back({"height 0", b});
    }
    {
        // A first group of zero rows ends the data at once, leaving every pixel at index 0.
        Bytes b = header(0x1B, 3, 2);
        group(b, 0, 0);
        rows.push_back({"rle: first group has rows 0", b, 3, 2, Bytes(6, 0)});
    }
    {
        // Starting at column -2 puts 10 and 11 left of the picture, so 12, 13 and 14 land in
        // columns 0 to 2 and column 3 stays 0.
        Bytes b = header(0x1B, 4, 1);
        group(b, 1, 1);
        chunk(b, -2, {10, 11, 12, 13, 14});
        rows.push_back({"rle: chunk from column -2", b, 4, 1, {12, 13, 14, 0}});
    }
    {
        // In row 0, 10 and 11 fill columns 2 and 3 and 12 and 13 are dropped; the second chunk
        // still puts 20 at column 0.
        Bytes b = header(0x1B, 4, 2);
        group(b, 1, 2);
        chunk(b, 2, {10, 11, 12, 13});
        chunk(b, 0, {20});
        group(b, 1, 1);
        chunk(b, 1, {30, 31});
        group(b, 0, 0);
        rows.push_back({"rle: past the right edge, next chunk still found", b, 4, 2,
                        {20, 0, 10, 11, 0, 30, 31, 0}});
    }
    {
        // Rows 0 and 1 stay blank, the next group fills row 2, and row 3 stays blank while
        // decoding still succeeds.
        Bytes b = header(0x1B, 2, 4);
        group(b, 2, 0); // skip two rows
        group(b, 1, 1);
        chunk(b, 0, {7, 8});
        b.insert(b.end(), {1, 2, 3}); // fewer than 4 bytes: the end
        rows.push_back({"rle: skipped rows, then data ends after a group", b, 2, 4,
                        {0, 0, 0, 0, 7, 8, 0, 0}});
    }
    {
        // One group of three rows on a one-row picture: row 0 takes 1 and 2, and the other two
        // rows' chunks are parsed and discarded.
        Bytes b = header(0x1B, 2, 1);
        group(b, 3, 1);
        chunk(b, 0, {1, 2});
        chunk(b, 0, {3, 4}); // row 1: beyond the picture, read over
        chunk(b, 0, {5, 6});
        rows.push_back({"rle: rows below the picture are read over", b, 2, 1, {1, 2}});
    }
    {
        // Two rows of three chunks need six chunks, but only two follow, so decoding must fail
        // rather than stop early.
        Bytes b = header(0x1B, 2, 2);
        group(b, 2, 3);
        chunk(b, 0, {1});
        chunk(b, 1, {2});
        rows.push_back({"rle: more chunks announced than present", b});
    }
    {
        Bytes b = header(0x1B, 2, 2);
        group(b, 1, 1);
        chunk(b, 0, {1, 2, 3});
        b.pop_back();
        rows.push_back({"rle: chunk bytes cut", b});
    }
    {
        Bytes b = header(0x1B, 2, 2);
        group(b, 1, 1);
        putU16(b, 0);
        putU16(b, 0xFFFE); // copy -2
        b.insert(b.end(), 8, 1);
        rows.push_back({"rle: negative copy", b});
    }
    {
        Bytes b = header(0x1B, 2, 2);
        group(b, 1, 0x8000);
        for (int i = 0; i < 4; ++i)
            chunk(b, 0, {1});
        rows.push_back({"rle: chunk count 0x8000", b});
    }
    // A run-length header with nothing after it fails, unlike data that runs out after a complete
    // group.
    rows.push_back({"rle: no group header", header(0x1B, 2, 2)});
    {
        Bytes b = header(0x1B, 3, 1);
        group(b, -1, 1);
        chunk(b, 0, {1, 2, 3});
        rows.push_back({"rle: negative rows end the data", b, 3, 1, {0, 0, 0}});
    }
    {
        // The 65535 x 65535 picture must be refused, while the 2048 x 2048 one with blank data
        // decodes in full.
        Bytes b = header(0x1B, 65535, 65535);
        group(b, 0, 0);
        rows.push_back({"rle: 65535 x 65535 is too large", b});
        b = header(0x1B, 2048, 2048);
        group(b, 0, 0);
        rows.push_back({"rle: 2048 x 2048, the largest accepted", b, 2048, 2048, Bytes(2048 * 2048, 0)});
    }

    // A width of 0 in the table means decode must return no image; otherwise the size and every
    // RGBA byte must match.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto image = Bitmap::decode(row.data);
        if (row.width == 0) {
            EXPECT_FALSE(image);
            continue;
        }
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, row.width);
        EXPECT_EQ(image->height, row.height);
        EXPECT_EQ(image->pixels, expectedPixels(row.indices));
    }
}

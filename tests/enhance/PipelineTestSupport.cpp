/*
 * Builds synthetic game data for the pipeline tests: bitmap resources split into two palette
 * indices, a run-length picture with one pixel per row, and a folder of four BLB archives written
 * through BlbBuilder. paletteColour computes the colour of an index with a fixed formula, so tests
 * can predict the output pixels.
 */
#include "enhance/PipelineTestSupport.h"

#include "support/BlbBuilder.h"

#include <QDir>

namespace pellamy::test {

Bytes twoToneBitmap(int width, int height, std::uint8_t left, std::uint8_t right, bool runLength)
{
    // One index byte per pixel, stored row by row; the size_t casts keep width times height from
    // overflowing int.
    Bytes indices(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            indices[std::size_t(y) * std::size_t(width) + std::size_t(x)] = x < width / 2 ? left : right;
    return bitmapResource(width, height, testPalette(), indices, runLength);
}

namespace {

// A run-length picture of 640x480 with one pixel per row: far smaller than
// a full-screen picture's 307200 bytes.
Bytes sparseFullScreenBitmap()
{
    Bytes out{0x1B, 0};
    putU16(out, 640);
    putU16(out, 480);
    const Bytes palette = testPalette();
    out.insert(out.end(), palette.begin(), palette.end());
    putU16(out, 480);
    putU16(out, 1);
    for (int y = 0; y < 480; ++y) {
        putU16(out, 0);
        putU16(out, 1);
        out.push_back(42);
    }
    putU32(out, 0);
    return out;
}

} // namespace

QStringList writeGameFolder(const QString &folder)
{
    QDir().mkpath(folder);
    Bytes small = twoToneBitmap(320, 240, 1, 2);
    // Zero bytes appended after the encoded bitmap push the entry past 640*480 = 307200 bytes
    // while its declared size stays 320x240.
    small.resize(640 * 480 + 100, 0);

    BlbBuilder()
        .addStored(0x0000ABCD, bitmapType, twoToneBitmap(640, 480, 10, 200))
        .addStored(0x00000007, 7, Bytes(400000, 0))
        .addStored(0x20000001, bitmapType, small)
        .addStored(0x20000002, bitmapType, twoToneBitmap(800, 400, 3, 4))
        .addStored(0x20000003, bitmapType, sparseFullScreenBitmap())
        .addImploded(0x1000BEEF, bitmapType, twoToneBitmap(640, 480, 30, 90))
        .write(folder + QStringLiteral("/I.BLB"));
    BlbBuilder()
        .addStored(0x00C0FFEE, bitmapType, twoToneBitmap(640, 480, 60, 120, true))
        .write(folder + QStringLiteral("/hd.blb"));
    BlbBuilder()
        .addImploded(0xFEDCBA98, bitmapType, twoToneBitmap(640, 480, 250, 5))
        .write(folder + QStringLiteral("/t.BLB"));
    BlbBuilder()
        .addStored(0x0C0C0C0C, bitmapType, twoToneBitmap(640, 480, 128, 64))
        .write(folder + QStringLiteral("/c.blb"));
    return {QStringLiteral("0000ABCD"), QStringLiteral("1000BEEF"), QStringLiteral("00C0FFEE"),
            QStringLiteral("FEDCBA98"), QStringLiteral("0C0C0C0C")};
}

Rgb paletteColour(std::uint8_t index)
{
    // Index 10 gives (10, 245, 70); because index is at most 255, the green value never goes
    // negative.
    return {index, 255 - index, (index * 7) % 256};
}

} // namespace pellamy::test

/*
 * Decodes the game's palette bitmap resource into an opaque RGBX RGBImage. decode reads a flags
 * byte, an optional 16-bit width and height, and an optional 4-byte block it skips. It then
 * expects a 1024-byte palette followed by pixel indices, either raw rows or run-length groups that
 * decodeRuns expands. Every bad size or allocation failure gives nullopt rather than an exception.
 */
#include "formats/Bitmap.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace pellamy::Bitmap {

namespace {

// Bits of the resource's first byte.
enum Flags : std::uint8_t {
    runLength = 1,
    hasSize = 2,
    hasExtraBlock = 4,
    hasPalette = 8,
    hasPixels = 16,
};

// 256 entries of 4 bytes; only the first 3 of each are used as RGB.
constexpr std::size_t paletteSize = 1024;

std::uint16_t u16(const std::uint8_t *p) { return std::uint16_t(p[0] | p[1] << 8); }
std::int16_t s16(const std::uint8_t *p) { return static_cast<std::int16_t>(u16(p)); }

// Fills `indices` from run-length data: groups of rows, each row a list of
// chunks placed at a column. Returns false on malformed data.
bool decodeRuns(const std::uint8_t *data, std::size_t size, std::size_t p, int width, int height,
                std::uint8_t *indices)
{
    // size - p cannot wrap: decode passes p no greater than size, and every later advance of p is
    // checked against what is left.
    if (size - p < 4)
        return false;
    int rows = s16(data + p);
    int chunks = u16(data + p + 2);
    p += 4;
    long long y = 0;
    while (rows > 0) {
        // A chunk count with its top bit set is rejected as malformed.
        if (chunks >= 0x8000)
            return false;
        // A group without chunks only moves down `rows` rows, leaving them at index 0.
        if (chunks == 0) {
            y += rows;
        } else {
            for (int r = 0; r < rows; ++r, ++y) {
                for (int c = 0; c < chunks; ++c) {
                    if (size - p < 4)
                        return false;
                    // Skip is signed. For example, skip -2, copy 5 and width 10 give from 0 and to
                    // 3, so chunk bytes 2 to 4 land in columns 0 to 2.
                    const int skip = s16(data + p);
                    const int copy = s16(data + p + 2);
                    if (copy < 0 || size - p - 4 < std::size_t(copy))
                        return false;
                    // Rows past the picture are still parsed, so that p stays in step, but they
                    // are not written; y is long long so that large row counts cannot overflow it.
                    if (y < height) {
                        // Keep only the columns inside the picture.
                        const int from = std::max(skip, 0);
                        const int to = std::min(skip + copy, width);
                        if (from < to)
                            std::memcpy(indices + y * width + from, data + p + 4 + (from - skip),
                                        std::size_t(to - from));
                    }
                    p += 4 + std::size_t(copy);
                }
            }
        }
        // Data that ends without another group header simply ends the picture, as does a group
        // header with zero or negative rows.
        if (size - p < 4)
            break;
        rows = s16(data + p);
        chunks = u16(data + p + 2);
        p += 4;
    }
    return true;
}

} // namespace

std::optional<RGBImage> decode(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return std::nullopt;
    const std::uint8_t flags = data[0];
    // Without hasSize the picture is 1 x 1.
    int width = 1;
    int height = 1;
    std::size_t h = 2;
    if (flags & hasSize) {
        if (size < 6)
            return std::nullopt;
        width = u16(data + 2);
        height = u16(data + 4);
        h += 4;
    }
    if (flags & hasExtraBlock)
        h += 4;
    // A resource without both a palette and pixels gives no image.
    if (!(flags & hasPalette) || !(flags & hasPixels))
        return std::nullopt;
    if (size < h + paletteSize || width == 0 || height == 0)
        return std::nullopt;
    const std::size_t pixelCount = std::size_t(width) * std::size_t(height);
    if (pixelCount > std::size_t(maxPixels))
        return std::nullopt;
    const std::uint8_t *palette = data + h;
    const std::size_t pixelData = h + paletteSize;

    try {
        Bytes indices;
        if (flags & runLength) {
            indices.assign(pixelCount, 0);
            if (!decodeRuns(data, size, pixelData, width, height, indices.data()))
                return std::nullopt;
        } else {
            if (size - pixelData < pixelCount)
                return std::nullopt;
            // The game's own reader steps through raw rows 4 bytes at a time
            // (a row of 7 pixels takes 8 bytes). A resource long enough for
            // that layout is read as the game reads it; one that holds
            // exactly width x height bytes can only be packed rows.
            const std::size_t paddedPitch = (std::size_t(width) + 3) & ~std::size_t(3);
            // The last row needs only its own width. For example, width 7 and height 3 give pitch
            // 8 and 8 * 2 + 7 = 23 bytes; with only 21 bytes the rows are read as packed, 7 bytes
            // each.
            const std::size_t paddedSize = paddedPitch * std::size_t(height - 1) + std::size_t(width);
            const std::size_t pitch = size - pixelData >= paddedSize ? paddedPitch : std::size_t(width);
            indices.resize(pixelCount);
            for (int y = 0; y < height; ++y)
                std::memcpy(indices.data() + std::size_t(y) * std::size_t(width),
                            data + pixelData + std::size_t(y) * pitch, std::size_t(width));
        }

        RGBImage image{width, height, Bytes(pixelCount * 4)};
        std::uint8_t *out = image.pixels.data();
        for (std::uint8_t i : indices) {
            // An index is at most 255, so 4 * i + 3 stays inside the 1024-byte palette.
            std::memcpy(out, palette + 4 * i, 3);
            out[3] = 255;
            out += 4;
        }
        return image;
    } catch (const std::bad_alloc &) {
        return std::nullopt;
    }
}

} // namespace pellamy::Bitmap

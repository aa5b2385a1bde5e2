#pragma once

#include "formats/Bytes.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace pellamy::test {

// A bitmap resource whose left half is palette index `left` and right half
// `right` (colours of testPalette()).
Bytes twoToneBitmap(int width, int height, std::uint8_t left, std::uint8_t right, bool runLength = false);

// A small data folder of the game, with archives in mixed letter case:
//   I.BLB  0000ABCD background 640x480 (stored); a non-bitmap entry; a
//          bitmap of 320x240 padded to full-screen size; one of 800x400;
//          a run-length 640x480 picture smaller than 307200 bytes (not a
//          background by its size); 1000BEEF background (imploded)
//   hd.blb 00C0FFEE background (run-length coded)
//   t.BLB  FEDCBA98 background (imploded)
//   c.blb  0C0C0C0C background (stored)
// Returns the background names in the order a run finds them.
QStringList writeGameFolder(const QString &folder);

// The colour of palette index i in testPalette().
struct Rgb {
    int red, green, blue;
};
Rgb paletteColour(std::uint8_t index);

} // namespace pellamy::test

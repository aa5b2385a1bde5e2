#pragma once

#include "formats/Bytes.h"

namespace pellamy {

// A plain opaque picture: rows from the top, 4 bytes per pixel (red, green,
// blue, and a fourth byte that is always 255).
struct RGBImage {
    int width = 0;
    int height = 0;
    Bytes pixels;
};

} // namespace pellamy

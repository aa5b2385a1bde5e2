#pragma once

#include "formats/Bytes.h"
#include "formats/RGBImage.h"

#include <optional>

namespace pellamy::Bitmap {

// Pictures of more than 2048 x 2048 pixels are not the game's (its largest
// are a few times 640 x 480): such a header is taken as malformed rather
// than trusted with gigabytes of memory.
constexpr long long maxPixels = 1LL << 22;

// Decodes a palette bitmap resource of the game (raw or run-length coded).
// Never throws: any malformed input gives no image.
std::optional<RGBImage> decode(const std::uint8_t *data, std::size_t size);
inline std::optional<RGBImage> decode(const Bytes &data) { return decode(data.data(), data.size()); }

} // namespace pellamy::Bitmap

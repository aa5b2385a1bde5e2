// The sprite dump's reading of animation and bitmap resources
// (tools/engine/overlay/engines/neverhood/dump/spriteframes.cpp) on any
// bytes: a malformed resource is refused, never read or written past.
#include "neverhood/dump/spriteframes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace Neverhood::Dump;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The game asks for an animation by a hash its list holds: the first one.
    const std::uint32_t hash = size >= 16 ? std::uint32_t(data[12] | data[13] << 8 | data[14] << 16 | data[15] << 24) : 0;
    AnimationReader animation;
    if (animation.open(data, size, hash) == AnimationReader::kOpened) {
        for (int frame = 0; frame < animation.frameCount(); ++frame) {
            int width, height;
            if (!animation.frameSize(frame, width, height) || width == 0)
                continue;
            std::vector<std::uint8_t> indices(std::size_t(width) * height);
            if (animation.decodeFrame(frame, indices.data())) {
                static const std::vector<std::uint8_t> palette(1024, 0x80);
                std::vector<std::uint8_t> rgb(indices.size() * 3), mask(indices.size());
                colourAndMask(indices.data(), width, height, animation.palette() ? animation.palette() : palette.data(),
                              rgb.data(), mask.data());
            }
        }
    }
    BitmapInfo bitmap;
    if (parseBitmap(data, size, bitmap) && bitmap.width > 0 && bitmap.height > 0) {
        std::vector<std::uint8_t> indices(std::size_t(bitmap.width) * bitmap.height);
        decodeBitmap(bitmap, indices.data());
    }
    return 0;
}

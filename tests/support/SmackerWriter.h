#pragma once

#include "formats/Bytes.h"

#include <QImage>

#include <cstdint>
#include <optional>
#include <vector>

// A minimal Smacker encoder, so that tests can give the engine videos of
// their own: version 2 ("SMK2"), no sound, every 4x4 block of every frame
// coded in full through one Huffman tree built for the video, and a palette
// with every frame that changes it. Files are large for what they show, but
// any Smacker decoder reads them.
namespace pellamy::test {

struct SmackerFrame {
    Bytes indices; // width x height palette indices, rows from the top
    // The palette from this frame on, 256 x (red, green, blue, unused); the
    // first frame must have one. Smacker keeps 6 bits per channel: a decoder
    // shows smackerChannel() of each channel.
    std::optional<Bytes> palette;
};

struct SmackerVideo {
    int width = 0;  // a multiple of 4
    int height = 0; // a multiple of 4
    int frameDelayMs = 40;
    std::vector<SmackerFrame> frames;
};

// The file's bytes. Throws std::invalid_argument for a video it cannot write
// (sizes not multiples of 4, no frames, a frame of the wrong size, no
// palette on the first frame).
Bytes writeSmacker(const SmackerVideo &video);

// A palette whose colours differ from index to index, and from seed to seed.
Bytes testVideoPalette(int seed);
// Frame indices in which neighbouring pixels differ; different seeds give
// different frames.
Bytes testVideoIndices(int width, int height, int seed);

// Frame `index` as a decoder shows it: its indices in the palette in force
// at that frame, each channel as smackerChannel() gives it.
QImage shownFrame(const SmackerVideo &video, std::size_t index);

// The channel value a decoder shows for `value` in a Smacker palette.
constexpr std::uint8_t smackerChannel(std::uint8_t value)
{
    const int stored = value >> 2;
    return std::uint8_t(stored * 4 + stored / 16);
}

} // namespace pellamy::test

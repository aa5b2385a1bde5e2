/*
 * Deterministic test inputs for compressors and decoders: text-like, picture-like and noise bytes,
 * each generated from a seed, so the same size and seed always give the same bytes.
 */
#pragma once

#include "formats/Bytes.h"

#include <cstdint>
#include <string>

namespace pellamy::test {

// Text-like data: words from a small vocabulary in varying order.
inline Bytes textSample(std::size_t size, std::uint32_t seed = 1)
{
    static const char *const words[] = {"the ", "Klaymen ", "walks ", "into ", "a ", "strange ",
                                        "world ", "of ", "clay, ", "and ", "finds ", "doors.\n",
                                        "Willie ", "Hborg ", "radio ", "tape "};
    Bytes out;
    std::uint32_t x = seed;
    while (out.size() < size) {
        // Words are picked from bits 16 and up of a linear congruential step, and the last word is
        // cut so that the result is exactly `size` bytes.
        x = x * 1103515245u + 12345u;
        const std::string w = words[(x >> 16) % 16];
        out.insert(out.end(), w.begin(), w.end());
    }
    out.resize(size);
    return out;
}

// Picture-like data: palette indices with runs, gradients and some noise.
inline Bytes pictureSample(std::size_t size, std::uint32_t seed = 7)
{
    Bytes out(size);
    std::uint32_t x = seed;
    for (std::size_t i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        const std::size_t column = i % 640;
        // Bands 40 columns wide rise by 13, and every 60 rows add 1: index 85 of a 640-wide image
        // gives 26.
        std::uint8_t v = std::uint8_t((column / 40) * 13 + (i / 640) / 60);
        // About 40 in every 256 bytes are replaced by noise.
        if ((x >> 24) < 40)
            v = std::uint8_t(x >> 8);
        out[i] = v;
    }
    return out;
}

inline Bytes noiseSample(std::size_t size, std::uint32_t seed = 3)
{
    Bytes out(size);
    std::uint32_t x = seed;
    for (auto &b : out) {
        // Xorshift steps; a seed of 0 stays 0 and gives all zero bytes.
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = std::uint8_t(x);
    }
    return out;
}

} // namespace pellamy::test

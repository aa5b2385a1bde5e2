#include "formats/DCL.h"

#include "base/PellError.h"

#include <cstring>

namespace pellamy::DCL {

const std::uint16_t base[16] = {3, 2, 4, 5, 6, 7, 8, 9, 10, 12, 16, 24, 40, 72, 136, 264};
const std::uint8_t extra[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};

const Huffman &lenCode()
{
    static const Huffman code{2, 35, 36, 53, 38, 23};
    return code;
}

const Huffman &distCode()
{
    static const Huffman code{2, 20, 53, 230, 247, 151, 248};
    return code;
}

namespace {

constexpr int endOfStream = 519;
constexpr std::size_t longestCopy = 518;
// Room past the end of the bytes produced so far, so that a whole copy (and
// the 8-byte strides of the copy loop) never needs a bounds check.
constexpr std::size_t slack = longestCopy + 16;

// The most output a stream of `size` bytes can describe: a copy costs at
// least 7 bits (flag, 2-bit length code, 2-bit distance code, 2 low bits)
// for at most 518 bytes. Used to keep a lying outSize from reserving memory
// that the stream can never fill.
std::size_t largestOutput(std::size_t size)
{
    return size / 7 * 8 * longestCopy + 2 * longestCopy;
}

void copyMatch(std::uint8_t *to, std::size_t dist, std::size_t len)
{
    const std::uint8_t *from = to - dist;
    if (dist >= 8) {
        // Each 8-byte stride reads only bytes that are already final; the
        // last stride may write up to 7 bytes past the copy, into the slack.
        for (std::size_t i = 0; i < len; i += 8)
            std::memcpy(to + i, from + i, 8);
    } else if (dist == 1) {
        std::memset(to, *from, len);
    } else {
        for (std::size_t i = 0; i < len; ++i)
            to[i] = from[i];
    }
}

} // namespace

Bytes decompress(const std::uint8_t *data, std::size_t size, std::int64_t outSize)
{
    if (size == 0 || data[0] != 0)
        throw PellError::badData();
    BitReader reader(data, size, 1);
    const unsigned dictBits = reader.bits(8);
    if (dictBits < 4 || dictBits > 6)
        throw PellError::badData();
    if (outSize <= 0)
        return {};

    const Huffman &lengths = lenCode();
    const Huffman &distances = distCode();
    const std::size_t wanted = static_cast<std::uint64_t>(outSize) < largestOutput(size)
        ? static_cast<std::size_t>(outSize)
        : largestOutput(size);

    Bytes out(wanted + slack);
    std::size_t produced = 0;
    while (produced < static_cast<std::uint64_t>(outSize)) {
        if (out.size() - produced < slack)
            out.resize(out.size() * 2);
        reader.refill();
        if (reader.bits(1)) {
            const int sym = lengths.decodeFast(reader);
            const unsigned len = base[sym] + reader.bits(extra[sym]);
            if (len == endOfStream)
                break;
            const unsigned lowBits = len == 2 ? 2 : dictBits;
            const std::size_t dist = (std::size_t(distances.decodeFast(reader)) << lowBits)
                + reader.bits(lowBits) + 1;
            if (dist > produced)
                throw PellError::badData();
            copyMatch(out.data() + produced, dist, len);
            produced += len;
        } else {
            out[produced++] = static_cast<std::uint8_t>(reader.bits(8));
        }
    }
    out.resize(produced);
    return out;
}

} // namespace pellamy::DCL

#pragma once

#include "formats/Bytes.h"
#include "formats/Huffman.h"

#include <cstdint>

namespace pellamy::DCL {

// The fixed code tables of the PKWARE DCL implode format.
const Huffman &lenCode();
const Huffman &distCode();
extern const std::uint16_t base[16];
extern const std::uint8_t extra[16];

// Expands a DCL implode stream with literals stored as plain bytes. Decoding
// stops at the end code, or after the literal or copy that brings the output
// to at least outSize bytes (a copy is never cut short, so the result may be
// a little longer). Every malformed stream throws PellError::badData.
Bytes decompress(const std::uint8_t *data, std::size_t size, std::int64_t outSize);
inline Bytes decompress(const Bytes &data, std::int64_t outSize)
{
    return decompress(data.data(), data.size(), outSize);
}

} // namespace pellamy::DCL

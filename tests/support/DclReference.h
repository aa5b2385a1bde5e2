#pragma once

#include "formats/DCL.h"
#include "base/PellError.h"

#include <optional>

namespace pellamy::test {

// The DCL decoder as the format describes it, one bit at a time, with every
// failure as no result. The table-driven DCL::decompress must give the same
// bytes and fail on the same streams.
inline std::optional<Bytes> referenceDecompress(const Bytes &data, std::int64_t outSize)
{
    try {
        if (data.empty() || data[0] != 0)
            return std::nullopt;
        BitReader reader(data.data(), data.size(), 1);
        const unsigned dictBits = reader.bits(8);
        if (dictBits < 4 || dictBits > 6)
            return std::nullopt;
        Bytes out;
        while (std::int64_t(out.size()) < outSize) {
            if (reader.bits(1)) {
                const int sym = DCL::lenCode().decode(reader);
                const unsigned len = DCL::base[sym] + reader.bits(DCL::extra[sym]);
                if (len == 519)
                    break;
                const unsigned low = len == 2 ? 2 : dictBits;
                const std::size_t dist = (std::size_t(DCL::distCode().decode(reader)) << low)
                    + reader.bits(low) + 1;
                if (dist > out.size())
                    return std::nullopt;
                for (unsigned i = 0; i < len; ++i)
                    out.push_back(out[out.size() - dist]);
            } else {
                out.push_back(std::uint8_t(reader.bits(8)));
            }
        }
        return out;
    } catch (const PellError &) {
        return std::nullopt;
    }
}

} // namespace pellamy::test

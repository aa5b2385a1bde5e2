#pragma once

#include "formats/Bytes.h"

#include <array>
#include <cstdint>
#include <vector>

namespace pellamy::test {

// A small DCL implode encoder (literals as plain bytes) of the tests' own,
// written from the format's published code-length tables and sharing nothing
// with the decoder: greedy longest matches within the dictionary, copies of
// 2 to 518 bytes, length-2 copies only within 256 bytes. Single tokens can be
// written too, for streams that no compressor would make (copies reaching
// before the output, early end codes, ...).
class ImplodeEncoder {
public:
    // dictBits 4, 5 or 6 (a dictionary of 1024, 2048 or 4096 bytes); other
    // values and literal modes only make headers that decoders refuse.
    explicit ImplodeEncoder(unsigned dictBits, std::uint8_t literalMode = 0)
        : m_dictSize(64u << dictBits)
        , m_dictBits(dictBits)
    {
        m_out = {literalMode, std::uint8_t(dictBits)};
    }

    ImplodeEncoder &literal(std::uint8_t byte)
    {
        put(0, 1);
        put(byte, 8);
        return *this;
    }

    // length 2..518, or 519 for the end code (no distance follows).
    ImplodeEncoder &copy(unsigned length, unsigned distance)
    {
        static constexpr unsigned base[16] = {3, 2, 4, 5, 6, 7, 8, 9, 10, 12, 16, 24, 40, 72, 136, 264};
        static constexpr unsigned extra[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
        put(1, 1);
        unsigned sym = 0;
        while (length < base[sym] || length >= base[sym] + (1u << extra[sym]))
            ++sym;
        putCode(lengthCodes()[sym]);
        put(length - base[sym], extra[sym]);
        if (length == 519)
            return *this;
        const unsigned low = length == 2 ? 2 : m_dictBits;
        putCode(distanceCodes()[(distance - 1) >> low]);
        put((distance - 1) & ((1u << low) - 1), low);
        return *this;
    }

    ImplodeEncoder &end() { return copy(519, 0); }

    // Greedy LZ77 over `data`; `longest` caps the copy length.
    ImplodeEncoder &compress(const Bytes &data, unsigned longest = 518)
    {
        std::size_t i = 0;
        while (i < data.size()) {
            unsigned bestLength = 0;
            unsigned bestDistance = 0;
            const std::size_t reach = std::min<std::size_t>(i, m_dictSize);
            for (std::size_t d = 1; d <= reach; ++d) {
                unsigned n = 0;
                while (n < longest && i + n < data.size() && data[i + n - d] == data[i + n])
                    ++n;
                if (n == 2 && d > 256)
                    continue;
                if (n > bestLength) {
                    bestLength = n;
                    bestDistance = unsigned(d);
                }
                if (n == longest)
                    break;
            }
            if (bestLength >= 2) {
                copy(bestLength, bestDistance);
                i += bestLength;
            } else {
                literal(data[i++]);
            }
        }
        return *this;
    }

    Bytes bytes() const
    {
        Bytes out = m_out;
        if (m_bits > 0)
            out.push_back(std::uint8_t(m_pending));
        return out;
    }

private:
    struct Code {
        std::uint32_t bits = 0; // most significant bit first
        unsigned length = 0;
    };

    // Canonical codes from the compact description: each byte b gives
    // (b >> 4) + 1 symbols of length b & 15; codes are handed out by
    // increasing length, then symbol.
    template<std::size_t N>
    static std::array<Code, N> canonical(std::initializer_list<std::uint8_t> compact)
    {
        std::array<Code, N> codes{};
        std::size_t s = 0;
        for (std::uint8_t b : compact) {
            for (int k = 0; k <= b >> 4; ++k)
                codes[s++].length = b & 15u;
        }
        std::uint32_t next = 0;
        for (unsigned len = 1; len <= 15; ++len) {
            for (Code &code : codes) {
                if (code.length == len)
                    code.bits = next++;
            }
            next <<= 1;
        }
        return codes;
    }

    static const std::array<Code, 16> &lengthCodes()
    {
        static const auto codes = canonical<16>({2, 35, 36, 53, 38, 23});
        return codes;
    }

    static const std::array<Code, 64> &distanceCodes()
    {
        static const auto codes = canonical<64>({2, 20, 53, 230, 247, 151, 248});
        return codes;
    }

    // The stream keeps each code bit inverted, first bit first.
    void putCode(const Code &code)
    {
        for (unsigned i = code.length; i-- > 0;)
            put(((code.bits >> i) & 1u) ^ 1u, 1);
    }

    void put(std::uint32_t value, unsigned n)
    {
        for (unsigned i = 0; i < n; ++i) {
            m_pending |= ((value >> i) & 1u) << m_bits;
            if (++m_bits == 8) {
                m_out.push_back(std::uint8_t(m_pending));
                m_pending = 0;
                m_bits = 0;
            }
        }
    }

    unsigned m_dictSize;
    unsigned m_dictBits;
    Bytes m_out;
    std::uint32_t m_pending = 0;
    unsigned m_bits = 0;
};

} // namespace pellamy::test

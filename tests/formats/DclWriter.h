/*
 * Builds DCL implode streams one token at a time, taking the length table and the length and
 * distance Huffman codes from DCL itself. Bits go least significant first into a pending byte that
 * put flushes every eight bits. putCode finds each symbol's bit pattern by probing DCL's own
 * decoder. bytes() can be called at any point and pads the last partial byte with zero bits.
 */
#pragma once

#include "formats/Bytes.h"
#include "formats/DCL.h"

#include <stdexcept>

namespace pellamy::test {

// Writes DCL implode streams token by token, for streams that no compressor
// would make (copies reaching before the output, early end codes, ...).
class DclWriter {
public:
    // The stream starts with two header bytes: the literal mode, then the dictionary bits.
    explicit DclWriter(unsigned dictBits, std::uint8_t literalMode = 0)
        : m_dictBits(dictBits)
    {
        m_bytes = {literalMode, std::uint8_t(dictBits)};
    }

    // A literal is a 0 flag bit followed by the byte in plain 8 bits.
    DclWriter &literal(std::uint8_t byte)
    {
        put(0, 1);
        put(byte, 8);
        return *this;
    }

    // A copy is a 1 flag bit, a length symbol with its extra bits, then a distance symbol with its
    // low bits; length 519 is the end code and has no distance.
    DclWriter &copy(unsigned length, unsigned distance)
    {
        put(1, 1);
        int sym = 0;
        // Finds the first length symbol whose range [base, base + 2^extra) contains `length`.
        while (!(DCL::base[sym] <= length && length < DCL::base[sym] + (1u << DCL::extra[sym])))
            ++sym;
        putCode(DCL::lenCode(), sym);
        put(length - DCL::base[sym], DCL::extra[sym]);
        // The end code stops after its length part.
        if (length == 519)
            return *this;
        // Length-2 copies keep only 2 low distance bits; all others keep dictBits, e.g. distance 7
        // at length 2 gives d = 6, symbol 1, low bits 2.
        const unsigned lowBits = length == 2 ? 2 : m_dictBits;
        const unsigned d = distance - 1;
        putCode(DCL::distCode(), int(d >> lowBits));
        put(d & ((1u << lowBits) - 1), lowBits);
        return *this;
    }

    DclWriter &end() { return copy(519, 0); }

    // Works on a copy, so more tokens can still be added after a call.
    Bytes bytes() const
    {
        Bytes out = m_bytes;
        if (m_count > 0)
            out.push_back(std::uint8_t(m_pending));
        return out;
    }

private:
    // Appends the low `n` bits of `value`, least significant first, filling each byte from bit 0
    // up.
    void put(std::uint32_t value, unsigned n)
    {
        for (unsigned i = 0; i < n; ++i) {
            m_pending |= ((value >> i) & 1u) << m_count;
            if (++m_count == 8) {
                m_bytes.push_back(std::uint8_t(m_pending));
                m_pending = 0;
                m_count = 0;
            }
        }
    }

    // The code of a symbol: the shortest bit pattern that decodes to it.
    void putCode(const Huffman &code, int symbol)
    {
        // Tries every pattern, shortest first, and writes the first one that decodes to `symbol`
        // while consuming exactly `len` of the probe's 24 bits.
        for (unsigned len = 1; len <= code.maxLength(); ++len) {
            for (std::uint32_t pattern = 0; pattern < (1u << len); ++pattern) {
                const std::uint8_t probe[3] = {std::uint8_t(pattern), std::uint8_t(pattern >> 8), 0};
                BitReader reader(probe, sizeof probe);
                if (code.decode(reader) == symbol && 24 - reader.available() == len) {
                    put(pattern, len);
                    return;
                }
            }
        }
        throw std::logic_error("symbol has no code");
    }

    unsigned m_dictBits;
    Bytes m_bytes;
    std::uint32_t m_pending = 0;
    // Number of bits already placed in m_pending, from 0 to 7.
    unsigned m_count = 0;
};

} // namespace pellamy::test

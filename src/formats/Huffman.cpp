/*
 * Builds a canonical prefix code from compact code lengths: a count of codes per length, the
 * symbols ordered by length and then value, and a lookup table for decodeFast. The table is filled
 * by running decode on every maxLen-bit pattern, so both decoders give the same results and
 * failures.
 */
#include "formats/Huffman.h"

#include "base/PellError.h"

#include <algorithm>

namespace pellamy {

Huffman::Huffman(std::initializer_list<std::uint8_t> compact)
{
    std::vector<unsigned> lengths;
    for (std::uint8_t b : compact)
        lengths.insert(lengths.end(), (b >> 4) + 1, b & 15u);

    // At least 1, even for an empty list or all-zero lengths, so the table has two entries.
    m_maxLen = std::max(1u, lengths.empty() ? 1u : *std::max_element(lengths.begin(), lengths.end()));
    m_count.assign(m_maxLen + 1, 0);
    for (unsigned len : lengths)
        ++m_count[len];

    // offs[len] becomes the first index in m_symbol of codes of that length; length-0 symbols get
    // no code.
    std::vector<int> offs(m_maxLen + 2, 0);
    for (unsigned len = 1; len <= m_maxLen; ++len)
        offs[len + 1] = offs[len] + m_count[len];
    m_symbol.assign(offs[m_maxLen + 1], 0);
    for (std::size_t s = 0; s < lengths.size(); ++s) {
        if (lengths[s] != 0)
            m_symbol[offs[lengths[s]]++] = static_cast<int>(s);
    }

    // The lookup table is made by running the bit-by-bit decoder on every
    // pattern of maxLen bits, so both decoders agree by construction.
    m_mask = (std::uint64_t{1} << m_maxLen) - 1;
    m_table.resize(std::size_t{1} << m_maxLen);
    for (std::uint32_t pattern = 0; pattern < m_table.size(); ++pattern) {
        std::uint8_t bytes[4] = {std::uint8_t(pattern), std::uint8_t(pattern >> 8),
                                 std::uint8_t(pattern >> 16), std::uint8_t(pattern >> 24)};
        BitReader reader(bytes, sizeof bytes);
        try {
            const int symbol = decode(reader);
            // Four input bytes fill the reader with 32 bits, so 32 - available() is the number of
            // bits the code used.
            m_table[pattern] = {std::uint8_t(symbol), std::uint8_t(32 - reader.available())};
        } catch (const PellError &) {
            // No code of at most maxLen bits: stays invalid.
        }
    }
}

int Huffman::decode(BitReader &reader) const
{
    int code = 0;
    int first = 0;
    int index = 0;
    for (unsigned len = 1; len <= m_maxLen; ++len) {
        // Codes are stored bit-inverted, so each bit is flipped before it joins the code.
        code |= static_cast<int>(reader.bits(1) ^ 1);
        const int c = m_count[len];
        // Codes of this length run from `first` to first + c - 1; a smaller code picks the symbol
        // at that offset.
        if (code < first + c)
            return m_symbol[index + (code - first)];
        index += c;
        first = (first + c) << 1;
        code <<= 1;
    }
    BitReader::throwBadData();
}

} // namespace pellamy

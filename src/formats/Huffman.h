#pragma once

#include "formats/BitReader.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace pellamy {

// A canonical prefix code as the DCL format describes it: code lengths given
// in a compact form, codes stored bit-inverted, shorter codes first.
class Huffman {
public:
    // Each compact byte b stands for (b >> 4) + 1 consecutive symbols of code
    // length b & 15.
    explicit Huffman(std::initializer_list<std::uint8_t> compact);

    // Decodes one symbol bit by bit; badData when the input runs out or no
    // code matches.
    int decode(BitReader &reader) const;

    // The same decoding through a table indexed by as many next bits as the
    // longest code has: the result and the failures are exactly those of
    // decode().
    int decodeFast(BitReader &reader) const
    {
        if (reader.available() < m_maxLen)
            reader.refill();
        const Entry entry = m_table[reader.peek() & m_mask];
        if (entry.length == 0 || entry.length > reader.available())
            BitReader::throwBadData();
        reader.skip(entry.length);
        return entry.symbol;
    }

private:
    struct Entry {
        std::uint8_t symbol = 0;
        std::uint8_t length = 0; // 0: no code starts with these bits
    };

    std::vector<int> m_count;  // by code length 0..maxLen
    std::vector<int> m_symbol; // by length, then by symbol value
    unsigned m_maxLen = 1;
    std::uint64_t m_mask = 1;
    std::vector<Entry> m_table;
};

} // namespace pellamy

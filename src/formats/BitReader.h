#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pellamy {

// Bit input of a DCL stream: bits come least-significant first, each new
// input byte entering the buffer above the bits already held. Running out of
// input in the middle of a read is malformed data (PellError::badData).
//
// bits() is the plain interface; refill()/peek()/skip() let table-driven
// decoders look ahead without changing what is consumed.
class BitReader {
public:
    BitReader(const std::uint8_t *data, std::size_t size, std::size_t start = 0)
        : m_data(data), m_size(size), m_next(start < size ? start : size)
    {
    }

    // Reads n bits (0 to 32) as an unsigned number, first bit lowest.
    std::uint32_t bits(unsigned n)
    {
        if (m_count < n) {
            refill();
            if (m_count < n)
                throwBadData();
        }
        const std::uint32_t value = static_cast<std::uint32_t>(m_buffer & ((std::uint64_t{1} << n) - 1));
        skip(n);
        return value;
    }

    // Tops the buffer up with whole input bytes while they fit (at least 57
    // bits unless the input ends first).
    void refill()
    {
        if (m_next + 8 <= m_size) {
            std::uint64_t word;
            std::memcpy(&word, m_data + m_next, sizeof word);
            if constexpr (std::endian::native == std::endian::big)
                word = __builtin_bswap64(word);
            const unsigned taken = (63 - m_count) >> 3;
            m_buffer |= word << m_count;
            m_next += taken;
            m_count += taken * 8;
            // Bits of the word above the taken bytes were shifted in too; clear
            // them so that peek() only ever shows bits that were consumed.
            // (Whole bytes are taken only while they fit below bit 63, so
            // m_count stays under 64 here.)
            m_buffer &= (std::uint64_t{1} << m_count) - 1;
            return;
        }
        while (m_count <= 56 && m_next < m_size) {
            m_buffer |= std::uint64_t{m_data[m_next++]} << m_count;
            m_count += 8;
        }
    }

    // The buffered bits, lowest first; only available() of them are real.
    std::uint64_t peek() const { return m_buffer; }
    unsigned available() const { return m_count; }
    // Drops n buffered bits (n <= available()).
    void skip(unsigned n)
    {
        m_buffer >>= n;
        m_count -= n;
    }

    [[noreturn]] static void throwBadData();

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_next;
    std::uint64_t m_buffer = 0;
    unsigned m_count = 0;
};

} // namespace pellamy

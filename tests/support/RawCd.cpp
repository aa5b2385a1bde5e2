/*
 * Builds raw 2352-byte CD sectors from 2048-byte blocks and checks their error-correction codes,
 * for disc-image fixtures. wrap fills each sector in order: sync and BCD address header, the data
 * (after a doubled subheader in mode 2), the EDC over the bytes it covers, then the P and Q parity
 * through addEcc. The lookup tables are built once on first use and are shared by the parity
 * encoder and the EDC. codewordHolds re-reads the same interleaved codewords that parity writes,
 * so eccHolds checks with the same region, steps and parity offsets. audio writes headerless
 * sectors of a square-wave tone.
 */
#include "support/RawCd.h"

#include <array>
#include <cstring>

namespace pellamy::test::RawCd {

namespace {

constexpr int rawSize = 2352;
constexpr int blockSize = 2048;

// GF(2^8) with the CD's field polynomial x^8 + x^4 + x^3 + x^2 + 1.
unsigned char timesAlpha(unsigned char x)
{
    // Multiplies by alpha: shift left and, when bit 7 was set, fold back with 0x11D; 0x80 gives
    // 0x100 ^ 0x11D = 0x1D.
    return static_cast<unsigned char>((x << 1) ^ ((x & 0x80) ? 0x11D : 0));
}

struct Tables {
    std::array<unsigned char, 256> forward{}; // x * alpha
    std::array<unsigned char, 256> backward{}; // x / (1 + alpha)
    std::array<std::uint32_t, 256> edc{};
    Tables()
    {
        for (int i = 0; i < 256; ++i) {
            const unsigned char j = timesAlpha(static_cast<unsigned char>(i));
            forward[size_t(i)] = j;
            // The index i ^ i*alpha is i * (1 + alpha), so backward undoes that product.
            backward[size_t(i ^ j)] = static_cast<unsigned char>(i);
            std::uint32_t crc = std::uint32_t(i);
            // A bitwise reflected CRC step over one byte, so that edc can process a whole byte per
            // lookup.
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ ((crc & 1) ? 0xD8018001u : 0);
            edc[size_t(i)] = crc;
        }
    }
};

const Tables &tables()
{
    // Built once, on the first call.
    static const Tables t;
    return t;
}

// One set of Reed-Solomon parity bytes over the 12.. region of a sector:
// `majors` codewords of `minors` bytes, the bytes of codeword m starting at
// (m / 2) * majorStep + m % 2 and stepping by minorStep round the region.
void parity(const unsigned char *region, int majors, int minors, int majorStep, int minorStep, unsigned char *out)
{
    // The region is treated as circular over majors * minors bytes: P covers 86 * 24 = 2064 bytes,
    // and Q covers 52 * 43 = 2236, which includes the P parity.
    const int size = majors * minors;
    for (int major = 0; major < majors; ++major) {
        // Odd majors take the odd byte of each 16-bit pair: major 5 starts at 2 * majorStep + 1.
        int index = (major >> 1) * majorStep + (major & 1);
        unsigned char a = 0;
        unsigned char b = 0;
        for (int minor = 0; minor < minors; ++minor) {
            const unsigned char byte = region[index];
            index += minorStep;
            // Wrapping keeps the diagonal Q codewords inside the region.
            if (index >= size)
                index -= size;
            a ^= byte;
            b ^= byte;
            // After the loop, a holds the bytes weighted by powers of alpha and b holds their
            // plain sum.
            a = tables().forward[a];
        }
        // Solves for the two parity bytes so that both sums vanish: the first is (a*alpha ^ b) /
        // (1 + alpha), and the second is that value ^ b.
        a = tables().backward[tables().forward[a] ^ b];
        out[major] = a;
        out[major + majors] = a ^ b;
    }
}

void addEcc(unsigned char *sector, bool zeroAddress)
{
    unsigned char address[4];
    std::memcpy(address, sector + 12, 4);
    // Mode 2 parity is computed with the address taken as zero, and the real address is put back
    // afterwards.
    if (zeroAddress)
        std::memset(sector + 12, 0, 4);
    // P must be written before Q, because Q's region covers the P bytes.
    parity(sector + 12, 86, 24, 2, 86, sector + 0x81C);
    parity(sector + 12, 52, 43, 86, 88, sector + 0x8C8);
    std::memcpy(sector + 12, address, 4);
}

void putLittleEndian(unsigned char *at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Two decimal digits in one byte: 47 becomes 0x47.
unsigned char bcd(int value) { return static_cast<unsigned char>((value / 10) << 4 | (value % 10)); }

void header(unsigned char *sector, std::int64_t lba, unsigned char mode)
{
    static const unsigned char sync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::memcpy(sector, sync, sizeof sync);
    // Addresses are offset by 150 sectors at 75 a second, so LBA 0 is 00:02:00 and LBA 4350
    // becomes 4500, or 01:00:00.
    const std::int64_t address = lba + 150;
    sector[12] = bcd(int(address / 4500));
    sector[13] = bcd(int(address / 75 % 60));
    sector[14] = bcd(int(address % 75));
    sector[15] = mode;
}

// Horner's rule over one codeword read from the sector's 12.. region: with
// the parity in place both sums vanish.
bool codewordHolds(const unsigned char *region, int majors, int minors, int majorStep, int minorStep, int parityAt,
                   int major)
{
    const int size = majors * minors;
    // Reads the codeword in the same order as parity, then its two parity bytes, with parityAt
    // counted from the region's start.
    int index = (major >> 1) * majorStep + (major & 1);
    unsigned char sum = 0;
    unsigned char weighted = 0;
    const auto take = [&](unsigned char byte) {
        sum ^= byte;
        weighted = timesAlpha(weighted) ^ byte;
    };
    for (int minor = 0; minor < minors; ++minor) {
        take(region[index]);
        index += minorStep;
        if (index >= size)
            index -= size;
    }
    take(region[parityAt + major]);
    take(region[parityAt + major + majors]);
    return sum == 0 && weighted == 0;
}

} // namespace

std::uint32_t edc(const unsigned char *bytes, std::size_t size)
{
    std::uint32_t crc = 0;
    // A table-driven byte step of the same reflected CRC, starting from 0 with no final inversion.
    for (std::size_t i = 0; i < size; ++i)
        crc = (crc >> 8) ^ tables().edc[(crc ^ bytes[i]) & 0xFF];
    return crc;
}

QByteArray wrap(const QByteArray &iso, Mode mode, std::int64_t firstLba)
{
    // A trailing partial block is dropped by the integer division.
    const qsizetype blocks = iso.size() / blockSize;
    QByteArray out(blocks * rawSize, '\0');
    for (qsizetype i = 0; i < blocks; ++i) {
        auto *sector = reinterpret_cast<unsigned char *>(out.data() + i * rawSize);
        const char *data = iso.constData() + i * blockSize;
        if (mode == Mode::mode1) {
            header(sector, firstLba + i, 1);
            std::memcpy(sector + 16, data, blockSize);
            // The mode 1 EDC covers sync, header and data, bytes 0 to 2063.
            putLittleEndian(sector + 2064, edc(sector, 2064));
            addEcc(sector, false);
        } else {
            header(sector, firstLba + i, 2);
            // Subheader, twice: file 0, channel 0, submode "data", coding 0.
            const unsigned char subheader[4] = {0, 0, 0x08, 0};
            std::memcpy(sector + 16, subheader, 4);
            std::memcpy(sector + 20, subheader, 4);
            std::memcpy(sector + 24, data, blockSize);
            // The form 1 EDC covers only the subheaders and data, bytes 16 to 2071, and the ECC
            // uses a zeroed address.
            putLittleEndian(sector + 2072, edc(sector + 16, 2056));
            addEcc(sector, true);
        }
    }
    return out;
}

QByteArray audio(int sectors)
{
    QByteArray out(qsizetype(sectors) * rawSize, '\0');
    // Little-endian 16-bit samples that switch between +1000 and -1000 every 50 samples.
    for (qsizetype i = 0; i + 1 < out.size(); i += 2) {
        const auto sample = static_cast<std::int16_t>(((i / 2) % 100 < 50) ? 1000 : -1000);
        out[i] = char(sample & 0xFF);
        out[i + 1] = char((sample >> 8) & 0xFF);
    }
    return out;
}

bool eccHolds(const QByteArray &raw, Mode mode)
{
    if (raw.size() != rawSize)
        return false;
    QByteArray copy = raw;
    auto *sector = reinterpret_cast<unsigned char *>(copy.data());
    // Matches the zeroed address that addEcc uses for mode 2; mode 1 keeps its header.
    if (mode == Mode::mode2form1)
        std::memset(sector + 12, 0, 4);
    const unsigned char *region = sector + 12;
    for (int major = 0; major < 86; ++major) {
        // Parity offsets are counted from the region, hence the minus 12.
        if (!codewordHolds(region, 86, 24, 2, 86, 0x81C - 12, major))
            return false;
    }
    for (int major = 0; major < 52; ++major) {
        if (!codewordHolds(region, 52, 43, 86, 88, 0x8C8 - 12, major))
            return false;
    }
    return true;
}

} // namespace pellamy::test::RawCd

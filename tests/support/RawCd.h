#pragma once

#include <QByteArray>

#include <cstdint>

// Our own writer of raw CD sectors, for BIN/CUE and .img fixtures: each
// 2048-byte block of an ISO becomes a 2352-byte sector with its sync
// pattern, header, error detection (EDC) and correction (ECC) codes, as a
// CD-ROM drive reads it raw.
namespace pellamy::test::RawCd {

enum class Mode { mode1, mode2form1 };

// The sectors of `iso` (a whole number of 2048-byte blocks), addressed from
// `firstLba` on (the disc's first sector is LBA 0, MSF 00:02:00).
QByteArray wrap(const QByteArray &iso, Mode mode, std::int64_t firstLba = 0);

// `sectors` raw sectors of an audio track (a quiet tone, no headers).
QByteArray audio(int sectors);

// The sector's EDC: CRC-32/CD-ROM-EDC (reflected polynomial 0x8001801B).
std::uint32_t edc(const unsigned char *bytes, std::size_t size);

// Whether every P and Q codeword of `sector` (a raw 2352-byte sector) checks
// out: both Reed-Solomon syndromes zero. Mode 2 sectors are checked with
// their header taken as zero, as the codes were made.
bool eccHolds(const QByteArray &sector, Mode mode);

} // namespace pellamy::test::RawCd

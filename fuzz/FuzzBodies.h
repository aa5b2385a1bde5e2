#pragma once

#include <cstddef>
#include <cstdint>

// What each fuzz target does with one input, shared with the unit test that
// replays the inputs kept in fuzz/regressions/. Each returns false when the
// decoders disagree with themselves; crashes, hangs and sanitizer reports are
// caught by the fuzzer itself.
namespace pellamy::fuzz {

// The first two bytes give the output size, the rest is the stream; the
// table-driven decoder is checked against the bit-by-bit one.
bool dcl(const std::uint8_t *data, std::size_t size);
// The input is an archive: open it and load its first entries.
bool blb(const std::uint8_t *data, std::size_t size);
// The input is a bitmap resource.
bool bitmap(const std::uint8_t *data, std::size_t size);
// The input is a disc image (or an archive read like one): its data folder
// is unpacked into a fresh folder, and nothing may appear beside that
// folder, nor anything below it but folders and files (read-only ones once
// the unpacking went through).
bool image(const std::uint8_t *data, std::size_t size);

} // namespace pellamy::fuzz

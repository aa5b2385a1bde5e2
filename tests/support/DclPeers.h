#pragma once

#include "formats/Bytes.h"

#include <optional>

// The independent DCL implementations that our decoder is checked against:
// StormLib's implode/explode (the PKWARE library's interface) and libdynamite.
namespace pellamy::test {

enum class LiteralMode { binary, ascii };

// Compresses with StormLib's implode; dictSize is 1024, 2048 or 4096.
Bytes stormImplode(const Bytes &data, unsigned dictSize, LiteralMode mode = LiteralMode::binary);
// Expands with StormLib's explode; none when it reports a failure.
std::optional<Bytes> stormExplode(const Bytes &stream, std::size_t expectedSize = 0);
// Expands with libdynamite; none when it reports a failure.
std::optional<Bytes> dynamiteExplode(const Bytes &stream);

} // namespace pellamy::test

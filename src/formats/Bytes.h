#pragma once

#include <cstdint>
#include <vector>

namespace pellamy {

// The byte lists that the game's formats are read from and decoded into.
using Bytes = std::vector<std::uint8_t>;

} // namespace pellamy

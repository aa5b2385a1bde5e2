/*
 * Feeds each fuzz input to the image check; a false result aborts, so the fuzzer keeps the input.
 */
#include "FuzzBodies.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (!pellamy::fuzz::image(data, size))
        std::abort();
    return 0;
}

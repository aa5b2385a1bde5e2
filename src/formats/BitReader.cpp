/*
 * Throws PellError::badData for BitReader and Huffman on malformed input.
 */
#include "formats/BitReader.h"

#include "base/PellError.h"

namespace pellamy {

void BitReader::throwBadData()
{
    throw PellError::badData();
}

} // namespace pellamy

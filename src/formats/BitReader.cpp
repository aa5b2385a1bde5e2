#include "formats/BitReader.h"

#include "model/PellError.h"

namespace pellamy {

void BitReader::throwBadData()
{
    throw PellError::badData();
}

} // namespace pellamy

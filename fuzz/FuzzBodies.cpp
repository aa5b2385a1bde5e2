#include "FuzzBodies.h"

#include "formats/BLBArchive.h"
#include "formats/Bitmap.h"
#include "formats/DCL.h"
#include "model/PellError.h"
#include "support/DclReference.h"

#include <QBuffer>

namespace pellamy::fuzz {

bool dcl(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return true;
    const std::int64_t outSize = data[0] | data[1] << 8;
    const Bytes stream(data + 2, data + size);
    std::optional<Bytes> fast;
    try {
        fast = DCL::decompress(stream, outSize);
    } catch (const PellError &error) {
        if (error.kind() != PellError::Kind::badData)
            return false;
    }
    return fast == test::referenceDecompress(stream, outSize);
}

bool blb(const std::uint8_t *data, std::size_t size)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(reinterpret_cast<const char *>(data), qsizetype(size));
    buffer->open(QIODevice::ReadOnly);
    try {
        BLBArchive archive(std::move(buffer));
        const auto &entries = archive.entries();
        for (std::size_t i = 0; i < entries.size() && i < 8; ++i) {
            try {
                const Bytes bytes = archive.load(entries[i]);
                if (entries[i].compression == 1 && bytes.size() != std::size_t(entries[i].diskSize))
                    return false;
            } catch (const PellError &error) {
                if (error.kind() != PellError::Kind::badData)
                    return false;
            }
        }
    } catch (const PellError &error) {
        if (error.kind() != PellError::Kind::badData)
            return false;
    }
    return true;
}

bool bitmap(const std::uint8_t *data, std::size_t size)
{
    const auto image = Bitmap::decode(data, size);
    if (!image)
        return true;
    if (image->pixels.size() != std::size_t(image->width) * std::size_t(image->height) * 4)
        return false;
    for (std::size_t i = 3; i < image->pixels.size(); i += 4) {
        if (image->pixels[i] != 255)
            return false;
    }
    return true;
}

} // namespace pellamy::fuzz

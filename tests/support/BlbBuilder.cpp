#include "support/BlbBuilder.h"

#include "support/DclPeers.h"
#include <QFile>

#include <stdexcept>

namespace pellamy::test {

void putU16(Bytes &bytes, std::uint16_t value)
{
    bytes.push_back(std::uint8_t(value));
    bytes.push_back(std::uint8_t(value >> 8));
}

void putU32(Bytes &bytes, std::uint32_t value)
{
    putU16(bytes, std::uint16_t(value));
    putU16(bytes, std::uint16_t(value >> 16));
}

BlbBuilder &BlbBuilder::addStored(std::uint32_t hash, std::uint8_t type, const Bytes &data)
{
    return add({hash, type, 1, data, std::int64_t(data.size())});
}

BlbBuilder &BlbBuilder::addImploded(std::uint32_t hash, std::uint8_t type, const Bytes &data,
                                    unsigned dictSize, std::uint8_t compression)
{
    return add({hash, type, compression, stormImplode(data, dictSize), std::int64_t(data.size())});
}

BlbBuilder &BlbBuilder::add(const Entry &entry)
{
    m_entries.push_back(entry);
    return *this;
}

Bytes BlbBuilder::build() const
{
    const std::uint32_t count = std::uint32_t(m_entries.size());
    Bytes out;
    putU32(out, 0x02004940);
    putU16(out, 7);
    putU16(out, 0);
    std::uint32_t offset = 16 + 24 * count;
    std::uint32_t fileSize = offset;
    for (const Entry &e : m_entries)
        fileSize += std::uint32_t(e.stored.size());
    putU32(out, fileSize);
    putU32(out, count);
    for (const Entry &e : m_entries)
        putU32(out, e.hash);
    for (const Entry &e : m_entries) {
        out.push_back(e.type);
        out.push_back(e.compression);
        out.insert(out.end(), 6, 0);
        putU32(out, offset);
        putU32(out, std::uint32_t(e.stored.size()));
        putU32(out, std::uint32_t(e.size));
        offset += std::uint32_t(e.stored.size());
    }
    for (const Entry &e : m_entries)
        out.insert(out.end(), e.stored.begin(), e.stored.end());
    return out;
}

void BlbBuilder::write(const QString &path) const
{
    const Bytes bytes = build();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size()))
        throw std::runtime_error("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
}

Bytes testPalette()
{
    Bytes palette;
    for (int i = 0; i < 256; ++i) {
        palette.push_back(std::uint8_t(i));
        palette.push_back(std::uint8_t(255 - i));
        palette.push_back(std::uint8_t(i * 7));
        palette.push_back(0x55);
    }
    return palette;
}

Bytes bitmapResource(int width, int height, const Bytes &palette, const Bytes &indices, bool runLength)
{
    Bytes out{std::uint8_t(0x1A | (runLength ? 1 : 0)), 0};
    putU16(out, std::uint16_t(width));
    putU16(out, std::uint16_t(height));
    out.insert(out.end(), palette.begin(), palette.end());
    if (!runLength) {
        out.insert(out.end(), indices.begin(), indices.end());
        return out;
    }
    putU16(out, std::uint16_t(height)); // one group of all rows, one chunk each
    putU16(out, 1);
    for (int y = 0; y < height; ++y) {
        putU16(out, 0);
        putU16(out, std::uint16_t(width));
        const auto row = indices.begin() + std::ptrdiff_t(y) * width;
        out.insert(out.end(), row, row + width);
    }
    putU32(out, 0); // rows 0: the end
    return out;
}

} // namespace pellamy::test

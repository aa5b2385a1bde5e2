#include "formats/BLBArchive.h"

#include "formats/DCL.h"
#include "base/PellError.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>

#include <sys/stat.h>

namespace pellamy {

namespace {

constexpr std::uint32_t magic = 0x02004940;
constexpr std::uint16_t version = 7;
constexpr std::size_t headerSize = 16;
constexpr std::size_t recordSize = 20;

std::uint32_t u32(const Bytes &bytes, std::size_t i)
{
    return bytes[i] | std::uint32_t(bytes[i + 1]) << 8 | std::uint32_t(bytes[i + 2]) << 16
        | std::uint32_t(bytes[i + 3]) << 24;
}

std::unique_ptr<QIODevice> openForReading(const QString &path)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw PellError::system(path + QStringLiteral(": ") + file->errorString());
    // A pipe (a shell's <(...), or /dev/stdin fed by one) cannot seek, so it
    // is read into memory first. Other devices are left as they are: one
    // such as /dev/zero would never end.
    struct stat st {};
    if (::fstat(file->handle(), &st) != 0 || !S_ISFIFO(st.st_mode))
        return file;
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(file->readAll());
    if (file->error() != QFileDevice::NoError)
        throw PellError::system(path + QStringLiteral(": ") + file->errorString());
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

} // namespace

BLBArchive::BLBArchive(const QString &path)
    : BLBArchive(openForReading(path), path)
{
}

BLBArchive::BLBArchive(std::unique_ptr<QIODevice> device, const QString &name)
    : m_handle(std::move(device))
    , m_name(name)
    , m_size(std::max<qint64>(m_handle->size(), 0))
{
    readDirectory();
}

BLBArchive::~BLBArchive() = default;

void BLBArchive::readDirectory()
{
    const Bytes header = read(0, headerSize);
    if (header.size() != headerSize || u32(header, 0) != magic
        || (header[4] | header[5] << 8) != version)
        throw PellError::badData();
    const std::uint64_t count = u32(header, 12);

    // The hash table and the record table follow each other: one read.
    const std::uint64_t hashesSize = count * 4;
    const Bytes tables = read(headerSize, std::int64_t(hashesSize + count * recordSize));
    if (tables.size() != hashesSize + count * recordSize)
        throw PellError::badData();

    m_entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t r = hashesSize + i * recordSize;
        m_entries.push_back({
            .hash = u32(tables, i * 4),
            .type = tables[r],
            .compression = tables[r + 1],
            .offset = u32(tables, r + 8),
            .diskSize = u32(tables, r + 12),
            .size = u32(tables, r + 16),
            .timeStamp = u32(tables, r + 4),
        });
    }
}

Bytes BLBArchive::load(const BLBEntry &entry)
{
    if (entry.isAlias())
        throw PellError::badData();
    Bytes bytes = read(entry.offset, entry.diskSize);
    if (bytes.size() != static_cast<std::uint64_t>(entry.diskSize))
        throw PellError::badData();
    if (entry.compression == 1)
        return bytes;
    return DCL::decompress(bytes, entry.size);
}

// Reads up to `count` bytes at `offset`; fewer at the end of the file.
Bytes BLBArchive::read(std::uint64_t offset, std::int64_t count)
{
    // Never allocate for bytes that the file does not have: a count or an
    // offset past the end is only a short read.
    if (offset >= static_cast<std::uint64_t>(m_size))
        return {};
    if (!m_handle->seek(static_cast<qint64>(offset)))
        failWithDeviceError();
    const qint64 left = m_size - static_cast<qint64>(offset);
    Bytes bytes(static_cast<std::size_t>(std::max<qint64>(0, std::min<qint64>(count, left))));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const qint64 n = m_handle->read(reinterpret_cast<char *>(bytes.data() + got),
                                        qint64(bytes.size() - got));
        if (n < 0)
            failWithDeviceError();
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    bytes.resize(got);
    return bytes;
}

void BLBArchive::failWithDeviceError() const
{
    const QString text = m_handle->errorString();
    throw PellError::system(m_name.isEmpty() ? text : m_name + QStringLiteral(": ") + text);
}

} // namespace pellamy

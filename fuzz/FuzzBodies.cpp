#include "FuzzBodies.h"

#include "formats/BLBArchive.h"
#include "formats/Bitmap.h"
#include "formats/DCL.h"
#include "model/ImageUnpacker.h"
#include "base/PellError.h"
#include "support/DclReference.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <filesystem>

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
    // Every fourth byte, starting at index 3, is the alpha byte; a decoded game bitmap has no
    // transparency, so any value other than 255 is a failure.
    for (std::size_t i = 3; i < image->pixels.size(); i += 4) {
        if (image->pixels[i] != 255)
            return false;
    }
    return true;
}

namespace {

// Folders and files, and nothing else; the files read-only when `finished`
// (a failed unpacking may stop while a file is being written).
bool onlyFoldersAndFilesBelow(const QString &folder, bool finished)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(QFile::encodeName(folder).toStdString(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const fs::file_status status = it->symlink_status(ec);
        const bool writable = (status.permissions() & (fs::perms::owner_write | fs::perms::group_write
                                                       | fs::perms::others_write)) != fs::perms::none;
        if (!fs::is_directory(status) && !(fs::is_regular_file(status) && !(finished && writable)))
            return false;
    }
    return !ec;
}

} // namespace

bool image(const std::uint8_t *data, std::size_t size)
{
    // An empty view would name a file instead.
    if (size == 0)
        return true;
    QTemporaryDir parent;
    const QString dest = parent.filePath(QStringLiteral("disc"));
    if (!parent.isValid() || !QDir().mkdir(dest))
        return true; // nowhere to unpack: not the reader's fault
    bool finished = false;
    try {
        const ImageUnpacker::Image image{QStringLiteral("fuzz.iso"),
                                         QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size))};
        ImageUnpacker::unpack(image, dest);
        finished = true;
    } catch (const PellError &) {
        // Refusing the input is fine; what it left is checked all the same.
    }
    const QStringList beside = QDir(parent.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return beside == QStringList{QStringLiteral("disc")} && onlyFoldersAndFilesBelow(dest, finished);
}

} // namespace pellamy::fuzz

/*
 * Implements the blb subcommand. blb picks the action from the first word and the exact argument
 * count. list prints one line per archive entry. extract and bitmap share extractOrDecode: it
 * parses the hash, finds the entry by a linear scan and loads its bytes from the archive. It then
 * either writes the bytes as they are or decodes them as a bitmap and writes a PNG. Failures the
 * code checks return fail's status 1; wrong usage returns usageError's 2; a failed write throws a
 * PellError.
 */
#include "Commands.h"

#include "formats/BLBArchive.h"
#include "formats/Bitmap.h"
#include "formats/ImageFiles.h"
#include "formats/OutputFile.h"
#include "base/PellError.h"

#include <QIODevice>

#include <cstdio>
#include <optional>

namespace pellamy::cli {

namespace {

int usage() { return usageError(QStringLiteral("blb: give list ARCHIVE, extract ARCHIVE HASH OUT or bitmap ARCHIVE HASH OUT.png"), "blb"); }

// A hash as printed by `blb list` (eight hexadecimal digits, "0x" allowed).
std::optional<std::uint32_t> parseHash(QString text)
{
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        text = text.mid(2);
    bool ok = false;
    const uint value = text.toUInt(&ok, 16);
    // An empty string after the prefix fails, and so does any text longer than eight digits, even
    // when leading zeros would let the value fit (000000001 is rejected).
    if (!ok || text.isEmpty() || text.size() > 8)
        return std::nullopt;
    return value;
}

QString hexHash(std::uint32_t hash)
{
    // Pads to eight uppercase digits, so 0x1a2b becomes 00001A2B, the same form as list's %08X.
    return QStringLiteral("%1").arg(hash, 8, 16, QLatin1Char('0')).toUpper();
}

const BLBEntry *find(const BLBArchive &archive, std::uint32_t hash)
{
    // If a hash occurs more than once, the earliest entry wins.
    for (const BLBEntry &entry : archive.entries()) {
        if (entry.hash == hash)
            return &entry;
    }
    return nullptr;
}

int list(const QString &path)
{
    BLBArchive archive(path);
    for (const BLBEntry &e : archive.entries()) {
        // Columns are hash, type, compression, offset, stored size and size; each is cast to a
        // fixed type so it matches its printf format.
        std::printf("%08X %u %u %llu %lld %lld\n", e.hash, unsigned(e.type), unsigned(e.compression),
                    static_cast<unsigned long long>(e.offset), static_cast<long long>(e.diskSize),
                    static_cast<long long>(e.size));
    }
    // A failed flush, such as a closed pipe, gives status 1 instead of a silent success.
    return std::fflush(stdout) == 0 ? 0 : fail(QStringLiteral("could not write the list"));
}

void writeBytes(const QString &path, const Bytes &bytes)
{
    const auto size = static_cast<qint64>(bytes.size());
    const QString failure = writeOutputFile(path, [&](QIODevice &file) {
        // A short write returns false, which writeOutputFile reports as a non-empty failure
        // message.
        return file.write(reinterpret_cast<const char *>(bytes.data()), size) == size;
    });
    if (!failure.isEmpty())
        throw PellError::system(path + QStringLiteral(": ") + failure);
}

int extractOrDecode(const QStringList &args, bool asBitmap)
{
    // args holds the archive, the hash and the output path. The hash is checked before the archive
    // is opened.
    const auto hash = parseHash(args[1]);
    if (!hash)
        return fail(QStringLiteral("not a hash: %1").arg(args[1]));
    BLBArchive archive(args[0]);
    const BLBEntry *entry = find(archive, *hash);
    if (!entry)
        return fail(QStringLiteral("%1: no entry %2").arg(args[0], hexHash(*hash)));
    const Bytes bytes = archive.load(*entry);
    if (!asBitmap) {
        writeBytes(args[2], bytes);
        return 0;
    }
    // An empty result means the bytes did not decode as a bitmap.
    const auto image = Bitmap::decode(bytes);
    if (!image)
        return fail(QStringLiteral("%1: entry %2 is not a bitmap").arg(args[0], hexHash(*hash)));
    ImageFiles::writePNG(*image, args[2]);
    return 0;
}

} // namespace

int blb(const QStringList &args)
{
    if (args.isEmpty())
        return usage();
    const QString &action = args.first();
    const QStringList rest = args.mid(1);
    // Each action needs an exact argument count; a wrong count or an unknown action falls through
    // to usage.
    if (action == QLatin1String("list") && rest.size() == 1)
        return list(rest[0]);
    if (action == QLatin1String("extract") && rest.size() == 3)
        return extractOrDecode(rest, false);
    if (action == QLatin1String("bitmap") && rest.size() == 3)
        return extractOrDecode(rest, true);
    return usage();
}

} // namespace pellamy::cli

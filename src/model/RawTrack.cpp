#include "model/RawTrack.h"

#include "base/FolderEntries.h"
#include "base/SystemPath.h"

#include "model/CueSheet.h"
#include "base/PellError.h"
#include "base/UniqueFd.h"


#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellamy {

namespace {

constexpr int rawSectorSize = 2352;
// A cue sheet is a few lines per track; anything this large is not one.
constexpr qint64 largestCueSheet = 256 * 1024;

// Every raw data sector starts with these twelve bytes, then three bytes of
// address and the mode (1, or 2 for the XA discs).
constexpr std::array<unsigned char, 12> syncPattern = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

struct SectorFormat {
    int size;
    int dataOffset; // -1: a track without user data (audio)
};

// The track modes of cue sheets. Mode 2 sectors are read as form 1, where
// the file system lives: an 8-byte subheader precedes the 2048 bytes.
std::optional<SectorFormat> formatOf(const QString &mode)
{
    static const struct {
        const char *mode;
        SectorFormat format;
    } formats[] = {
        {"MODE1/2352", {2352, 16}}, {"MODE2/2352", {2352, 24}}, {"CDI/2352", {2352, 24}},
        {"MODE1/2048", {2048, 0}},  {"MODE2/2336", {2336, 8}},  {"CDI/2336", {2336, 8}},
        {"AUDIO", {2352, -1}},      {"CDG", {2448, -1}},
    };
    for (const auto &f : formats) {
        if (mode == QLatin1String(f.mode))
            return f.format;
    }
    return std::nullopt;
}

bool isAudio(const CueSheet::Track &track)
{
    return track.mode == QLatin1String("AUDIO") || track.mode == QLatin1String("CDG");
}

qint64 fileSize(const QString &path)
{
    struct stat st {};
    if (::stat(SystemPath::toBytes(path).constData(), &st) != 0)
        return -1;
    return st.st_size;
}

// The file a sheet names. Sheets made on Windows often name it in another
// letter case, or with the folder it had there.
QString resolve(const QString &cueFolder, const QString &named)
{
    QString name = named;
    name.replace(u'\\', u'/');
    const QString direct = name.startsWith(u'/') ? name : cueFolder + u'/' + name;
    if (fileSize(direct) >= 0)
        return direct;
    const QString base = name.mid(name.lastIndexOf(u'/') + 1);
    for (const QString &entry : FolderEntries::names(cueFolder)) {
        if (entry.compare(base, Qt::CaseInsensitive) == 0)
            return cueFolder + u'/' + entry;
    }
    throw PellError::mountFailed(QStringLiteral("The cue sheet names the file “%1”, which isn’t next to it.")
                                     .arg(SystemPath::forMessage(named)));
}

bool startsWithSync(int fd, qint64 at, unsigned char *mode)
{
    unsigned char header[16];
    if (::pread(fd, header, sizeof header, at) != sizeof header)
        return false;
    if (std::memcmp(header, syncPattern.data(), syncPattern.size()) != 0)
        return false;
    *mode = header[15];
    return true;
}

// Where a raw track's user data lies, told by the mode byte of its sector 16
// (the volume descriptor) rather than by the sheet alone: a sheet written
// by hand may say MODE2 for a MODE1 track or the other way round.
int dataOffsetOf(const QString &binary, qint64 firstByte, SectorFormat format)
{
    if (format.size != rawSectorSize)
        return format.dataOffset;
    const UniqueFd fd(::open(SystemPath::toBytes(binary).constData(), O_RDONLY | O_CLOEXEC));
    unsigned char mode = 0;
    if (fd.get() >= 0 && startsWithSync(fd.get(), firstByte + 16 * rawSectorSize, &mode)) {
        if (mode == 1)
            return 16;
        if (mode == 2)
            return 24;
    }
    return format.dataOffset;
}

// The sheet's bytes, read by the name the system gave (which may be no UTF-8).
QByteArray readCueSheet(const QString &cuePath)
{
    const UniqueFd fd(::open(SystemPath::toBytes(cuePath).constData(), O_RDONLY | O_CLOEXEC));
    QFile file;
    if (fd.get() < 0 || !file.open(fd.get(), QIODevice::ReadOnly))
        throw PellError::mountFailed(QString::fromLocal8Bit(std::strerror(errno)));
    const QByteArray bytes = file.read(largestCueSheet + 1);
    if (bytes.size() > largestCueSheet)
        throw PellError::mountFailed(QStringLiteral("The file is too large for a cue sheet."));
    return bytes;
}

RawTrack fromCueSheet(const QString &cuePath)
{
    const std::vector<CueSheet::Track> tracks = CueSheet::parse(readCueSheet(cuePath));

    auto data = tracks.begin();
    while (data != tracks.end() && isAudio(*data))
        ++data;
    if (data == tracks.end())
        throw PellError::mountFailed(QStringLiteral("The cue sheet names no data track."));
    const std::optional<SectorFormat> format = formatOf(data->mode);
    if (!format)
        throw PellError::mountFailed(
            QStringLiteral("The data track is in a sector format Pellamy can’t read (%1).").arg(data->mode));
    if (!data->fileType.isEmpty() && data->fileType != QLatin1String("BINARY"))
        throw PellError::mountFailed(
            QStringLiteral("The cue sheet’s data track lies in a %1 file, not a BINARY one.").arg(data->fileType));

    // The track's place in its file, in bytes: the tracks before it in the
    // same file may have other sector sizes (audio is always 2352 bytes).
    qint64 firstByte = 0;
    qint64 at = 0;
    int size = 0;
    const auto advanceTo = [&](qint64 boundary, int nextSize) {
        if (boundary < at)
            throw PellError::mountFailed(QStringLiteral("The cue sheet’s tracks are out of order."));
        firstByte += (boundary - at) * (size == 0 ? nextSize : size);
        at = boundary;
        size = nextSize;
    };
    for (auto t = tracks.begin(); t != data; ++t) {
        if (t->file == data->file)
            advanceTo(t->pregapStart.value_or(t->start), formatOf(t->mode).value_or(SectorFormat{rawSectorSize, -1}).size);
    }
    // The data track's own pregap is in its own format.
    advanceTo(data->pregapStart.value_or(data->start), format->size);
    advanceTo(data->start, format->size);

    const QString binary = resolve(cuePath.left(std::max<qsizetype>(cuePath.lastIndexOf(u'/'), 1)), data->file);
    const qint64 bytes = fileSize(binary);
    const qint64 held = bytes > firstByte ? (bytes - firstByte) / format->size : 0;
    qint64 sectors = held;
    const auto next = data + 1;
    if (next != tracks.end() && next->file == data->file) {
        const qint64 length = next->pregapStart.value_or(next->start) - data->start;
        if (held < length)
            throw PellError::mountFailed(
                QStringLiteral("The file “%1” ends inside the data track: the rip is incomplete.")
                    .arg(SystemPath::forMessage(binary.mid(binary.lastIndexOf(u'/') + 1))));
        sectors = std::max<qint64>(length, 0);
    }
    if (sectors == 0)
        throw PellError::mountFailed(
            QStringLiteral("The file “%1” holds none of the data track.").arg(SystemPath::forMessage(binary.mid(binary.lastIndexOf(u'/') + 1))));
    return {binary, firstByte, format->size, dataOffsetOf(binary, firstByte, *format), sectors};
}

// A file of whole raw sectors from the disc's first one (a .bin without its
// sheet, a raw .img). The mode is read from sector 16, the volume
// descriptor: the sectors before it may be empty mode 0 ones.
std::optional<RawTrack> fromRawSectors(const QString &path)
{
    UniqueFd fd(::open(SystemPath::toBytes(path).constData(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return std::nullopt; // the image reader says what is wrong with it
    unsigned char mode = 0;
    if (!startsWithSync(fd.get(), 0, &mode))
        return std::nullopt;
    if (!startsWithSync(fd.get(), 16 * rawSectorSize, &mode) || (mode != 1 && mode != 2))
        throw PellError::mountFailed(
            QStringLiteral("It looks like a raw CD image, but it holds no readable volume descriptor."));
    struct stat st {};
    ::fstat(fd.get(), &st);
    qint64 bytes = st.st_size;
    if (S_ISBLK(st.st_mode))
        bytes = ::lseek(fd.get(), 0, SEEK_END);
    return RawTrack{path, 0, rawSectorSize, mode == 1 ? 16 : 24, bytes / rawSectorSize};
}

} // namespace

std::optional<RawTrack> RawTrack::find(const QString &path)
{
    struct stat st {};
    const bool isFile = ::stat(SystemPath::toBytes(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
    if (path.endsWith(QLatin1String(".cue"), Qt::CaseInsensitive) && isFile)
        return fromCueSheet(path);
    return fromRawSectors(path);
}

} // namespace pellamy

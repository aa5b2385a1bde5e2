#include "model/DiscImageSource.h"

#include "base/PellError.h"
#include "model/RawTrack.h"
#include "base/SystemPath.h"
#include "base/UniqueFd.h"

#include <QFile>

#include <archive.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellamy {

namespace {

// The data track of a raw rip as one run of 2048-byte blocks, for
// libarchive's client callbacks. Owned by the reader: freed by close().
class RawTrackStream {
public:
    RawTrackStream(RawTrack track, int fd) : m_track(std::move(track)), m_fd(fd) {}

    static la_ssize_t read(archive *a, void *self, const void **buffer)
    {
        return static_cast<RawTrackStream *>(self)->read(a, buffer);
    }

    static la_int64_t skip(archive *, void *self, la_int64_t request)
    {
        auto *stream = static_cast<RawTrackStream *>(self);
        const la_int64_t skipped = std::clamp<la_int64_t>(request, 0, stream->m_track.size() - stream->m_position);
        stream->m_position += skipped;
        return skipped;
    }

    static int close(archive *, void *self)
    {
        delete static_cast<RawTrackStream *>(self);
        return ARCHIVE_OK;
    }

private:
    // Enough sectors per read that the reader rarely waits for the disk.
    static constexpr qint64 sectorsPerRead = 64;

    la_ssize_t read(archive *a, const void **buffer)
    {
        const qint64 block = RawTrack::blockSize;
        if (m_position >= m_track.size())
            return 0;
        const qint64 first = m_position / block;
        const qint64 count = std::min(sectorsPerRead, m_track.sectors - first);
        m_raw.resize(size_t(count * m_track.sectorSize));
        qint64 got = 0;
        while (got < qint64(m_raw.size())) {
            const ssize_t n = ::pread(m_fd.get(), m_raw.data() + got, m_raw.size() - size_t(got),
                                      m_track.firstByte + first * m_track.sectorSize + got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                archive_set_error(a, errno, "%s", std::strerror(errno));
                return ARCHIVE_FATAL;
            }
            if (n == 0)
                break;
            got += n;
        }
        // A file that shrank since it was opened ends the track early; the
        // reader reports the image as truncated.
        const qint64 whole = got / m_track.sectorSize;
        m_data.resize(size_t(whole * block));
        for (qint64 s = 0; s < whole; ++s)
            std::memcpy(m_data.data() + s * block, m_raw.data() + s * m_track.sectorSize + m_track.dataOffset, size_t(block));
        const qint64 within = m_position - first * block;
        if (whole * block <= within)
            return 0;
        *buffer = m_data.data() + within;
        const qint64 handed = whole * block - within;
        m_position += handed;
        return la_ssize_t(handed);
    }

    RawTrack m_track;
    UniqueFd m_fd;
    la_int64_t m_position = 0;
    std::vector<char> m_raw;
    std::vector<char> m_data;
};

void openRawTrack(archive *reader, const RawTrack &track)
{
    UniqueFd fd(::open(SystemPath::toBytes(track.file).constData(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        throw PellError::mountFailed(SystemPath::forMessage(track.file) + QStringLiteral(": ")
                                     + QString::fromLocal8Bit(std::strerror(errno)));
    auto *stream = new RawTrackStream(track, fd.release());
    archive_read_set_callback_data(reader, stream);
    archive_read_set_read_callback(reader, &RawTrackStream::read);
    archive_read_set_skip_callback(reader, &RawTrackStream::skip);
    archive_read_set_close_callback(reader, &RawTrackStream::close);
    // From here on the reader owns the stream and closes it, also when
    // opening fails.
    if (archive_read_open1(reader) != ARCHIVE_OK)
        throw PellError::mountFailed(SystemPath::messageText(archive_error_string(reader), track.file));
}

// A named pipe would hold the open until some program wrote to it (and an
// image is read twice); terminals and other devices hold no image. Disc
// drives are block devices and are read like files.
void refuseSpecialFiles(const QByteArray &path)
{
    struct stat st {};
    if (::stat(path.constData(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode))
        throw PellError::mountFailed(QStringLiteral("It is neither a file nor a disc drive."));
}

} // namespace

void openDiscImage(archive *reader, const QString &image)
{
    const QByteArray path = SystemPath::toBytes(image);
    // The reader takes an empty name for its standard input.
    if (path.isEmpty())
        throw PellError::mountFailed(QStringLiteral("No image was given."));
    refuseSpecialFiles(path);
    if (const std::optional<RawTrack> track = RawTrack::find(image)) {
        refuseSpecialFiles(SystemPath::toBytes(track->file));
        openRawTrack(reader, *track);
        return;
    }
    // Blocks of 64 KiB: bigger ones only make the copies through the page
    // cache slower, smaller ones cost more calls.
    if (archive_read_open_filename(reader, path.constData(), 64 << 10) != ARCHIVE_OK)
        throw PellError::mountFailed(SystemPath::messageText(archive_error_string(reader), image));
}

} // namespace pellamy

#include "model/ImageUnpacker.h"

#include "model/DiscImageSource.h"
#include "model/PellError.h"
#include "model/UniqueFd.h"

#include <QFile>
#include <QLocale>
#include <QStorageInfo>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellamy::ImageUnpacker {

namespace {

// The formats an image may be in. Deliberately not "all": mtree would read
// files named inside it from the host, and "empty" would accept an empty file.
std::unique_ptr<archive, int (*)(archive *)> openReader(const QString &image)
{
    std::unique_ptr<archive, int (*)(archive *)> reader(archive_read_new(), archive_read_free);
    archive *a = reader.get();
    archive_read_support_format_iso9660(a);
    archive_read_support_format_tar(a);
    archive_read_support_format_zip(a);
    archive_read_support_format_7zip(a);
    archive_read_support_filter_gzip(a);
    archive_read_support_filter_bzip2(a);
    archive_read_support_filter_xz(a);
    openDiscImage(a, image);
    return reader;
}

[[noreturn]] void readerFailed(archive *a)
{
    const char *text = archive_error_string(a);
    throw PellError::mountFailed(text ? QString::fromLocal8Bit(text).trimmed()
                                      : QStringLiteral("The image could not be read."));
}

// Names as UTF-8 whatever the locale (Joliet names are UTF-16 inside the
// image); the raw bytes where an archive's names are no valid UTF-8.
const char *entryPath(archive_entry *entry)
{
    const char *utf8 = archive_entry_pathname_utf8(entry);
    return utf8 ? utf8 : archive_entry_pathname(entry);
}

const char *linkTarget(archive_entry *entry)
{
    const char *utf8 = archive_entry_hardlink_utf8(entry);
    return utf8 ? utf8 : archive_entry_hardlink(entry);
}

// The path of an entry relative to the unpacking folder, or nothing for the
// folder itself. Absolute paths and ".." refuse the image: such an entry
// could only have been made to write somewhere else.
std::optional<std::string> safeRelativePath(const char *raw)
{
    const std::string path = raw ? raw : "";
    const auto unsafe = [&] {
        return PellError::mountFailed(QStringLiteral("The image holds an entry with an unsafe path (")
                                      + QString::fromLocal8Bit(path.c_str()) + QStringLiteral(")."));
    };
    if (path.empty() || path.front() == '/')
        throw unsafe();
    std::string clean;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..")
            throw unsafe();
        if (!part.empty() && part != ".")
            clean += (clean.empty() ? "" : "/") + part;
        start = end + 1;
    }
    if (clean.empty())
        return std::nullopt;
    return clean;
}

QString megabytes(qint64 bytes)
{
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

PellError brokenLink() { return PellError::mountFailed(QStringLiteral("The image holds a broken link.")); }

[[noreturn]] void tooBig(qint64 needed, qint64 available)
{
    throw PellError::mountFailed(QStringLiteral("There is not enough free disk space to unpack it (it needs ")
                                 + megabytes(needed) + QStringLiteral(", ") + megabytes(available)
                                 + QStringLiteral(" are free)."));
}

// Opens `image` and hands each entry header, in order, to `visit`.
template<typename Visit>
void forEachEntry(const QString &image, Visit visit)
{
    auto reader = openReader(image);
    archive *a = reader.get();
    archive_entry *entry = nullptr;
    while (true) {
        const int status = archive_read_next_header(a, &entry);
        if (status == ARCHIVE_EOF)
            return;
        if (status < ARCHIVE_WARN)
            readerFailed(a);
        visit(a, entry);
    }
}

// Reads every header without the data: checks the paths and adds up the
// sizes, so a hostile or oversized image is refused before anything is
// written.
qint64 checkEntries(const QString &image)
{
    qint64 bytes = 0;
    int entries = 0;
    forEachEntry(image, [&](archive *, archive_entry *entry) {
        ++entries;
        safeRelativePath(entryPath(entry));
        if (const char *target = linkTarget(entry)) {
            if (!safeRelativePath(target))
                throw brokenLink();
        }
        if (archive_entry_filetype(entry) == AE_IFREG && archive_entry_size_is_set(entry))
            bytes += archive_entry_size(entry);
    });
    // The tar reader takes a run of zero blocks for an empty archive, so a
    // file that merely starts with zeros would pass for one. An ISO always
    // has at least its root folder.
    if (entries == 0)
        throw PellError::mountFailed(QStringLiteral("The file holds no disc image."));
    return bytes;
}

class Writer {
public:
    Writer(const QString &dest, qint64 total, qint64 budget, const ImportProgress &progress)
        : m_root(QFile::encodeName(dest).toStdString())
        , m_total(total)
        , m_budget(budget)
        , m_progress(progress)
    {
    }

    void entry(archive *a, archive_entry *entry)
    {
        const std::optional<std::string> relative = safeRelativePath(entryPath(entry));
        if (!relative)
            return;
        const std::string path = m_root + '/' + *relative;
        if (const char *target = linkTarget(entry)) {
            const std::optional<std::string> linked = safeRelativePath(target);
            if (!linked)
                throw brokenLink();
            hardLink(m_root + '/' + *linked, path, *relative);
            return;
        }
        switch (archive_entry_filetype(entry)) {
        case AE_IFDIR:
            makeFolders(*relative, true);
            break;
        case AE_IFREG:
            makeFolders(*relative, false);
            file(a, path, archive_entry_size_is_set(entry) ? archive_entry_size(entry) : -1);
            break;
        default:
            // Symbolic links, devices, pipes: a game disc has none, and a link
            // could point anywhere.
            break;
        }
    }

private:
    // Creates the folders of `relative` below the root (its last part too
    // when `whole`). As no link is ever made, none of them can lead outside.
    void makeFolders(const std::string &relative, bool whole)
    {
        size_t slash = 0;
        while ((slash = relative.find('/', slash + 1)) != std::string::npos)
            makeFolder(m_root + '/' + relative.substr(0, slash));
        if (whole)
            makeFolder(m_root + '/' + relative);
    }

    static void makeFolder(const std::string &path)
    {
        if (::mkdir(path.c_str(), 0755) == 0)
            return;
        struct stat st {};
        if (errno == EEXIST && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return;
        throw PellError::fromErrno(errno == EEXIST ? ENOTDIR : errno, QFile::decodeName(path.c_str()));
    }

    // `announced` is the size the image's directory gives, -1 if none.
    void file(archive *a, const std::string &path, la_int64_t announced)
    {
        // A second entry of the same name replaces the first rather than
        // writing through whatever is there.
        ::unlink(path.c_str());
        UniqueFd out(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (out.get() < 0)
            throw PellError::fromErrno(errno, QFile::decodeName(path.c_str()));
        const void *block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        la_int64_t end = 0;
        while (true) {
            const int status = archive_read_data_block(a, &block, &size, &offset);
            if (status == ARCHIVE_EOF)
                break;
            if (status < ARCHIVE_WARN)
                readerFailed(a);
            // The free space was checked against the announced sizes: a zip
            // whose directory claims a few bytes for gigabytes of compressed
            // zeros must not get round that check.
            if (announced >= 0 && offset + la_int64_t(size) > announced)
                throw PellError::mountFailed(QStringLiteral("The image holds more data than its directory says."));
            if (m_written + qint64(size) > m_budget)
                tooBig(m_written + qint64(size), m_budget);
            for (size_t put = 0; put < size;) {
                const ssize_t n = ::pwrite(out.get(), static_cast<const char *>(block) + put, size - put,
                                           offset + la_int64_t(put));
                if (n < 0)
                    throw PellError::fromErrno(errno, QFile::decodeName(path.c_str()));
                put += size_t(n);
            }
            end = std::max<la_int64_t>(end, offset + la_int64_t(size));
            m_written += qint64(size);
            if (m_progress)
                m_progress(m_written, m_total);
        }
        // A sparse file may end in a hole, which the reader gives no block
        // for (a zisofs-compressed ISO stores runs of zeros that way): the
        // file is as long as its directory says.
        end = std::max(end, announced);
        struct stat st {};
        if (::fstat(out.get(), &st) == 0 && st.st_size < end && ::ftruncate(out.get(), end) != 0)
            throw PellError::fromErrno(errno, QFile::decodeName(path.c_str()));
        ::fchmod(out.get(), 0444);
        if (::close(out.release()) != 0)
            throw PellError::fromErrno(errno, QFile::decodeName(path.c_str()));
    }

    void hardLink(const std::string &target, const std::string &path, const std::string &relative)
    {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            throw brokenLink();
        makeFolders(relative, false);
        ::unlink(path.c_str());
        if (::link(target.c_str(), path.c_str()) != 0)
            throw PellError::fromErrno(errno, QFile::decodeName(path.c_str()));
    }

    std::string m_root;
    qint64 m_total;
    qint64 m_budget;
    const ImportProgress &m_progress;
    qint64 m_written = 0;
};

} // namespace

void unpack(const QString &image, const QString &dest, const ImportProgress &progress)
{
    const qint64 total = checkEntries(image);
    const qint64 available = QStorageInfo(dest).bytesAvailable();
    // Entries whose size the headers do not tell are held to the same limit
    // while they are written.
    const qint64 budget = available >= 0 ? available : std::numeric_limits<qint64>::max();
    if (total > budget)
        tooBig(total, budget);
    if (progress)
        progress(0, total);

    Writer writer(dest, total, budget, progress);
    forEachEntry(image, [&](archive *a, archive_entry *entry) { writer.entry(a, entry); });
}

} // namespace pellamy::ImageUnpacker

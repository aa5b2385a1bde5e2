#include "model/ImageUnpacker.h"

#include "model/DiscImageSource.h"
#include "base/PellError.h"
#include "model/RawTrack.h"
#include "base/SystemPath.h"
#include "base/UniqueFd.h"
#include "tasks/Cancellation.h"

#include <QFile>
#include <QLocale>
#include <QStorageInfo>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellamy::ImageUnpacker {

namespace {

// The reader's text for its last failure, naming the image as a message
// should.
QString readerText(archive *a, const Image &image)
{
    return SystemPath::messageText(archive_error_string(a), image.path);
}

// The formats an image may be in. Deliberately not "all": mtree would read
// files named inside it from the host, and "empty" would accept an empty file.
std::unique_ptr<archive, int (*)(archive *)> openReader(const Image &image)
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
    if (!image.bytes.isEmpty()) {
        if (archive_read_open_memory(a, image.bytes.data(), size_t(image.bytes.size())) != ARCHIVE_OK)
            throw PellError::mountFailed(readerText(a, image));
        return reader;
    }
    openDiscImage(a, image.path);
    return reader;
}

// What the image file itself tells: its size (of its bytes, its file, or
// the disc in the drive; 0 when it cannot be told), and who may read it,
// as a mask of permission bits: nothing unpacked from it becomes readable
// by others than the image is.
struct ImageFacts {
    qint64 size = 0;
    unsigned readable = 0777;
};

ImageFacts factsOf(const Image &image)
{
    if (!image.bytes.isEmpty())
        return {image.bytes.size()};
    ImageFacts facts;
    UniqueFd fd(::open(SystemPath::toBytes(image.path).constData(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0)
        return facts;
    facts.readable = 0700 | ((st.st_mode & S_IRGRP) ? 0070u : 0u) | ((st.st_mode & S_IROTH) ? 0007u : 0u);
    // A cue sheet is a few lines: what it holds is its data track.
    try {
        if (const std::optional<RawTrack> track = RawTrack::find(image.path)) {
            facts.size = track->size();
            return facts;
        }
    } catch (const PellError &) {
        return facts; // opening the image says what is wrong with it
    }
    const off_t end = ::lseek(fd.get(), 0, SEEK_END);
    facts.size = end > 0 ? qint64(end) : 0;
    return facts;
}

[[noreturn]] void readerFailed(archive *a, const Image &image)
{
    const QString text = readerText(a, image);
    throw PellError::mountFailed(text.isEmpty() ? QStringLiteral("The image could not be read.") : text);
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
                                      + SystemPath::forMessage(SystemPath::fromBytes(QByteArray::fromStdString(path)))
                                      + QStringLiteral(")."));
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

[[noreturn]] void tooExpanded(qint64 unpacked, qint64 imageBytes)
{
    throw PellError::mountFailed(QStringLiteral("Its game folder would unpack to ") + megabytes(unpacked)
                                 + QStringLiteral(" from ") + megabytes(imageBytes)
                                 + QStringLiteral(", far more than a disc holds."));
}

// How much the data folder may take: no more than the disk has free (-1:
// unknown), nor than a disc image of the image's size can hold.
struct Budget {
    qint64 available;
    qint64 imageBytes;

    qint64 allowed() const { return std::max(imageBytes * expansionLimit, smallImageAllowance); }

    void check(qint64 bytes) const
    {
        if (bytes > allowed())
            tooExpanded(bytes, imageBytes);
        if (available >= 0 && bytes > available)
            tooBig(bytes, available);
    }
};

// Opens `image` and hands each entry header, in order, to `visit`.
template<typename Visit>
void forEachEntry(const Image &image, std::stop_token stop, Visit visit)
{
    auto reader = openReader(image);
    archive *a = reader.get();
    archive_entry *entry = nullptr;
    while (true) {
        throwIfCancelled(stop);
        const int status = archive_read_next_header(a, &entry);
        if (status == ARCHIVE_EOF)
            return;
        if (status < ARCHIVE_WARN)
            readerFailed(a, image);
        visit(a, entry);
    }
}

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); });
    return text;
}

// What the headers tell about the image, gathered without reading any data:
// enough to recognise the game's data folder and to know its size.
class Layout {
public:
    // Reads every header: checks the paths, so that a hostile image is
    // refused before anything is written, and notes the names and sizes.
    explicit Layout(const Image &image, std::stop_token stop)
    {
        forEachEntry(image, stop, [&](archive *, archive_entry *entry) { add(entry); });
        // The tar reader takes a run of zero blocks for an empty archive, so
        // a file that merely starts with zeros would pass for one. An ISO
        // always has at least its root folder.
        if (m_entries == 0)
            throw PellError::mountFailed(QStringLiteral("The file holds no disc image."));
    }

    // The data folder, relative to the image's root ("" for the root
    // itself), as GameDisc recognises it on a folder; none when there is no
    // game.
    std::optional<std::string> dataFolder() const
    {
        if (holdsGameFiles(""))
            return std::string();
        for (const std::string &top : m_topOrder) {
            if (lowerCase(top) == "data" && holdsGameFiles(top))
                return top;
        }
        return std::nullopt;
    }

    // The bytes of the files below `folder` ("" for all) as announced.
    qint64 bytesBelow(const std::string &folder) const
    {
        const auto it = m_bytes.find(folder);
        return it == m_bytes.end() ? 0 : it->second;
    }

    // The files outside `folder` that hard links inside it name: they are
    // unpacked too, as the links need their data.
    std::set<std::string> linkedFromOutside(const std::string &folder) const
    {
        std::set<std::string> needed;
        for (bool grew = true; grew;) {
            grew = false;
            for (const auto &[link, target] : m_hardLinks) {
                if ((inside(link, folder) || needed.count(link)) && !inside(target, folder))
                    grew = needed.insert(target).second || grew;
            }
        }
        return needed;
    }

    static bool inside(const std::string &path, const std::string &folder)
    {
        return folder.empty() || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0
                                  && path[folder.size()] == '/');
    }

private:
    void add(archive_entry *entry)
    {
        ++m_entries;
        const std::optional<std::string> path = safeRelativePath(entryPath(entry));
        std::optional<std::string> target;
        if (const char *raw = linkTarget(entry)) {
            target = safeRelativePath(raw);
            if (!target)
                throw brokenLink();
        }
        // Only what is unpacked counts: symbolic links and special files are not.
        const auto type = archive_entry_filetype(entry);
        if (!path || (type != AE_IFREG && type != AE_IFDIR))
            return;
        const size_t slash = path->find('/');
        const std::string top = path->substr(0, slash);
        if (m_topSeen.insert(top).second)
            m_topOrder.push_back(top);
        m_children[""].insert(lowerCase(top));
        if (slash != std::string::npos) {
            const size_t next = path->find('/', slash + 1);
            m_children[top].insert(lowerCase(path->substr(slash + 1, next - slash - 1)));
        }
        if (target) {
            m_hardLinks.emplace_back(*path, *target);
        } else if (type == AE_IFREG && archive_entry_size_is_set(entry)) {
            const qint64 size = archive_entry_size(entry);
            m_bytes[""] += size;
            if (slash != std::string::npos)
                m_bytes[top] += size;
        }
    }

    bool holdsGameFiles(const std::string &folder) const
    {
        const auto it = m_children.find(folder);
        return it != m_children.end() && it->second.count("hd.blb") && it->second.count("i.blb");
    }

    int m_entries = 0;
    std::vector<std::string> m_topOrder; // top-level names, in the order the image gives them
    std::set<std::string> m_topSeen;
    std::map<std::string, std::set<std::string>> m_children; // lower-cased names in the root and each top-level folder
    std::map<std::string, qint64> m_bytes;                   // announced bytes in all and below each top-level folder
    std::vector<std::pair<std::string, std::string>> m_hardLinks;
};

class Writer {
public:
    Writer(const Image &image, const QString &dest, std::string folder, std::set<std::string> alsoNeeded,
           qint64 total, Budget budget, unsigned readable, const ImportProgress &progress, std::stop_token stop)
        : m_image(image)
        , m_root(SystemPath::toBytes(dest).toStdString())
        , m_readable(readable)
        , m_folder(std::move(folder))
        , m_alsoNeeded(std::move(alsoNeeded))
        , m_total(total)
        , m_budget(budget)
        , m_progress(progress)
        , m_stop(std::move(stop))
    {
    }

    void entry(archive *a, archive_entry *entry)
    {
        throwIfCancelled(m_stop);
        const std::optional<std::string> relative = safeRelativePath(entryPath(entry));
        if (!relative || !(Layout::inside(*relative, m_folder) || m_alsoNeeded.count(*relative)))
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

    // Where the unpacking was going is Pellamy's business: the player is
    // told which image could not be unpacked, and why.
    PellError writeFailed(int errnum) const
    {
        return PellError::fromErrno(errnum, QStringLiteral("Couldn’t unpack ") + m_image.path);
    }

    void makeFolder(const std::string &path) const
    {
        if (::mkdir(path.c_str(), 0755 & m_readable) == 0)
            return;
        struct stat st {};
        if (errno == EEXIST && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return;
        throw writeFailed(errno == EEXIST ? ENOTDIR : errno);
    }

    // `announced` is the size the image's directory gives, -1 if none.
    void file(archive *a, const std::string &path, la_int64_t announced)
    {
        // A second entry of the same name replaces the first rather than
        // writing through whatever is there.
        ::unlink(path.c_str());
        UniqueFd out(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (out.get() < 0)
            throw writeFailed(errno);
        const void *block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        la_int64_t end = 0;
        while (true) {
            throwIfCancelled(m_stop);
            const int status = archive_read_data_block(a, &block, &size, &offset);
            if (status == ARCHIVE_EOF)
                break;
            if (status < ARCHIVE_WARN)
                readerFailed(a, m_image);
            // The free space was checked against the announced sizes: a zip
            // whose directory claims a few bytes for gigabytes of compressed
            // zeros must not get round that check.
            if (announced >= 0 && offset + la_int64_t(size) > announced)
                throw PellError::mountFailed(QStringLiteral("The image holds more data than its directory says."));
            m_budget.check(m_written + qint64(size));
            for (size_t put = 0; put < size;) {
                const ssize_t n = ::pwrite(out.get(), static_cast<const char *>(block) + put, size - put,
                                           offset + la_int64_t(put));
                if (n < 0)
                    throw writeFailed(errno);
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
            throw writeFailed(errno);
        ::fchmod(out.get(), 0444 & m_readable);
        if (::close(out.release()) != 0)
            throw writeFailed(errno);
    }

    void hardLink(const std::string &target, const std::string &path, const std::string &relative)
    {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            throw brokenLink();
        makeFolders(relative, false);
        ::unlink(path.c_str());
        if (::link(target.c_str(), path.c_str()) != 0)
            throw writeFailed(errno);
    }

    const Image &m_image;
    std::string m_root;
    unsigned m_readable;
    std::string m_folder;                // what is unpacked: the data folder
    std::set<std::string> m_alsoNeeded; // and the files its hard links name
    qint64 m_total;
    Budget m_budget;
    const ImportProgress &m_progress;
    std::stop_token m_stop;
    qint64 m_written = 0;
};

} // namespace

void unpack(const Image &image, const QString &dest, const ImportProgress &progress, std::stop_token stop)
{
    const Layout layout(image, stop);
    const std::optional<std::string> folder = layout.dataFolder();
    if (!folder)
        throw PellError::notTheGame();
    const qint64 total = layout.bytesBelow(*folder);
    const ImageFacts facts = factsOf(image);
    const Budget budget{QStorageInfo(dest).bytesAvailable(), facts.size};
    budget.check(total);
    if (progress)
        progress(0, total);

    // Entries whose size the headers do not tell are held to the same budget
    // while they are written.
    Writer writer(image, dest, *folder, layout.linkedFromOutside(*folder), total, budget, facts.readable, progress, stop);
    forEachEntry(image, stop, [&](archive *a, archive_entry *entry) { writer.entry(a, entry); });
}

} // namespace pellamy::ImageUnpacker

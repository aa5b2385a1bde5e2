/*
 * Finds the optical drives this user can read and inspects their contents. readable lists the sr*
 * block devices under /sys/block. hasDisc asks the drive through CD-ROM ioctls and falls back to a
 * size test for anything that does not answer them. holdsTheGame and volumeLabel both open the
 * device through openDiscImage and libarchive. The first walks the ISO 9660 directory; the second
 * reads raw bytes up to sector 16. nameOf prefers a block device's volume label and otherwise uses
 * the file name.
 */
#include "model/DiscDrives.h"

#include "base/SystemPath.h"

#include "model/DiscImageSource.h"
#include "base/UniqueFd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

#include <fcntl.h>
#include <linux/cdrom.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellamy::DiscDrives {

namespace {

// A failed open yields a negative descriptor, which each caller checks; UniqueFd closes a valid
// one on every return.
UniqueFd openQuietly(const QString &device)
{
    // O_NONBLOCK: a drive opens without a disc and without closing its tray.
    return UniqueFd(::open(QFile::encodeName(device).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
}

} // namespace

QStringList readable()
{
    QStringList drives;
    // Only names matching sr* are taken. Each becomes a /dev path and is kept only when access()
    // grants read permission to this user.
    const QStringList names = QDir(QStringLiteral("/sys/block")).entryList({QStringLiteral("sr*")}, QDir::AllEntries | QDir::System);
    for (const QString &name : names) {
        const QString device = QStringLiteral("/dev/") + name;
        if (::access(QFile::encodeName(device).constData(), R_OK) == 0)
            drives << device;
    }
    return drives;
}

bool hasDisc(const QString &device)
{
    const UniqueFd fd = openQuietly(device);
    if (fd.get() < 0)
        return false;
    // A negative result means the descriptor does not answer the CD-ROM status request, so the
    // check moves to the fstat test below.
    const int status = ::ioctl(fd.get(), CDROM_DRIVE_STATUS, CDSL_CURRENT);
    if (status >= 0) {
        if (status != CDS_DISC_OK)
            return false;
        // Only the data kinds count; an audio disc or an undeterminable kind gives false.
        const int kind = ::ioctl(fd.get(), CDROM_DISC_STATUS, 0);
        return kind == CDS_DATA_1 || kind == CDS_DATA_2 || kind == CDS_MIXED || kind == CDS_XA_2_1
            || kind == CDS_XA_2_2;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return false;
    // A block device holds a disc when it reports a nonzero size, a regular file when it has any
    // bytes; anything else, such as a pipe, gives false.
    if (S_ISBLK(st.st_mode)) {
        unsigned long long bytes = 0;
        return ::ioctl(fd.get(), BLKGETSIZE64, &bytes) == 0 && bytes > 0;
    }
    return S_ISREG(st.st_mode) && st.st_size > 0;
}

bool holdsTheGame(const QString &device)
{
    // The unique_ptr calls archive_read_free on every return path, including the early ones.
    std::unique_ptr<archive, int (*)(archive *)> reader(archive_read_new(), archive_read_free);
    archive_read_support_format_iso9660(reader.get());
    try {
        openDiscImage(reader.get(), device);
    } catch (const std::exception &) {
        return false;
    }
    // Names of the archives found, by the folder they lie in ("" for the root).
    QStringList hd;
    QStringList i;
    archive_entry *entry = nullptr;
    while (archive_read_next_header(reader.get(), &entry) == ARCHIVE_OK) {
        const char *utf8 = archive_entry_pathname_utf8(entry);
        // The UTF-8 name is preferred, with the raw name as fallback. Lowercasing lets
        // "DATA/HD.BLB" match as folder "data" and name "hd.blb".
        const QString path = QString::fromUtf8(utf8 ? utf8 : archive_entry_pathname(entry)).toLower();
        const qsizetype slash = path.lastIndexOf(u'/');
        // A path without a slash lies in the root, recorded as the empty folder.
        const QString folder = slash < 0 ? QString() : path.left(slash);
        const QString name = path.mid(slash + 1);
        // Deeper folders are ignored. The loop stops at the first header that is not ARCHIVE_OK,
        // including a read error, and judges what it found until then.
        if (folder.isEmpty() || folder == QLatin1String("data")) {
            if (name == QLatin1String("hd.blb"))
                hd << folder;
            else if (name == QLatin1String("i.blb"))
                i << folder;
        }
    }
    // Both archives must share a folder; hd.blb at the root with i.blb in "data" does not count.
    for (const QString &folder : hd) {
        if (i.contains(folder))
            return true;
    }
    return false;
}

std::optional<QString> volumeLabel(const QString &device)
{
    // The primary volume descriptor is the 2048 bytes of sector 16; a raw
    // rip's sectors are read through the same stream as for an import.
    std::unique_ptr<archive, int (*)(archive *)> reader(archive_read_new(), archive_read_free);
    // The raw format hands the whole device over as a single entry of bytes.
    archive_read_support_format_raw(reader.get());
    try {
        openDiscImage(reader.get(), device);
    } catch (const std::exception &) {
        return std::nullopt;
    }
    archive_entry *entry = nullptr;
    if (archive_read_next_header(reader.get(), &entry) != ARCHIVE_OK)
        return std::nullopt;
    // Sectors 0 to 16 are read: 17 * 2048 = 34816 bytes, with sector 16 starting at byte 32768.
    QByteArray start(17 * 2048, '\0');
    qsizetype got = 0;
    while (got < start.size()) {
        // archive_read_data may return fewer bytes than asked, so it is called until the buffer is
        // full. End of data or an error before then gives nothing.
        const la_ssize_t n = archive_read_data(reader.get(), start.data() + got, size_t(start.size() - got));
        if (n <= 0)
            return std::nullopt;
        got += n;
    }
    const QByteArray descriptor = start.mid(16 * 2048);
    // Type byte 1 followed by "CD001" marks a primary volume descriptor.
    if (descriptor[0] != 1 || descriptor.mid(1, 5) != "CD001")
        return std::nullopt;
    // The label occupies bytes 40 to 71 of the descriptor; trimming removes its space padding.
    const QString label = QString::fromLatin1(descriptor.mid(40, 32)).trimmed();
    if (label.isEmpty())
        return std::nullopt;
    return label;
}

QString nameOf(const QString &source)
{
    struct stat st {};
    // A failed stat or anything other than a block device goes straight to the file name, and so
    // does a drive without a label, giving for example "sr0".
    if (::stat(SystemPath::toBytes(source).constData(), &st) == 0 && S_ISBLK(st.st_mode)) {
        if (const std::optional<QString> label = volumeLabel(source))
            return *label;
    }
    return QFileInfo(source).fileName();
}

} // namespace pellamy::DiscDrives

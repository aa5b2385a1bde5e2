// The type-level steps of an import: preparing a disc, unpacking an image at
// the mount point, installing the data folder, detaching.
#include "model/DiscImport.h"

#include "tasks/FileTree.h"
#include "formats/GameDisc.h"
#include "model/ImageUnpacker.h"
#include "model/MountStamp.h"
#include "base/PellError.h"
#include "base/SystemPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>

namespace pellamy::DiscImport {

namespace {

QString mountPointPath() { return supportDirectory() + QStringLiteral("/disc"); }

// Beside the mount point: which image it was filled from.
QString stampOf(const QString &mountPoint) { return mountPoint + QStringLiteral(".source"); }

// An import removes the mount point, the staging folder and the previous
// installation before it fills them again; a source lying inside one of them
// would be deleted before (or instead of) being read.
void refuseSourceInside(const QString &source, const QString &folder)
{
    if (FileTree::isInside(source, folder))
        throw PellError::system(QStringLiteral("Can’t import %1: it lies inside Pellamy’s own folder %2.")
                                    .arg(SystemPath::forMessage(source), SystemPath::forMessage(folder)));
}

} // namespace

QString supportDirectory()
{
    // The XDG rule: XDG_DATA_HOME counts when it is an absolute path, else
    // ~/.local/share. Qt's own lookup would take a relative one as it is
    // (a folder that moves with the working directory). One that is no
    // UTF-8 cannot be reached through Qt's file classes, which the rest of
    // Pellamy uses: it is passed over like an invalid one rather than
    // read as some other folder.
    const QByteArray xdg = qgetenv("XDG_DATA_HOME");
    const QString dataHome = SystemPath::fromBytes(xdg);
    const bool usable = xdg.startsWith('/') && !SystemPath::needsBytes(dataHome);
    return (usable ? dataHome : QDir::homePath() + QStringLiteral("/.local/share")) + QStringLiteral("/Pellamy");
}

Disc prepareDisc(const QString &url, const ImportProgress &progress, std::stop_token stop)
{
    // A path that does not exist is handed to the image reader, which says so.
    struct stat st {};
    if (::stat(SystemPath::toBytes(url).constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
        const std::optional<QString> data = GameDisc::dataFolder(url);
        // A "data" that is a link out of the chosen folder is not followed.
        if (!data || !FileTree::isInside(*data, url))
            throw PellError::notTheGame();
        return {url, {}, *data, url};
    }
    const QString mountPoint = mountImage(url, progress, std::move(stop));
    const std::optional<QString> data = GameDisc::dataFolder(mountPoint);
    if (!data) {
        detach({url, mountPoint, mountPoint, mountPoint});
        throw PellError::notTheGame();
    }
    return {url, mountPoint, *data, mountPoint};
}

QString mountImage(const QString &image, const ImportProgress &progress, std::stop_token stop)
{
    const QString mountPoint = mountPointPath();
    const QString unpacking = mountPoint + QStringLiteral(".tmp");
    // Detaching removes the mount point, with the image if it lay there.
    refuseSourceInside(image, mountPoint);
    refuseSourceInside(image, unpacking);
    refuseSourceInside(image, stampOf(mountPoint));
    // A failed or interrupted install leaves the unpacked image behind; it
    // is used again only for the image that filled it, as it is now.
    const QString stamp = stampOf(mountPoint);
    if (MountStamp::matches(stamp, image) && GameDisc::dataFolder(mountPoint))
        return mountPoint;

    // Anything else there is stale. The image is unpacked under a temporary
    // name first, so an interrupted unpacking never looks like a usable disc,
    // and the stamp goes before the content it describes.
    FileTree::remove(stamp);
    FileTree::remove(mountPoint);
    FileTree::remove(unpacking);
    FileTree::makePath(unpacking);
    try {
        ImageUnpacker::unpack({image}, unpacking, progress, std::move(stop));
    } catch (...) {
        FileTree::remove(unpacking);
        throw;
    }
    MountStamp::write(stamp, image);
    if (std::rename(SystemPath::toBytes(unpacking).constData(), SystemPath::toBytes(mountPoint).constData()) != 0) {
        const int errnum = errno;
        FileTree::remove(unpacking);
        throw PellError::fromErrno(errnum, mountPoint);
    }
    return mountPoint;
}

void detach(const Disc &disc)
{
    if (disc.mountPoint.isEmpty())
        return;
    FileTree::remove(stampOf(disc.mountPoint));
    FileTree::remove(disc.mountPoint);
}

Disc install(const Disc &disc, const QString &dest, const ImportProgress &progress, std::stop_token stop)
{
    const QString home = QDir::cleanPath(dest);
    // Restoring the installed copy: nothing to copy. The data folder is the
    // one recognition found, which is "DATA" for everything we installed.
    if (QDir::cleanPath(disc.gameFolder) == home)
        return {home, {}, QDir::cleanPath(disc.dataFolder), home};

    const QString staging = QFileInfo(home).dir().filePath(QStringLiteral("game-copying"));
    refuseSourceInside(disc.source, staging);
    refuseSourceInside(disc.dataFolder, staging);
    // An image's file would go with the old installation; a folder there is
    // copied before it goes, and the copy is the same game.
    if (!disc.mountPoint.isEmpty())
        refuseSourceInside(disc.source, home);
    // A data folder that holds the support directory would be copied into
    // itself, deeper and deeper, until the paths grow too long.
    if (FileTree::isInside(staging, disc.dataFolder))
        throw PellError::system(QStringLiteral("Can’t import %1: it holds Pellamy’s own folder %2.")
                                    .arg(SystemPath::forMessage(disc.dataFolder), SystemPath::forMessage(staging)));
    FileTree::remove(staging);
    FileTree::makePath(staging);

    // Our own unpacked image goes away right after the install, so its files
    // can be hard-linked instead of copied: once "disc" is removed each
    // installed file is the only name of its data. Until then both names
    // share one inode, so the mode set below also shows on the unpacked
    // file; nothing writes to either in that time, and a mount point that a
    // failed install leaves behind still holds the same bytes.
    const bool ownImage = !disc.mountPoint.isEmpty()
        && QDir::cleanPath(disc.mountPoint) == QDir::cleanPath(mountPointPath());
    try {
        const FileTree::CopyRules rules{ownImage ? FileTree::Copy::hardLinks : FileTree::Copy::contents, 0755,
                                        disc.gameFolder};
        FileTree::copy(disc.dataFolder, staging + QStringLiteral("/DATA"), rules, progress, stop);
        if (!GameDisc::dataFolder(staging))
            throw PellError::notTheGame();
        // The copy and the previous installation change places in one step,
        // so that an import stopped at any moment leaves one whole game in
        // "game"; the previous one is removed from the staging name after.
        FileTree::replaceFolder(staging, home);
    } catch (...) {
        // A partial copy would hold its disk space until the next import.
        FileTree::remove(staging);
        throw;
    }
    return {home, {}, home + QStringLiteral("/DATA"), home};
}

} // namespace pellamy::DiscImport

#include "enhance/Enhancer.h"

#include "engine/Bundle.h"
#include "engine/UpscalerArguments.h"
#include "tasks/Cancellation.h"
#include "enhance/FreeSpace.h"
#include "enhance/UpscaledPictures.h"
#include "enhance/UpscalerRun.h"
#include "formats/BLBArchive.h"
#include "formats/Bitmap.h"
#include "formats/ImageFiles.h"
#include "tasks/FileTree.h"
#include "formats/GameDisc.h"
#include "base/PellError.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <vector>

namespace pellamy::Enhancer {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::uint8_t bitmapType = 2;
constexpr std::int64_t fullScreenBytes = 640 * 480;
constexpr QSize fullScreen(640, 480);

struct Job {
    QString name;
    QSize size;
};

// The run's three folders and the file names of one picture in them.
struct Folders {
    QString original;
    QString scratch;
    QString hd;

    QString extracted(const QString &name) const { return original + u'/' + name + QStringLiteral(".png"); }
    QString upscaled(const QString &name) const { return scratch + u'/' + name + QStringLiteral(".png"); }
    QString result(const QString &name) const { return hd + u'/' + name + QStringLiteral(".png"); }
    QString temporaryResult(const QString &name) const { return hd + u'/' + name + QStringLiteral(".tmp.png"); }
};

struct Collection {
    std::vector<Job> jobs;
    int alreadyDone = 0;
};

QString pictureName(std::uint32_t hash)
{
    return QStringLiteral("%1").arg(hash, 8, 16, QLatin1Char('0')).toUpper();
}

// The order in which the engine opens the archives. Of two entries with one
// hash it keeps the one with the larger time stamp, and on a tie the one it
// met first.
const QStringList engineOrder = {QStringLiteral("a.blb"), QStringLiteral("c.blb"), QStringLiteral("hd.blb"),
                                 QStringLiteral("i.blb"), QStringLiteral("m.blb"), QStringLiteral("s.blb"),
                                 QStringLiteral("t.blb")};

struct OpenArchive {
    std::unique_ptr<BLBArchive> archive;
    qsizetype engineRank;
};

struct Source {
    BLBArchive *archive;
    qsizetype engineRank;
    BLBEntry entry;

    bool shownInsteadOf(const Source &other) const
    {
        return entry.timeStamp > other.entry.timeStamp
            || (entry.timeStamp == other.entry.timeStamp && engineRank < other.engineRank);
    }
};

// The backgrounds the engine shows, each once, in the order the archives list
// them: for a hash in several archives the entry the engine uses; aliases
// left out, as the engine knows their pictures by their targets' hashes.
std::vector<Source> backgroundsShown(const std::vector<OpenArchive> &archives)
{
    std::vector<Source> sources;
    std::unordered_map<std::uint32_t, std::size_t> byHash;
    for (const OpenArchive &open : archives)
        for (const BLBEntry &entry : open.archive->entries()) {
            const Source source{open.archive.get(), open.engineRank, entry};
            const auto [held, fresh] = byHash.try_emplace(entry.hash, sources.size());
            if (fresh)
                sources.push_back(source);
            else if (source.shownInsteadOf(sources[held->second]))
                sources[held->second] = source;
        }
    std::erase_if(sources, [](const Source &source) {
        return source.entry.isAlias() || source.entry.type != bitmapType || source.entry.size < fullScreenBytes;
    });
    return sources;
}

void collect(const Source &source, const Folders &folders, Collection &found)
{
    const QString name = pictureName(source.entry.hash);
    if (QFileInfo::exists(folders.result(name))) {
        ++found.alreadyDone;
        return;
    }
    if (const auto size = ImageFiles::size(folders.extracted(name))) {
        found.jobs.push_back({name, *size});
        return;
    }
    const auto image = Bitmap::decode(source.archive->load(source.entry));
    if (!image || image->width < fullScreen.width() || image->height < fullScreen.height())
        return;
    ImageFiles::writePNG(*image, folders.extracted(name));
    found.jobs.push_back({name, QSize(image->width, image->height)});
}

// From the third picture on, the pace of whole pictures; before that, the
// pace of the tiles of the picture being made, once the upscaler has
// reported one.
std::optional<int> secondsLeft(int handled, double picture, int jobs, Clock::time_point start)
{
    const double work = handled + picture;
    if (handled < 2 && picture <= 0.0)
        return std::nullopt;
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    return static_cast<int>(elapsed / work * std::max(0.0, jobs - work));
}

void removeQuietly(const QString &path)
{
    QFile::remove(path);
}

// What one picture takes on the disk at most: the upscaler's picture, four
// times larger, while it is made, and the result, twice as large.
qint64 scratchBytes(QSize size) { return qint64(size.width()) * size.height() * 16 * 4; }
qint64 resultBytes(QSize size) { return qint64(size.width()) * size.height() * 4 * 4; }

// Whether a picture that failed failed for want of space: then the error,
// with what the `remaining` pictures still need.
std::optional<PellError> outOfSpace(const Folders &folders, const Job &job, int remaining)
{
    const auto scratchFree = freeBytes(folders.scratch);
    const auto hdFree = freeBytes(folders.hd);
    if (!scratchFree || !hdFree)
        return std::nullopt;
    const qint64 free = std::min(*scratchFree, *hdFree);
    if (free >= scratchBytes(job.size) + resultBytes(job.size))
        return std::nullopt;
    return PellError::diskFull(scratchBytes(job.size) + qint64(remaining) * resultBytes(job.size) - free);
}

// Runs the upscaler on one picture; none when it made the picture, else why not.
std::optional<QString> upscale(const Job &job, const Folders &folders, const Bundle &bundle,
                               const std::function<void(double)> &onPicture, std::stop_token stop)
{
    const UpscalerCall call = UpscalerCall::run(
        bundle,
        upscalerBackgroundArguments(folders.extracted(job.name), folders.upscaled(job.name), bundle.upscalerModels(),
                                    bundle.upscalerDevice),
        stop, onPicture);
    if (call.status == 0 && QFileInfo::exists(folders.upscaled(job.name)))
        return std::nullopt;
    removeQuietly(folders.upscaled(job.name));
    return call.reason();
}

void storeResult(const Job &job, const Folders &folders)
{
    const QString upscaled = folders.upscaled(job.name);
    QImage result;
    try {
        result = reduceToTwice(upscaled, folders.extracted(job.name), job.size);
    } catch (const PellError &) {
        removeQuietly(upscaled);
        throw;
    }
    const QString temporary = folders.temporaryResult(job.name);
    ImageFiles::write(result, temporary);
    // rename() replaces an old result in one step, so there is never a moment without one.
    if (std::rename(QFile::encodeName(temporary).constData(),
                    QFile::encodeName(folders.result(job.name)).constData())
        != 0)
        throw PellError::fromErrno(errno, folders.result(job.name));
    removeQuietly(upscaled);
    removeQuietly(folders.extracted(job.name));
}

} // namespace

QImage reduceToTwice(const QString &upscaledFile, const QString &sourceFile, QSize source)
{
    // Opaque first: the game's pictures have no transparency, and RGB32's fourth byte is ignored.
    const QImage opaque = UpscaledPictures::readRepaired(upscaledFile, sourceFile).convertToFormat(QImage::Format_RGB32);
    QImage result = opaque.scaled(source * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (result.isNull() || result.size() != source * 2)
        throw PellError::imageWrite();
    result.setColorSpace(ImageFiles::colorSpace());
    return result;
}

Outcome run(const QString &dataFolder, const QString &workDir, const QString &hd, const Bundle &bundle,
            const Progress &progress, std::stop_token stop)
{
    const Folders folders{workDir + QStringLiteral("/original"), workDir + QStringLiteral("/scratch"), hd};
    for (const QString &folder : {folders.original, folders.scratch, folders.hd})
        FileTree::makePath(folder);
    bundle.requireUpscaler();
    progress({readingStage, 0, 0, std::nullopt});

    std::vector<OpenArchive> open;
    for (const QString &archiveName : archives) {
        if (const auto path = GameDisc::file(archiveName, dataFolder))
            open.push_back({std::make_unique<BLBArchive>(*path), engineOrder.indexOf(archiveName)});
    }
    Collection found;
    for (const Source &source : backgroundsShown(open)) {
        throwIfCancelled(stop);
        collect(source, folders, found);
    }
    const int jobCount = static_cast<int>(found.jobs.size());
    const int total = jobCount + found.alreadyDone;
    if (total == 0)
        throw PellError::notTheGame();

    Outcome outcome{total, 0, std::nullopt};
    int made = 0;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < jobCount; ++i) {
        throwIfCancelled(stop);
        double shown = 0.0;
        const auto report = [&](double picture) {
            progress({sculptingStage, found.alreadyDone + i, total, secondsLeft(i, picture, jobCount, start), picture});
            shown = picture;
        };
        report(0.0);
        // Only news: the upscaler's first line for a picture is a 0% one.
        const auto reportTile = [&](double picture) {
            if (picture > shown)
                report(picture);
        };
        const Job &job = found.jobs[i];
        // A failed picture stays in "original" and is tried again by the next run.
        std::optional<PellError> failure;
        if (const auto reason = upscale(job, folders, bundle, reportTile, stop)) {
            failure = outOfSpace(folders, job, jobCount - made).value_or(PellError::upscalerFailed(*reason));
        } else {
            try {
                storeResult(job, folders);
                ++made;
            } catch (const PellError &) {
                failure = outOfSpace(folders, job, jobCount - made);
                if (!failure)
                    throw;
            }
        }
        if (!failure)
            continue;
        ++outcome.missing;
        if (!outcome.cause)
            outcome.cause = failure;
        // Without room, the pictures still to come would fail the same way.
        if (failure->kind() == PellError::Kind::diskFull) {
            outcome.missing += jobCount - i - 1;
            break;
        }
    }
    FileTree::remove(folders.scratch);
    if (made == 0 && outcome.missing > 0)
        throw *outcome.cause;
    if (outcome.complete())
        progress({doneStage, total, total, std::nullopt});
    else
        progress({sculptingStage, total - outcome.missing, total, std::nullopt});
    return outcome;
}

} // namespace pellamy::Enhancer

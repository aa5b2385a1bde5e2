#include "enhance/VideoEnhancer.h"

#include "engine/Bundle.h"
#include "engine/UpscalerArguments.h"
#include "tasks/Cancellation.h"
#include "base/FolderEntries.h"
#include "enhance/UpscaledPictures.h"
#include "enhance/UpscalerRun.h"
#include "tasks/FileTree.h"
#include "enhance/HdResults.h"
#include "base/PellError.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace pellamy::VideoEnhancer {

namespace {

using namespace std::chrono_literals;

constexpr auto enginePoll = 500ms;

void writeJPEG(const QImage &picture, const QString &to, double quality)
{
    QSaveFile file(to);
    if (picture.isNull() || !file.open(QIODevice::WriteOnly))
        throw PellError::imageWrite();
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(int(std::lround(std::clamp(quality, 0.0, 1.0) * 100.0)));
    if (!writer.write(picture) || !file.commit())
        throw PellError::imageWrite();
}

// Wall-clock moments, in milliseconds since the epoch: progress of the dump
// is seen in the modification dates of what the engine writes.
qint64 now() { return QDateTime::currentMSecsSinceEpoch(); }

struct Folders {
    QString dump;
    QString upscaled;
    QString out;

    Folders(const QString &workDir, const QString &outDir)
        : dump(workDir + QStringLiteral("/video-frames"))
        , upscaled(workDir + QStringLiteral("/video-upscaled"))
        , out(outDir)
    {
    }

    QString total() const { return dump + QStringLiteral("/total.txt"); }
};

// What a run has seen and done so far.
struct Tally {
    qint64 done = 0;      // finished videos, earlier runs' included
    qint64 processed = 0; // finished by this run
    qint64 total = 0;     // the engine's announced number; 0 while unknown
    bool announced = false;
    qint64 start = 0;
    qint64 lastChange = 0;
    Outcome outcome;      // the videos that could not be made

    void failed(const QString &reason)
    {
        if (!outcome.cause)
            outcome.cause = PellError::upscalerFailed(reason);
        ++outcome.missing;
    }

    Update update(std::optional<qint64> estimate) const { return {done, std::max(total, done), estimate}; }
};

std::optional<qint64> readTotal(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parseTotal(QString::fromUtf8(file.readAll()));
}

// The videos whose frames are complete, in name order.
QStringList readyVideos(const QString &dump)
{
    QStringList ready = FolderEntries::names(dump);
    ready.removeIf([&](const QString &name) { return !QFileInfo::exists(dump + u'/' + name + QStringLiteral("/done")); });
    ready.sort();
    return ready;
}

qint64 newestChange(const QString &dump)
{
    qint64 newest = 0;
    for (const QString &name : FolderEntries::names(dump)) {
        const QDateTime modified = QFileInfo(dump + u'/' + name).lastModified();
        if (modified.isValid())
            newest = std::max(newest, modified.toMSecsSinceEpoch());
    }
    return newest;
}

void handleVideo(const QString &video, const Folders &folders, Tally &tally, const Bundle &bundle,
                 const Progress &progress, std::stop_token stop)
{
    throwIfCancelled(stop);
    const QString source = folders.dump + u'/' + video;
    const QString result = folders.out + u'/' + video;
    const QString upscaled = folders.upscaled + u'/' + video;
    const QString staging = result + QStringLiteral(".tmp");

    if (QFileInfo::exists(result)) {
        // Finished by an earlier run and counted at the start.
        FileTree::remove(source);
        return;
    }
    QFile::remove(source + QStringLiteral("/done"));
    if (FolderEntries::count(source) == 0) {
        FileTree::remove(source);
        return;
    }

    FileTree::remove(upscaled);
    FileTree::makePath(upscaled);
    // Skipped in this run unless every frame is made; the next dump brings
    // its frames again.
    const auto skip = [&](const QString &reason) {
        tally.failed(reason);
        tally.lastChange = now();
        FileTree::remove(upscaled);
        FileTree::remove(staging);
        FileTree::remove(source);
    };
    const UpscalerCall call =
        UpscalerCall::run(bundle, upscalerFolderArguments(source, upscaled, bundle.upscalerModels(), bundle.upscalerDevice), stop);
    if (call.status != 0)
        return skip(call.reason());

    FileTree::remove(staging);
    FileTree::makePath(staging);
    QStringList frames = FolderEntries::names(source);
    frames.removeIf([](const QString &frame) { return !frame.endsWith(QLatin1String(".png")); });
    qsizetype made = 0;
    for (const QString &frame : frames) {
        try {
            writeJPEG(UpscaledPictures::readRepaired(upscaled + u'/' + frame, source + u'/' + frame),
                      staging + u'/' + frame.chopped(4) + QStringLiteral(".jpg"), jpegQuality);
            ++made;
        } catch (const PellError &) {
            // Not there, or not readable: the upscaler exits 0 all the same.
        }
    }
    if (made < frames.size()) {
        return skip(call.complaint.isEmpty()
                        ? QStringLiteral("%1 of %2 frames of a video came back").arg(made).arg(frames.size())
                        : call.complaint);
    }
    tally.lastChange = now();
    FileTree::remove(upscaled);
    FileTree::replaceFolder(staging, result);

    ++tally.done;
    ++tally.processed;
    progress(tally.update(secondsLeft(double(now() - tally.start) / 1000.0, tally.processed, tally.done, tally.total)));
    FileTree::remove(source);
}

} // namespace

std::optional<qint64> parseTotal(const QString &text)
{
    const QString number = text.trimmed();
    const QStringView digits = number.startsWith(u'+') || number.startsWith(u'-') ? QStringView(number).mid(1)
                                                                                  : QStringView(number);
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    // QString::toLongLong reads a leading sign itself.
    const qint64 value = number.toLongLong(&ok, 10);
    return ok ? std::optional(value) : std::nullopt;
}

std::optional<qint64> secondsLeft(double elapsedSeconds, qint64 processed, qint64 done, qint64 total)
{
    // The first videos give no trustworthy pace yet.
    if (processed < 3 || done >= total)
        return std::nullopt;
    return qint64(std::trunc(elapsedSeconds / double(processed) * double(total - done)));
}

void writeJPEG(const QString &from, const QString &to, double quality)
{
    writeJPEG(UpscaledPictures::read(from), to, quality);
}

Outcome run(const HeadlessEngine &engine, const QString &workDir, const QString &outDir, const Bundle &bundle,
         const Progress &progress, std::stop_token stop, std::chrono::milliseconds stallLimit)
{
    bundle.requireUpscaler();
    const Folders folders(workDir, outDir);
    FileTree::remove(folders.dump);
    FileTree::remove(folders.upscaled);
    for (const QString &folder : {folders.dump, folders.upscaled, folders.out})
        FileTree::makePath(folder);

    // Ends the engine whenever the run ends.
    const std::unique_ptr<ChildProcess> dumping = engine.start(dumpKey, folders.dump);

    Tally tally;
    tally.done = HdResults::finishedVideoCount(folders.out);
    tally.start = tally.lastChange = now();
    for (;;) {
        throwIfCancelled(stop);
        if (tally.total == 0) {
            const std::optional<qint64> total = readTotal(folders.total());
            tally.total = total.value_or(0);
            tally.announced = tally.announced || total.has_value();
        }
        // Asked before the listing: a video completed just before the engine
        // ended is then still seen.
        const bool engineRuns = dumping->isRunning();
        const QStringList ready = readyVideos(folders.dump);
        if (!ready.isEmpty()) {
            for (const QString &video : ready)
                handleVideo(video, folders, tally, bundle, progress, stop);
            throwIfCancelled(stop);
            continue;
        }
        if (!engineRuns) {
            FileTree::remove(folders.dump);
            FileTree::remove(folders.upscaled);
            // An engine that ended without announcing a dump or bringing a
            // single video did not dump at all (one without the dump mode
            // refuses it): that is no finished run.
            if (!tally.announced && tally.processed == 0 && tally.outcome.missing == 0)
                throw PellError::badData();
            // Videos came and none could be made: nothing to call finished.
            if (tally.processed == 0 && tally.outcome.missing > 0)
                throw *tally.outcome.cause;
            progress(tally.update(std::nullopt));
            return tally.outcome;
        }
        tally.lastChange = std::max(tally.lastChange, newestChange(folders.dump));
        if (now() - tally.lastChange > stallLimit.count()) {
            dumping->terminate();
            throw PellError::badData();
        }
        pause(enginePoll, stop);
    }
}

} // namespace pellamy::VideoEnhancer

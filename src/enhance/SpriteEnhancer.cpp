#include "enhance/SpriteEnhancer.h"

#include "engine/Bundle.h"
#include "engine/UpscalerArguments.h"
#include "tasks/Cancellation.h"
#include "base/FolderEntries.h"
#include "enhance/UpscaledPictures.h"
#include "enhance/UpscalerRun.h"
#include "tasks/FileTree.h"
#include "base/PellError.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>

namespace pellamy::SpriteEnhancer {

namespace {

Q_LOGGING_CATEGORY(log, "pellamy.sprites")

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto poll = 500ms;
constexpr int assemblyReportEvery = 50;

struct Folders {
    QString dump;
    QString colourUpscaled;
    QString maskUpscaled;
    QString staging;

    explicit Folders(const QString &workDir)
        : dump(workDir + QStringLiteral("/sprites"))
        , colourUpscaled(workDir + QStringLiteral("/sprites-upscaled"))
        , maskUpscaled(workDir + QStringLiteral("/sprites-mask-upscaled"))
        , staging(workDir + QStringLiteral("/hd-sprites-new"))
    {
    }

    QString colour() const { return dump + QStringLiteral("/rgb"); }
    QString mask() const { return dump + QStringLiteral("/mask"); }
    QString palettes() const { return dump + QStringLiteral("/pal"); }
    QString doneMarker() const { return dump + QStringLiteral("/done"); }
    QString paletteCounts() const { return dump + u'/' + paletteCountsName; }
};

// Watches the dump until the engine ends; a dump whose frame count stays the
// same for longer than `stallLimit` counts as hung.
void watchDump(ChildProcess &engine, const Folders &folders, const Progress &progress, std::stop_token stop,
               std::chrono::milliseconds stallLimit)
{
    qsizetype lastCount = -1;
    Clock::time_point lastChange = Clock::now();
    waitForExit(engine, poll, stop, [&] {
        const qsizetype count = FolderEntries::count(folders.colour());
        if (count != lastCount) {
            lastCount = count;
            lastChange = Clock::now();
        }
        if (Clock::now() - lastChange > stallLimit)
            throw PellError::badData(); // waitForExit ends the engine on the way out
        progress({readingStage, count, 0});
    });
    if (!QFileInfo::exists(folders.doneMarker()))
        throw PellError::badData();
}

// One folder-mode pass of the upscaler; returns its exit status.
int upscaleFolder(const QString &input, const QString &output, const QString &stage, qint64 total,
                  const Bundle &bundle, const Progress &progress, std::stop_token stop)
{
    return UpscalerCall::run(bundle, upscalerFolderArguments(input, output, bundle.upscalerModels(), bundle.upscalerDevice), stop, {}, poll,
                            [&] { progress({stage, FolderEntries::count(output), total}); })
        .status;
}

qsizetype pictureCount(const QString &folder)
{
    QStringList names = FolderEntries::names(folder);
    return std::count_if(names.begin(), names.end(), [](const QString &name) { return name.endsWith(QLatin1String(".png")); });
}

// "<group>_<frame>.png" split into its two parts, empty pieces dropped; none
// for any other name. "." and ".." are no group or frame: they would lead
// out of the result's folders.
std::optional<std::pair<QString, QString>> groupAndFrame(const QString &name)
{
    const QStringList pieces = name.chopped(4).split(u'_', Qt::SkipEmptyParts);
    if (pieces.size() != 2)
        return std::nullopt;
    for (const QString &piece : pieces) {
        if (piece == QLatin1String(".") || piece == QLatin1String(".."))
            return std::nullopt;
    }
    return std::pair(pieces[0], pieces[1]);
}

void assemble(const QStringList &names, const Folders &folders, const Progress &progress, std::stop_token stop)
{
    const qint64 total = names.size();
    for (qsizetype i = 0; i < names.size(); ++i) {
        throwIfCancelled(stop);
        const QString &name = names[i];
        const auto parts = groupAndFrame(name);
        if (!parts)
            continue;
        const auto &[group, frame] = *parts;
        const QString folder = folders.staging + u'/' + group;
        if (!QFileInfo::exists(folder)) {
            FileTree::makePath(folder);
            // A group without a palette still gets its frames.
            QFile::copy(folders.palettes() + u'/' + group + QStringLiteral(".bin"),
                        folder + QStringLiteral("/palette.bin"));
        }
        const QString dumpedMask = folders.mask() + u'/' + name;
        const QString upscaledMask = folders.maskUpscaled + u'/' + name;
        try {
            const QImage colour = UpscaledPictures::readRepaired(folders.colourUpscaled + u'/' + name,
                                                                 folders.colour() + u'/' + name);
            const QImage mask = QFileInfo::exists(upscaledMask)
                ? UpscaledPictures::readRepaired(upscaledMask, dumpedMask)
                : UpscaledPictures::read(dumpedMask);
            combine(colour, mask, folder + u'/' + frame + QStringLiteral(".png"));
        } catch (const PellError &) {
            // That frame is left out; the game draws its own instead.
        }
        if (i % assemblyReportEvery == 0)
            progress({assemblyStage, i, total});
    }
}

// The dump's palette counts go with the result, so that the player can learn
// that characters the game has not shown yet are still to come.
void keepPaletteCounts(const Folders &folders)
{
    // A failed copy only loses the count.
    QFile::copy(folders.paletteCounts(), folders.staging + u'/' + paletteCountsName);
    if (const auto leftOut = groupsLeftOut(folders.staging); leftOut && *leftOut > 0)
        qCInfo(log).noquote() << QStringLiteral(
            "%1 sprite groups left out: no palette known for them until the game has shown them").arg(*leftOut);
}

} // namespace

std::optional<qint64> groupsLeftOut(const QString &outDir)
{
    QFile counts(outDir + u'/' + paletteCountsName);
    if (!counts.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString key = QStringLiteral("left-out ");
    for (const QString &line : QString::fromUtf8(counts.read(4096)).split(u'\n')) {
        if (!line.startsWith(key))
            continue;
        bool number = false;
        const qint64 value = line.mid(key.size()).trimmed().toLongLong(&number);
        return number && value >= 0 ? std::optional(value) : std::nullopt;
    }
    return std::nullopt;
}

void run(const HeadlessEngine &engine, const QString &workDir, const QString &outDir, const Bundle &bundle,
         const Progress &progress, std::stop_token stop, std::chrono::milliseconds stallLimit)
{
    bundle.requireUpscaler();
    const Folders folders(workDir);
    for (const QString &folder : {folders.dump, folders.colourUpscaled, folders.maskUpscaled, folders.staging})
        FileTree::remove(folder);
    // The engine makes "rgb", "mask" and "pal" itself.
    for (const QString &folder : {folders.maskUpscaled, folders.dump, folders.colourUpscaled, folders.staging})
        FileTree::makePath(folder);
    progress({readingStage, 0, 0});

    {
        const std::unique_ptr<ChildProcess> dumping = engine.start(dumpKey, folders.dump);
        watchDump(*dumping, folders, progress, stop, stallLimit);
    }

    QStringList names = FolderEntries::names(folders.colour());
    names.removeIf([](const QString &name) { return !name.endsWith(QLatin1String(".png")); });
    const qint64 total = names.size();
    // A dump without a single frame would put an empty result in the place
    // of a good one.
    if (total == 0)
        throw PellError::badData();

    // The upscaler may exit 0 without having written anything.
    if (upscaleFolder(folders.colour(), folders.colourUpscaled, colourStage, total, bundle, progress, stop) != 0
        || pictureCount(folders.colourUpscaled) == 0)
        throw PellError::badData();
    // Masks the pass could not make are taken from the dump as they are.
    upscaleFolder(folders.mask(), folders.maskUpscaled, maskStage, total, bundle, progress, stop);

    assemble(names, folders, progress, stop);
    keepPaletteCounts(folders);

    FileTree::replaceFolder(folders.staging, outDir);
    for (const QString &folder : {folders.dump, folders.colourUpscaled, folders.maskUpscaled})
        FileTree::remove(folder);
    progress({doneStage, total, total});
}

} // namespace pellamy::SpriteEnhancer

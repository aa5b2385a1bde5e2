#include "Commands.h"

#include "engine/Bundle.h"
#include "engine/GpuDevices.h"
#include "model/AppModel.h"
#include "tasks/StopSignals.h"
#include "base/SystemPath.h"

#include <QEventLoop>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <optional>

#include <unistd.h>

namespace pellamy::cli {

namespace {

// Ctrl-C, a kill or a closed terminal asks the run to stop cleanly.
bool interrupted(const StopSignals &stopSignals) { return stopSignals.last() != 0; }

QString timeLeftText(const std::optional<qint64> &seconds)
{
    if (!seconds)
        return {};
    if (*seconds < 60)
        return QStringLiteral("%1 s left").arg(*seconds);
    return QStringLiteral("about %1 min left").arg((*seconds + 59) / 60);
}

// One line, redrawn in place on a terminal; elsewhere a line per change.
class ProgressLine {
public:
    explicit ProgressLine(bool terminal) : m_terminal(terminal) {}

    void show(const AppModel &model)
    {
        show(model.stage(), model.done(), model.total(), model.secondsLeft(), model.pictureProgress());
    }

    // `picture`: how much of the picture being made is done, which moves the bar between whole pictures.
    void show(const QString &stage, qint64 done, qint64 total, const std::optional<qint64> &secondsLeft,
              double picture = 0.0)
    {
        constexpr int width = 30;
        // The nudge keeps a whole share such as 3 of 5 from landing just below its mark.
        const double filledWidth = total > 0 ? (double(done) + std::clamp(picture, 0.0, 1.0)) * width / double(total) : 0.0;
        const int filled = std::clamp(int(filledWidth + 1e-9), 0, width);
        const QString bar = QString(filled, u'#') + QString(width - filled, u'-');
        // Without a total yet (the engine still dumping) only the count is
        // known; and a count that runs ahead of its total, for the moment
        // between the two updates, is never shown as "1/0".
        const QString count = total > 0 ? QStringLiteral("%1/%2").arg(done).arg(std::max(done, total))
                                        : QString::number(done);
        const QString line = QStringLiteral("[%1] %2  %3  %4").arg(bar, count, stage, timeLeftText(secondsLeft)).trimmed();
        if (line == m_last)
            return;
        if (m_terminal)
            std::fprintf(stdout, "\r%-*s", int(m_last.size()), qUtf8Printable(line));
        else
            std::fprintf(stdout, "%s\n", qUtf8Printable(line));
        std::fflush(stdout);
        m_last = line;
    }

    void end()
    {
        if (m_terminal && !m_last.isEmpty())
            std::fputs("\n", stdout);
    }

private:
    bool m_terminal;
    QString m_last;
};

// Runs the event loop until `done` holds, checking whenever the model's
// work changes and when a stop signal arrives; the first check after one
// calls `onInterrupt`. Nothing wakes the tool while it waits.
void runUntil(AppModel &model, const StopSignals &stopSignals, const std::function<bool()> &done,
              const std::function<void()> &onInterrupt)
{
    QEventLoop loop;
    bool told = false;
    const auto check = [&] {
        if (interrupted(stopSignals) && !told) {
            told = true;
            onInterrupt();
        }
        if (done())
            loop.quit();
    };
    QObject::connect(&model, &AppModel::busyChanged, &loop, check);
    QObject::connect(&model, &AppModel::isEnhancingChanged, &loop, check);
    QObject::connect(&model, &AppModel::isEnhancingSpritesChanged, &loop, check);
    QObject::connect(&model, &AppModel::isEnhancingVideosChanged, &loop, check);
    QObject::connect(&stopSignals, &StopSignals::received, &loop, check);
    QTimer::singleShot(0, &loop, check);
    loop.exec();
}

// The exit status of a run that failed (its message shown) or was stopped
// by Ctrl-C (`stopped` shown); none when the run went through.
std::optional<int> endedEarly(const AppModel &model, const StopSignals &stopSignals, const char *stopped)
{
    if (!model.errorMessage().isEmpty())
        return fail(model.errorMessage());
    if (interrupted(stopSignals)) {
        std::fputs(stopped, stdout);
        return 130;
    }
    return std::nullopt;
}

enum class Pipeline { backgrounds, sprites, videos };

// The HD characters or HD videos, once the game is there and no background
// run is under way. Their switch is turned on, as the player would do it, so
// that the game uses what is made.
int enhanceSpritesOrVideos(AppModel &model, const StopSignals &stopSignals, Pipeline pipeline)
{
    ProgressLine progress(::isatty(STDOUT_FILENO));
    const QObject listening; // the connections below end with this function
    const bool sprites = pipeline == Pipeline::sprites;
    const auto showProgress = [&] {
        if (sprites)
            progress.show(model.spriteStage(), model.spriteDone(), model.spriteTotal(), std::nullopt);
        else
            progress.show(QStringLiteral("HD videos"), model.videoDone(), model.videoTotal(), model.videoSecondsLeft());
    };
    if (sprites) {
        for (auto signal : {&AppModel::spriteStageChanged, &AppModel::spriteDoneChanged, &AppModel::spriteTotalChanged})
            QObject::connect(&model, signal, &listening, showProgress);
        model.setHdSprites(true);
        if (!model.isEnhancingSprites() && model.errorMessage().isEmpty()) {
            std::puts("The HD characters are already made.");
            return 0;
        }
    } else {
        for (auto signal : {&AppModel::videoDoneChanged, &AppModel::videoTotalChanged, &AppModel::videoSecondsLeftChanged})
            QObject::connect(&model, signal, &listening, showProgress);
        model.setHdVideos(true);
        // Finished videos are skipped, so asking again goes over what is missing.
        model.startVideoEnhance();
    }
    runUntil(model, stopSignals, [&] { return !model.isEnhancingSprites() && !model.isEnhancingVideos(); },
             [&] { model.shutdown(); });
    progress.end();

    if (const auto ended = endedEarly(model, stopSignals, sprites ? "Stopped. Run the command again to make the HD characters anew.\n"
                                                     : "Stopped. Run the command again to go on where it stopped.\n"))
        return *ended;
    if (sprites)
        std::printf("HD characters in %s\n", qUtf8Printable(model.supportDir() + QStringLiteral("/hd-sprites")));
    else
        std::printf("%d HD videos in %s\n", model.hdVideoCount(),
                    qUtf8Printable(model.supportDir() + QStringLiteral("/hd-video")));
    return 0;
}

} // namespace

int enhance(const QStringList &arguments)
{
    QStringList args = arguments;
    Pipeline pipeline = Pipeline::backgrounds;
    if (!args.isEmpty() && args.first() == QLatin1String("--sprites"))
        pipeline = Pipeline::sprites;
    else if (!args.isEmpty() && args.first() == QLatin1String("--videos"))
        pipeline = Pipeline::videos;
    if (pipeline != Pipeline::backgrounds)
        args.removeFirst();
    if (args.size() > 1)
        return usageError(QStringLiteral("usage: pellamy-cli enhance [--sprites | --videos] [PATH]"), "enhance");
    const StopSignals stopSignals;

    AppModel model(Bundle::besideApplication());
    model.setGpuDevices(GpuDevices::enumerate());
    // The model restores an installed game from its first event-loop turn;
    // an import of PATH is queued behind that, as the window would do it.
    QTimer::singleShot(0, &model, [&] {
        if (!args.isEmpty())
            model.open(SystemPath::toUrl(SystemPath::absolute(args.first())), false);
    });
    bool started = false;
    QTimer::singleShot(0, &model, [&] { started = true; });
    // A Ctrl-C during the import leaves at once; the model stops the import as it goes.
    runUntil(model, stopSignals, [&] { return interrupted(stopSignals) || (started && !model.busy()); }, [] {});
    if (interrupted(stopSignals))
        return 130;
    if (!model.errorMessage().isEmpty())
        return fail(model.errorMessage());
    if (!model.disc())
        return fail(QStringLiteral("no game is installed: give the disc, folder or ISO to import"));

    // An import hands over to the enhancement by itself unless the HD
    // backgrounds are complete or switched off; asked for here, it runs all
    // the same. The other pipelines wait for a background run the import started.
    if (!model.isEnhancing() && pipeline == Pipeline::backgrounds)
        model.startEnhance(false, false);

    if (model.isEnhancing()) {
        ProgressLine progress(::isatty(STDOUT_FILENO));
        const QObject listening; // the connections below end with this block
        for (auto signal : {&AppModel::stageChanged, &AppModel::doneChanged, &AppModel::totalChanged,
                            &AppModel::secondsLeftChanged, &AppModel::pictureProgressChanged})
            QObject::connect(&model, signal, &listening, [&] { progress.show(model); });
        progress.show(model);
        runUntil(model, stopSignals, [&] { return !model.isEnhancing(); }, [&] { model.shutdown(); });
        progress.end();
    }

    if (const auto ended = endedEarly(model, stopSignals, "Stopped. Run the command again to go on where it stopped.\n"))
        return *ended;
    if (pipeline != Pipeline::backgrounds)
        return enhanceSpritesOrVideos(model, stopSignals, pipeline);
    std::printf("%d HD backgrounds in %s\n", model.hdImageCount(), qUtf8Printable(model.supportDir() + "/hd"));
    return 0;
}

} // namespace pellamy::cli

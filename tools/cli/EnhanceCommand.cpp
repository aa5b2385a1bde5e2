#include "Commands.h"

#include "engine/Bundle.h"
#include "engine/GpuDevices.h"
#include "model/AppModel.h"
#include "model/SystemPath.h"

#include <QEventLoop>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>

#include <unistd.h>

namespace pellamy::cli {

namespace {

volatile std::sig_atomic_t interrupted = 0;

// The first Ctrl-C asks the run to stop cleanly; a second one ends the tool at once.
void onInterrupt(int signal)
{
    interrupted = 1;
    std::signal(signal, SIG_DFL);
}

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

    void show(const AppModel &model) { show(model.stage(), model.done(), model.total(), model.secondsLeft()); }

    void show(const QString &stage, qint64 done, qint64 total, const std::optional<qint64> &secondsLeft)
    {
        constexpr int width = 30;
        const int filled = total > 0 ? int(std::clamp<qint64>(done, 0, total) * width / total) : 0;
        const QString bar = QString(filled, u'#') + QString(width - filled, u'-');
        const QString line = QStringLiteral("[%1] %2/%3  %4  %5")
                                 .arg(bar)
                                 .arg(done)
                                 .arg(total)
                                 .arg(stage, timeLeftText(secondsLeft))
                                 .trimmed();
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

// Runs the event loop until `done` holds, checking whenever the model changes
// and, for Ctrl-C, every 50 ms. The first check after a Ctrl-C calls `onInterrupt`.
void runUntil(AppModel &model, const std::function<bool()> &done, const std::function<void()> &onInterrupt)
{
    QEventLoop loop;
    bool told = false;
    const auto check = [&] {
        if (interrupted && !told) {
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
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, check);
    poll.start(50);
    QTimer::singleShot(0, &loop, check);
    loop.exec();
}

// The exit status of a run that failed (its message shown) or was stopped
// by Ctrl-C (`stopped` shown); none when the run went through.
std::optional<int> endedEarly(const AppModel &model, const char *stopped)
{
    if (!model.errorMessage().isEmpty())
        return fail(model.errorMessage());
    if (interrupted) {
        std::fputs(stopped, stdout);
        return 130;
    }
    return std::nullopt;
}

enum class Pipeline { backgrounds, sprites, videos };

// The HD characters or HD videos, once the game is there and no background
// run is under way. Their switch is turned on, as the player would do it, so
// that the game uses what is made.
int enhanceSpritesOrVideos(AppModel &model, Pipeline pipeline)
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
    runUntil(model, [&] { return !model.isEnhancingSprites() && !model.isEnhancingVideos(); },
             [&] { model.shutdown(); });
    progress.end();

    if (const auto ended = endedEarly(model, sprites ? "Stopped. Run the command again to make the HD characters anew.\n"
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
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);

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
    runUntil(model, [&] { return interrupted || (started && !model.busy()); }, [] {});
    if (interrupted)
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
                            &AppModel::secondsLeftChanged})
            QObject::connect(&model, signal, &listening, [&] { progress.show(model); });
        progress.show(model);
        runUntil(model, [&] { return !model.isEnhancing(); }, [&] { model.shutdown(); });
        progress.end();
    }

    if (const auto ended = endedEarly(model, "Stopped. Run the command again to go on where it stopped.\n"))
        return *ended;
    if (pipeline != Pipeline::backgrounds)
        return enhanceSpritesOrVideos(model, pipeline);
    std::printf("%d HD backgrounds in %s\n", model.hdImageCount(), qUtf8Printable(model.supportDir() + "/hd"));
    return 0;
}

} // namespace pellamy::cli

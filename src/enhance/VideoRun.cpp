/*
 * Runs the HD video pipeline through PipelineRun::launch, guarded by a "videos.lock" file in the
 * work directory, and turns the enhancer's outcome into a RunEnd. The work callable runs
 * VideoEnhancer::run and passes each progress update through `report` to setProgress, which stores
 * the three counters and signals each one. The finishing callable reads the outcome the work
 * callable left in a shared slot.
 */
#include "enhance/VideoRun.h"

#include "base/Properties.h"
#include "enhance/VideoEnhancer.h"

#include <memory>

namespace pellamy {

namespace {

// Put before the cause of a run that made some of the videos only.
QString missingVideosText(qint64 missing)
{
    if (missing == 1)
        return QStringLiteral("1 HD video wasn’t made this time; switch HD videos off and on to try it again. ");
    return QStringLiteral("%1 HD videos weren’t made this time; switch HD videos off and on to try them again. ")
        .arg(missing);
}

} // namespace

VideoRun::VideoRun(QObject *parent)
    : PipelineRun(parent)
{
}

void VideoRun::start(const HeadlessEngine &engine, const QString &supportDir, const Bundle &bundle)
{
    const QString workDir = supportDir + QStringLiteral("/work");
    // Shared by both callables so the finishing one sees what the work one stored; if nothing was
    // stored, the slot stays empty and the run ends as complete.
    auto made = std::make_shared<std::optional<VideoEnhancer::Outcome>>();
    launch(
        workDir + QStringLiteral("/videos.lock"), {},
        [this, engine, workDir, outDir = supportDir + QStringLiteral("/hd-video"), bundle, made](std::stop_token stop,
                                                                                              const Report &report) {
            *made = VideoEnhancer::run(
                engine, workDir, outDir, bundle,
                [this, &report](const VideoEnhancer::Update &update) {
                    // The update is captured by value because the reference only lives for this
                    // callback, while the posted call runs later.
                    report([this, update] { setProgress(update.done, update.total, update.secondsLeft); });
                },
                stop);
        },
        [made]() -> RunEnd {
            const std::optional<VideoEnhancer::Outcome> &outcome = *made;
            if (!outcome || outcome->complete())
                return {RunEnd::Kind::complete, {}};
            // For example, 3 missing videos gives "3 HD videos weren’t made this time; …" followed
            // by the cause's message, or badData's message when no cause was given.
            return {RunEnd::Kind::incomplete,
                    missingVideosText(outcome->missing) + outcome->cause.value_or(PellError::badData()).message()};
        });
}

void VideoRun::setProgress(qint64 done, qint64 total, std::optional<qint64> secondsLeft)
{
    setAndNotify(this, m_done, done, &VideoRun::doneChanged);
    setAndNotify(this, m_total, total, &VideoRun::totalChanged);
    setAndNotify(this, m_secondsLeft, secondsLeft, &VideoRun::secondsLeftChanged);
}

} // namespace pellamy

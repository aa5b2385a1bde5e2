/*
 * Drives SpriteEnhancer::run through a PipelineRun and mirrors its reports into three notifying
 * properties: stage, done and total. start hands launch a lock file in the work folder, a callback
 * that shows the other-Pellamy stage, the worker body and its end. setWaiting and stop move the
 * run into and out of the owner's queue.
 */
#include "enhance/SpriteRun.h"

#include "base/Properties.h"
#include "enhance/SpriteEnhancer.h"

namespace pellamy {

namespace {

const QString otherPellamyStage = QStringLiteral("Waiting for the other Pellamy to finish…");

} // namespace

SpriteRun::SpriteRun(QObject *parent)
    : PipelineRun(parent)
{
}

void SpriteRun::start(const HeadlessEngine &engine, const QString &supportDir, const Bundle &bundle)
{
    // Keeps the current stage and clears both counts before the worker starts.
    setProgress(m_stage, 0, 0);
    const QString workDir = supportDir + QStringLiteral("/work");
    launch(
        workDir + QStringLiteral("/sprites.lock"), [this] { setProgress(otherPellamyStage, 0, 0); },
        [this, engine, workDir, outDir = supportDir + QStringLiteral("/hd-sprites"), bundle](std::stop_token stop,
                                                                                          const Report &report) {
            SpriteEnhancer::run(
                engine, workDir, outDir, bundle,
                [this, &report](const SpriteEnhancer::Update &update) {
                    // Copies the update into the closure, so it does not rely on the enhancer's
                    // reference still being alive when report runs it.
                    report([this, update] { setProgress(update.stage, update.done, update.total); });
                },
                stop);
        },
        [] { return RunEnd{RunEnd::Kind::complete, {}}; }, QStringLiteral("HD characters: "));
}

void SpriteRun::setWaiting(bool on)
{
    setAndNotify(this, m_waiting, on, &SpriteRun::isWaitingChanged);
    // The counts stay as they were; only the stage line changes.
    if (on)
        setProgress(waitingStage, m_done, m_total);
}

void SpriteRun::stop()
{
    PipelineRun::stop();
    setWaiting(false);
}

void SpriteRun::setProgress(const QString &stage, qint64 done, qint64 total)
{
    setAndNotify(this, m_stage, stage, &SpriteRun::stageChanged);
    setAndNotify(this, m_done, done, &SpriteRun::doneChanged);
    setAndNotify(this, m_total, total, &SpriteRun::totalChanged);
}

} // namespace pellamy

// The model's side of the background pipeline: starting a run, showing its
// progress, and what its end means for the screens and the "hdComplete" flag.
#include "model/AppModel.h"

#include "enhance/Enhancer.h"
#include "tasks/MainThread.h"
#include "model/FileTree.h"
#include "model/Settings.h"

namespace pellamy {

void AppModel::startEnhance(bool showScreen, bool redo)
{
    if (!m_disc)
        return;
    if (showScreen)
        setScreen(Screen::enhancing);
    // The old run is not waited for; its remaining reports are dropped and
    // its end no longer changes the model.
    m_enhanceTask.cancel();
    const QString hd = m_supportDir + QStringLiteral("/hd");
    if (redo) {
        FileTree::remove(hd);
        m_defaults.setValue(QLatin1String(Settings::hdComplete), false);
    }
    setIsEnhancing(true);
    setEnhanceProgress(Enhancer::readingStage, 0, 0, std::nullopt);

    const QPointer<QObject> context(this);
    m_enhanceTask.start(
        this, TaskPriority::low,
        [this, context, dataFolder = m_disc->dataFolder, workDir = m_supportDir + QStringLiteral("/work"), hd,
         bundle = m_bundle](std::stop_token stop) {
            Enhancer::run(
                dataFolder, workDir, hd, bundle,
                [this, context, stop](const Enhancer::Update &update) {
                    // Runs only while the model exists and the run is current.
                    applyOnMainThread(context, stop, [this, update] {
                        setEnhanceProgress(update.stage, update.done, update.total, update.secondsLeft);
                    });
                },
                stop);
        },
        [this](const TaskOutcome &outcome) { finishEnhance(outcome); });
}

void AppModel::skipEnhance()
{
    m_enhanceTask.cancel();
    setIsEnhancing(false);
    setScreen(Screen::ready);
}

void AppModel::finishEnhance(const TaskOutcome &outcome)
{
    // A superseded run leaves the fields to the run that replaced it, which
    // keeps `isEnhancing` true while any run is under way.
    if (!outcome.current)
        return;
    const bool finishedUncancelled = outcome.kind == TaskOutcome::Kind::finished && !outcome.stopRequested;
    if (finishedUncancelled) {
        m_defaults.setValue(QLatin1String(Settings::hdComplete), true);
        setErrorMessage({}); // whatever failed before, this run has mended it
        if (m_screen == Screen::enhancing)
            setScreen(Screen::ready);
    } else if (outcome.kind == TaskOutcome::Kind::failed && !outcome.stopRequested) {
        setErrorMessage(outcome.errorMessage);
        if (m_screen == Screen::enhancing)
            setScreen(Screen::ready);
    }
    setIsEnhancing(false);
    if (finishedUncancelled && m_spritesWaiting)
        startSpriteEnhanceWhenFree();
}

void AppModel::setEnhanceProgress(const QString &stage, qint64 done, qint64 total,
                                  std::optional<qint64> secondsLeft)
{
    setField(m_stage, stage, &AppModel::stageChanged);
    setField(m_done, done, &AppModel::doneChanged);
    setField(m_total, total, &AppModel::totalChanged);
    setField(m_secondsLeft, secondsLeft, &AppModel::secondsLeftChanged);
}

void AppModel::setIsEnhancing(bool on) { setField(m_isEnhancing, on, &AppModel::isEnhancingChanged); }

} // namespace pellamy

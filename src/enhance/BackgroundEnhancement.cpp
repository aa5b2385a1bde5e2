// The model's side of the background pipeline: starting a run, showing its
// progress, and what its end means for the screens and the "hdComplete" flag.
#include "model/AppModel.h"

#include "enhance/Enhancer.h"
#include "tasks/MainThread.h"
#include "tasks/ProcessLock.h"
#include "model/FileTree.h"
#include "model/Settings.h"

#include <QDir>
#include <QFileInfo>

namespace pellamy {

namespace {

const QString otherPellamyStage = QStringLiteral("Waiting for the other Pellamy to finish…");

// Put before the cause of a run that made some of the backgrounds only.
QString missingBackgroundsText(int missing, int total)
{
    if (missing == 1)
        return QStringLiteral("1 of %1 HD backgrounds wasn’t made this time; Pellamy tries it again next time. ")
            .arg(total);
    return QStringLiteral("%1 of %2 HD backgrounds weren’t made this time; Pellamy tries them again next time. ")
        .arg(missing)
        .arg(total);
}

// A folder moved aside into `workDir` to be removed by removeDiscarded():
// one rename, whatever it holds.
void discardFolder(const QString &folder, const QString &workDir)
{
    QDir().mkpath(workDir);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString aside = workDir + QStringLiteral("/discarded-%1").arg(attempt);
        if (QFileInfo::exists(aside))
            continue;
        if (QDir().rename(folder, aside) || !QFileInfo::exists(folder))
            return;
    }
    FileTree::remove(folder);
}

void removeDiscarded(const QString &workDir)
{
    for (const QString &name : QDir(workDir).entryList({QStringLiteral("discarded-*")}, QDir::AllEntries | QDir::Hidden))
        FileTree::remove(workDir + u'/' + name);
}

} // namespace

void AppModel::startEnhance(bool showScreen, bool redo)
{
    if (!m_disc)
        return;
    if (showScreen)
        setScreen(Screen::enhancing);
    // The old run is cancelled; its remaining reports are dropped, its end no
    // longer changes the model, and the new run waits for it on its worker.
    m_enhanceTask.cancel();
    const QString hd = m_supportDir + QStringLiteral("/hd");
    const QString workDir = m_supportDir + QStringLiteral("/work");
    if (redo) {
        // Out of the way at once, gone later: removing hours of pictures is
        // the new run's first step, off the main thread.
        discardFolder(hd, workDir);
        m_defaults.setValue(QLatin1String(Settings::hdComplete), false);
    }
    setIsEnhancing(true);
    setEnhanceProgress(Enhancer::readingStage, 0, 0, std::nullopt);

    const QPointer<QObject> context(this);
    auto made = std::make_shared<std::optional<Enhancer::Outcome>>();
    m_enhanceTask.start(
        this, TaskPriority::low,
        [this, context, dataFolder = m_disc->dataFolder, workDir, hd, bundle = m_bundle, made](std::stop_token stop) {
            const ProcessLock oneRun(workDir + QStringLiteral("/backgrounds.lock"), stop, [&] {
                applyOnMainThread(context, stop, [this] {
                    setEnhanceProgress(otherPellamyStage, 0, 0, std::nullopt);
                });
            });
            removeDiscarded(workDir);
            *made = Enhancer::run(
                dataFolder, workDir, hd, bundle,
                [this, context, stop](const Enhancer::Update &update) {
                    // Runs only while the model exists and the run is current.
                    applyOnMainThread(context, stop, [this, update] {
                        setEnhanceProgress(update.stage, update.done, update.total, update.secondsLeft,
                                           update.picture);
                    });
                },
                stop);
        },
        [this, made](const TaskOutcome &outcome) { finishEnhance(outcome, *made); });
}

void AppModel::skipEnhance()
{
    m_enhanceTask.cancel();
    setIsEnhancing(false);
    setScreen(Screen::ready);
}

void AppModel::finishEnhance(const TaskOutcome &outcome, const std::optional<Enhancer::Outcome> &made)
{
    // A superseded run leaves the fields to the run that replaced it, which
    // keeps `isEnhancing` true while any run is under way.
    if (!outcome.current)
        return;
    const bool finishedUncancelled = outcome.kind == TaskOutcome::Kind::finished && !outcome.stopRequested;
    if (finishedUncancelled) {
        // Complete only with every background made; the next opening of
        // the disc tries the missing ones again.
        if (made && made->complete()) {
            m_defaults.setValue(QLatin1String(Settings::hdComplete), true);
            setErrorMessage({}); // whatever failed before, this run has mended it
        } else if (made && made->cause) {
            setErrorMessage(missingBackgroundsText(made->missing, made->total) + made->cause->message());
        }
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
                                  std::optional<qint64> secondsLeft, double picture)
{
    setField(m_stage, stage, &AppModel::stageChanged);
    setField(m_done, done, &AppModel::doneChanged);
    setField(m_total, total, &AppModel::totalChanged);
    setField(m_secondsLeft, secondsLeft, &AppModel::secondsLeftChanged);
    setField(m_pictureProgress, picture, &AppModel::pictureProgressChanged);
}

void AppModel::setIsEnhancing(bool on) { setField(m_isEnhancing, on, &AppModel::isEnhancingChanged); }

} // namespace pellamy

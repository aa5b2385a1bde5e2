#include "enhance/BackgroundRun.h"

#include "base/Properties.h"
#include "enhance/Enhancer.h"
#include "tasks/FileTree.h"
#include "tasks/MainThread.h"
#include "tasks/ProcessLock.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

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

RunEnd endOf(const TaskOutcome &outcome, const std::optional<Enhancer::Outcome> &made)
{
    if (outcome.stopRequested || outcome.kind == TaskOutcome::Kind::cancelled)
        return {RunEnd::Kind::cancelled, {}};
    if (outcome.kind == TaskOutcome::Kind::failed)
        return {RunEnd::Kind::failed, outcome.errorMessage};
    // Complete only with every background made; the next run tries the
    // missing ones again.
    if (made && !made->complete())
        return {RunEnd::Kind::incomplete,
                made->cause ? missingBackgroundsText(made->missing, made->total) + made->cause->message() : QString()};
    return {RunEnd::Kind::complete, {}};
}

} // namespace

BackgroundRun::BackgroundRun(QObject *parent)
    : QObject(parent)
{
}

void BackgroundRun::start(const QString &dataFolder, const QString &supportDir, const Bundle &bundle, bool redo)
{
    // The old run is cancelled; its remaining reports are dropped, its end
    // goes unannounced, and the new run waits for it on its worker.
    m_task.cancel();
    const QString hd = supportDir + QStringLiteral("/hd");
    const QString workDir = supportDir + QStringLiteral("/work");
    if (redo)
        discardFolder(hd, workDir);
    setRunning(true);
    setProgress(Enhancer::readingStage, 0, 0, std::nullopt);

    const QPointer<QObject> context(this);
    auto made = std::make_shared<std::optional<Enhancer::Outcome>>();
    m_task.start(
        this, TaskPriority::low,
        [this, context, dataFolder, workDir, hd, bundle, made](std::stop_token stop) {
            const ProcessLock oneRun(workDir + QStringLiteral("/backgrounds.lock"), stop, [&] {
                applyOnMainThread(context, stop, [this] { setProgress(otherPellamyStage, 0, 0, std::nullopt); });
            });
            removeDiscarded(workDir);
            *made = Enhancer::run(
                dataFolder, workDir, hd, bundle,
                [this, context, stop](const Enhancer::Update &update) {
                    // Runs only while this object exists and the run is current.
                    applyOnMainThread(context, stop, [this, update] {
                        setProgress(update.stage, update.done, update.total, update.secondsLeft, update.picture);
                    });
                },
                stop);
        },
        [this, made](const TaskOutcome &outcome) {
            // A superseded run leaves the fields to the run that replaced it,
            // which keeps the pipeline running while any run is under way.
            if (!outcome.current)
                return;
            setRunning(false);
            emit ended(endOf(outcome, *made));
        });
}

void BackgroundRun::cancel() { m_task.cancel(); }

void BackgroundRun::stop()
{
    m_task.cancel();
    setRunning(false);
}

void BackgroundRun::setProgress(const QString &stage, qint64 done, qint64 total, std::optional<qint64> secondsLeft,
                                double picture)
{
    setAndNotify(this, m_stage, stage, &BackgroundRun::stageChanged);
    setAndNotify(this, m_done, done, &BackgroundRun::doneChanged);
    setAndNotify(this, m_total, total, &BackgroundRun::totalChanged);
    setAndNotify(this, m_secondsLeft, secondsLeft, &BackgroundRun::secondsLeftChanged);
    setAndNotify(this, m_pictureProgress, picture, &BackgroundRun::pictureProgressChanged);
}

void BackgroundRun::setRunning(bool on) { setAndNotify(this, m_running, on, &BackgroundRun::isRunningChanged); }

} // namespace pellamy

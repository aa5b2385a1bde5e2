/*
 * Runs Enhancer::run through PipelineRun::launch() and turns its updates into BackgroundRun's
 * notifying properties. start() cancels any earlier run, moves the hd folder aside when asked to
 * redo, then passes launch() a lock path, a callback for waiting on another program, the work and
 * a finishing step. The work and the finishing step share the outcome through a shared pointer.
 * Folders moved aside by discardFolder() are deleted by removeDiscarded() at the start of the next
 * work.
 */
#include "enhance/BackgroundRun.h"

#include "base/Properties.h"
#include "enhance/Enhancer.h"
#include "tasks/FileTree.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace pellamy {

namespace {

const QString otherPellamyStage = QStringLiteral("Waiting for the other Pellamy to finish…");

// Put before the cause of a run that made some of the backgrounds only.
QString missingBackgroundsText(int missing, int total)
{
    // For missing 3 and total 40 this gives "3 of 40 HD backgrounds weren’t made this time; …";
    // the trailing space lets the cause's message follow directly.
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
        // A failed rename still ends the loop when the folder is not there, as on a redo before
        // any hd folder exists; otherwise the next name is tried, and once 100 names are taken the
        // folder is removed in place.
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

BackgroundRun::BackgroundRun(QObject *parent)
    : PipelineRun(parent)
{
}

void BackgroundRun::start(const QString &dataFolder, const QString &supportDir, const Bundle &bundle, bool redo)
{
    cancel();
    const QString hd = supportDir + QStringLiteral("/hd");
    const QString workDir = supportDir + QStringLiteral("/work");
    if (redo)
        discardFolder(hd, workDir);
    setProgress(Enhancer::readingStage, 0, 0, std::nullopt);

    // Shared by the work and the finishing step, both of which outlive this call; it stays empty
    // unless Enhancer::run returns an outcome.
    auto made = std::make_shared<std::optional<Enhancer::Outcome>>();
    launch(
        workDir + QStringLiteral("/backgrounds.lock"), [this] { setProgress(otherPellamyStage, 0, 0, std::nullopt); },
        [this, dataFolder, workDir, hd, bundle, made](std::stop_token stop, const Report &report) {
            // Runs on the worker, so deleting what an earlier redo moved aside does not hold up
            // the caller of start().
            removeDiscarded(workDir);
            *made = Enhancer::run(
                dataFolder, workDir, hd, bundle,
                [this, &report](const Enhancer::Update &update) {
                    // The update is copied into the lambda handed to report, so setProgress reads
                    // it after this callback has returned.
                    report([this, update] {
                        setProgress(update.stage, update.done, update.total, update.secondsLeft, update.picture);
                    });
                },
                stop);
        },
        [made]() -> RunEnd {
            // Complete only with every background made; the next run tries
            // the missing ones again.
            const std::optional<Enhancer::Outcome> &outcome = *made;
            if (!outcome || outcome->complete())
                return {RunEnd::Kind::complete, {}};
            // An empty outcome was already taken as complete above; an incomplete outcome without
            // a cause ends with no text.
            return {RunEnd::Kind::incomplete,
                    outcome->cause ? missingBackgroundsText(outcome->missing, outcome->total) + outcome->cause->message()
                                   : QString()};
        });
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

} // namespace pellamy

/*
 * Watches the drives by repeated looks: the timer and start() both call look(), which is skipped
 * while paused or while a look is running. Each look hands a copy of the known verdicts to a
 * low-priority worker task. The worker keeps only drives that now hold a disc, reading each new
 * disc once. Back on the watcher, a finished look replaces the verdicts and emits
 * gameDriveChanged() only when the chosen drive differs; looked() follows every outcome.
 */
#include "model/DriveWatcher.h"

#include "model/DiscDrives.h"

#include <memory>
#include <utility>

namespace pellamy {

DriveWatcher::DriveWatcher(Drives drives, QObject *parent)
    : QObject(parent)
    , m_drives(std::move(drives))
{
    connect(&m_timer, &QTimer::timeout, this, &DriveWatcher::look);
}

void DriveWatcher::start(std::chrono::milliseconds interval)
{
    m_timer.start(interval);
    look();
}

void DriveWatcher::look()
{
    if (m_paused || m_look.isActive())
        return;
    // The worker fills this copy, never m_verdicts itself. Both lambdas share ownership, so the
    // result outlives the worker.
    auto verdicts = std::make_shared<std::map<QString, bool>>(m_verdicts);
    m_look.start(
        this, TaskPriority::low,
        [drives = m_drives, verdicts](std::stop_token stop) {
            std::map<QString, bool> now;
            for (const QString &drive : drives()) {
                if (stop.stop_requested())
                    return;
                if (!DiscDrives::hasDisc(drive))
                    continue;
                const auto known = verdicts->find(drive);
                // A drive without a disc is left out of `now`, so a disc taken out and put back is
                // read again on a later look.
                now[drive] = known != verdicts->end() ? known->second : DiscDrives::holdsTheGame(drive);
            }
            *verdicts = std::move(now);
        },
        [this, verdicts](const TaskOutcome &outcome) {
            // Any other outcome keeps the previous verdicts and game drive as they were.
            if (outcome.kind == TaskOutcome::Kind::finished) {
                m_verdicts = *verdicts;
                QString found;
                // std::map orders by drive name, so "first" means the smallest name holding the
                // game.
                for (const auto &[drive, game] : m_verdicts) {
                    if (game) {
                        found = drive;
                        break;
                    }
                }
                if (found != m_gameDrive) {
                    m_gameDrive = found;
                    emit gameDriveChanged();
                }
            }
            emit looked();
        });
}

} // namespace pellamy

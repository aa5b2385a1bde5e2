#include "model/DriveWatcher.h"

#include "model/DiscDrives.h"

#include <memory>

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
    auto found = std::make_shared<QString>();
    m_look.start(
        this, TaskPriority::low,
        [drives = m_drives, found](std::stop_token stop) {
            // The kernel keeps what was read of a disc until it changes, so
            // looking again at the same disc does not make the drive spin.
            for (const QString &drive : drives()) {
                if (stop.stop_requested())
                    return;
                if (DiscDrives::hasDisc(drive) && DiscDrives::holdsTheGame(drive)) {
                    *found = drive;
                    return;
                }
            }
        },
        [this, found](const TaskOutcome &outcome) {
            if (outcome.kind == TaskOutcome::Kind::finished && *found != m_gameDrive) {
                m_gameDrive = *found;
                emit gameDriveChanged();
            }
            emit looked();
        });
}

} // namespace pellamy

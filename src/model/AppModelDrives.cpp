// The disc in the drive: offered on the welcome screen, imported from the
// drive's block device.
#include "model/AppModel.h"

#include "model/DriveWatcher.h"

#include <QUrl>

namespace pellamy {

void AppModel::watchDrives(std::function<QStringList()> drives, std::chrono::milliseconds interval)
{
    delete m_driveWatcher;
    m_driveWatcher = new DriveWatcher(std::move(drives), this);
    connect(m_driveWatcher, &DriveWatcher::gameDriveChanged, this, &AppModel::discInDriveChanged);
    // An import reads the disc (or copies files) already; looking waits.
    connect(this, &AppModel::busyChanged, m_driveWatcher, [this] { m_driveWatcher->setPaused(busy()); });
    m_driveWatcher->setPaused(busy());
    m_driveWatcher->start(interval);
}

QString AppModel::discInDrive() const { return m_driveWatcher ? m_driveWatcher->gameDrive() : QString(); }

void AppModel::openDiscInDrive()
{
    const QString drive = discInDrive();
    if (!drive.isEmpty())
        open(QUrl::fromLocalFile(drive), false);
}

} // namespace pellamy

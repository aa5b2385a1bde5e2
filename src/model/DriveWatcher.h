#pragma once

#include "tasks/WorkerTask.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>

namespace pellamy {

// Looks into the disc drives every few seconds and tells which one holds a
// disc of the game, so the welcome screen can offer it. The looking runs on
// a worker thread: a drive spinning up may take seconds to answer. A disc is
// read once while it stays in its drive; asking whether a disc is in does
// not read it.
class DriveWatcher : public QObject {
    Q_OBJECT

public:
    // Where to look: the machine's readable drives, or stand-ins in tests.
    using Drives = std::function<QStringList()>;

    explicit DriveWatcher(Drives drives, QObject *parent = nullptr);

    // Looks now and then every `interval`.
    void start(std::chrono::milliseconds interval);
    // Looks once, unless a look is under way; gameDriveChanged() tells the result.
    void look();
    // While true, looking waits (an import reads the disc already).
    void setPaused(bool paused) { m_paused = paused; }

    // The first drive holding the game, or empty.
    QString gameDrive() const { return m_gameDrive; }

signals:
    void gameDriveChanged();
    // A look has ended (whatever it found).
    void looked();

private:
    Drives m_drives;
    QTimer m_timer;
    TaskSlot m_look;
    QString m_gameDrive;
    bool m_paused = false;
    // Whether the disc now in each drive holds the game, as read when it came.
    std::map<QString, bool> m_verdicts;
};

} // namespace pellamy

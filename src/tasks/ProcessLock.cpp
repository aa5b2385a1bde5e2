/*
 * Takes a lock file shared across processes, retrying every 200 ms while another process holds it
 * and telling the caller once that it waits.
 */
#include "tasks/ProcessLock.h"

#include "base/PellError.h"
#include "tasks/Cancellation.h"

#include <QDir>
#include <QFileInfo>

namespace pellamy {

ProcessLock::ProcessLock(const QString &path, std::stop_token stop, const std::function<void()> &onWaiting)
    : m_file(path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    m_file.setStaleLockTime(0);
    bool told = false;
    while (!m_file.tryLock(200)) {
        // Plain contention keeps the loop going; any other lock-file error ends it with a failure.
        if (m_file.error() != QLockFile::LockFailedError)
            throw PellError::system(QStringLiteral("Couldn’t lock ") + m_file.fileName() + QStringLiteral("."));
        throwIfCancelled(stop);
        if (!told && onWaiting) {
            told = true;
            onWaiting();
        }
    }
}

} // namespace pellamy

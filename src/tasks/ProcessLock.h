#pragma once

#include <QLockFile>
#include <QString>

#include <functional>
#include <stop_token>

namespace pellamy {

// Work that only one Pellamy at a time may do on the support directory's
// folders (an import, each HD pipeline), held across processes: the window
// and the command-line tool wait for each other instead of working on the
// same folders. Only a dead owner makes the lock stale, however long the
// work takes.
class ProcessLock {
public:
    // Takes the lock file at `path` (its folder is made), waiting while
    // another process holds it; `onWaiting` is called once when it must
    // wait. Throws Cancelled when stop is requested meanwhile, and
    // PellError::system when the lock file cannot be made.
    ProcessLock(const QString &path, std::stop_token stop, const std::function<void()> &onWaiting = {});

private:
    QLockFile m_file;
};

} // namespace pellamy

#pragma once

// Helpers for tests that run pellamy-engine and need to know that no
// process it started is left behind.

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace pellamy::test {

// True while the process exists and is not a zombie.
bool isAlive(pid_t pid);

// Waits up to `milliseconds` for the process to be gone; true when it is.
bool waitUntilGone(pid_t pid, int milliseconds);

// Processes whose command line mentions `text` (a unique temporary path).
QList<pid_t> processesMentioning(const QString &text);

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const QByteArray &value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *m_name;
    bool m_wasSet;
    QByteArray m_old;
};

} // namespace pellamy::test

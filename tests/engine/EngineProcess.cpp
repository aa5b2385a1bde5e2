/*
 * Linux helpers built on /proc: whether a process is alive, waiting until it is gone, and finding
 * processes whose command line contains a text. ScopedEnv sets an environment variable and, when
 * destroyed, restores its earlier value or unsets it.
 */
#include "EngineProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace pellamy::test {

bool isAlive(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // "pid (name) S ...": the state follows the last ')'.
    const QByteArray text = stat.readAll();
    // The last ')' is used because a process name can itself contain ')'. The state letter sits
    // two bytes after it, past the space. A zombie ('Z') or an unreadable stat file counts as not
    // alive.
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && close + 2 < text.size() && text[close + 2] != 'Z';
}

bool waitUntilGone(pid_t pid, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (isAlive(pid)) {
        if (clock.elapsed() > milliseconds)
            return false;
        QThread::msleep(20);
    }
    return true;
}

QList<pid_t> processesMentioning(const QString &text)
{
    QList<pid_t> found;
    const QByteArray needle = text.toUtf8();
    // Entries such as "self" fail toInt and are skipped. The command line is matched as raw bytes.
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const pid_t pid = entry.toInt(&isPid);
        if (!isPid || !isAlive(pid))
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(needle))
            found.append(pid);
    }
    return found;
}

// m_wasSet tells an unset variable apart from one set to an empty value, so the destructor can
// restore exactly the state it found.
ScopedEnv::ScopedEnv(const char *name, const QByteArray &value)
    : m_name(name)
    , m_wasSet(qEnvironmentVariableIsSet(name))
    , m_old(qgetenv(name))
{
    qputenv(name, value);
}

ScopedEnv::~ScopedEnv()
{
    if (m_wasSet)
        qputenv(m_name, m_old);
    else
        qunsetenv(m_name);
}

} // namespace pellamy::test

#include "enhance/ChildProcess.h"

#include "model/PellError.h"
#include "tasks/Cancellation.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace pellamy {

namespace {

// posix_spawn wants NUL-terminated C strings; this keeps their storage alive.
class CStrings {
public:
    void add(QByteArray text) { m_storage.push_back(std::move(text)); }
    char **terminated()
    {
        m_pointers.clear();
        for (QByteArray &text : m_storage)
            m_pointers.push_back(text.data());
        m_pointers.push_back(nullptr);
        return m_pointers.data();
    }

private:
    std::vector<QByteArray> m_storage;
    std::vector<char *> m_pointers;
};

CStrings environmentWith(const std::vector<std::pair<QByteArray, QByteArray>> &extra)
{
    CStrings result;
    for (char **entry = environ; entry && *entry; ++entry) {
        const QByteArray line(*entry);
        const QByteArray name = line.left(line.indexOf('='));
        bool replaced = false;
        for (const auto &[extraName, value] : extra)
            replaced = replaced || extraName == name;
        if (!replaced)
            result.add(line);
    }
    for (const auto &[name, value] : extra)
        result.add(name + '=' + value);
    return result;
}

// Closes the spawn attributes and file actions however start() leaves.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

int statusFromWait(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

ChildProcess::ChildProcess(const Options &options)
{
    // Opened here rather than by a spawn file action, so that an unwritable
    // file is reported with its own name and reason.
    int output = -1;
    if (!options.outputFile.isEmpty()) {
        output = ::open(QFile::encodeName(options.outputFile).constData(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (output < 0)
            throw PellError::fromErrno(errno, options.outputFile);
    }

    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (output >= 0)
        posix_spawn_file_actions_adddup2(&setup.actions, output, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, STDOUT_FILENO, STDERR_FILENO);

    // A child of its own process group, with default signal handling and
    // nothing blocked, whatever the application did with its own signals.
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int signal : {SIGINT, SIGTERM, SIGPIPE, SIGHUP, SIGQUIT})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    posix_spawnattr_setflags(&setup.attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    CStrings arguments;
    arguments.add(QFile::encodeName(options.program));
    for (const QString &argument : options.arguments)
        arguments.add(argument.toLocal8Bit());
    CStrings environment = environmentWith(options.extraEnvironment);

    const QByteArray program = QFile::encodeName(options.program);
    const int error = posix_spawn(&m_pid, program.constData(), &setup.actions, &setup.attributes,
                                  arguments.terminated(), environment.terminated());
    if (output >= 0)
        ::close(output);
    if (error != 0) {
        m_pid = -1;
        throw PellError::fromErrno(error, options.program);
    }
}

ChildProcess::~ChildProcess()
{
    terminate();
}

bool ChildProcess::reap(int options)
{
    if (m_exitStatus)
        return true;
    int status = 0;
    pid_t result;
    do {
        result = ::waitpid(m_pid, &status, options);
    } while (result < 0 && errno == EINTR);
    if (result == m_pid) {
        m_exitStatus = statusFromWait(status);
        return true;
    }
    if (result < 0) {
        // Someone else reaped it (a SIGCHLD handler set to ignore, say): it is gone all the same.
        m_exitStatus = -1;
        return true;
    }
    return false;
}

bool ChildProcess::isRunning()
{
    return m_pid > 0 && !reap(WNOHANG);
}

int ChildProcess::wait()
{
    if (m_pid > 0)
        reap(0);
    return m_exitStatus.value_or(-1);
}

void ChildProcess::terminate(std::chrono::milliseconds grace)
{
    if (!isRunning())
        return;
    ::kill(m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (std::chrono::steady_clock::now() < deadline) {
        if (reap(WNOHANG))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (reap(WNOHANG))
        return;
    ::kill(m_pid, SIGKILL);
    reap(0);
}

int waitForExit(ChildProcess &child, std::chrono::milliseconds interval, std::stop_token stop,
                const std::function<void()> &onTick)
{
    try {
        for (;;) {
            throwIfCancelled(stop);
            if (!child.isRunning())
                return *child.exitStatus();
            if (onTick)
                onTick();
            pause(interval, stop);
        }
    } catch (...) {
        // Whatever ends the wait early (cancellation, a failing tick) ends the child too.
        child.terminate();
        throw;
    }
}

} // namespace pellamy

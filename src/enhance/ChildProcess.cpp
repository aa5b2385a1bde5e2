#include "enhance/ChildProcess.h"

#include "base/PellError.h"
#include "tasks/Cancellation.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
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

// A file descriptor closed with its owner.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;

    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

// Signals whose handling the application may have changed; the child gets
// the defaults back.
constexpr int resetSignals[] = {SIGINT, SIGTERM, SIGPIPE, SIGHUP, SIGQUIT, SIGCHLD};

// Between fork() and exec, in the child: only async-signal-safe calls. Never
// returns; a failed exec reports its errno through `report`.
[[noreturn]] void becomeChild(pid_t parent, int input, int output, int errors, int report, const char *program,
                              char **argv, char **envp)
{
    // Dies with the thread that started it, and with us: a killed Pellamy
    // leaves no upscaler or engine behind. A parent that died before the
    // request was made would go unnoticed, hence the check.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(127);
    ::setpgid(0, 0);
    struct sigaction defaults = {};
    defaults.sa_handler = SIG_DFL;
    for (int signal : resetSignals)
        ::sigaction(signal, &defaults, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (::dup2(input, STDIN_FILENO) < 0 || ::dup2(output, STDOUT_FILENO) < 0
        || ::dup2(errors >= 0 ? errors : STDOUT_FILENO, STDERR_FILENO) < 0) {
        const int error = errno;
        [[maybe_unused]] const ssize_t written = ::write(report, &error, sizeof error);
        ::_exit(127);
    }
    ::execve(program, argv, envp);
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(report, &error, sizeof error);
    ::_exit(127);
}

int openPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid, 0));
#else
    return -1;
#endif
}

// Wakes a wait when stop is requested, from whichever thread requests it.
class StopWake {
public:
    explicit StopWake(std::stop_token stop)
        : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
        , m_callback(stop, [fd = m_fd.get()] {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
        })
    {
    }
    int fd() const { return m_fd.get(); }

private:
    Fd m_fd;
    std::stop_callback<std::function<void()>> m_callback;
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
    : m_onErrorLine(options.onErrorLine)
{
    // Opened here rather than in the child, so that an unwritable file is
    // reported with its own name and reason.
    const QByteArray outputName = options.outputFile.isEmpty() ? QByteArrayLiteral("/dev/null")
                                                               : QFile::encodeName(options.outputFile);
    const Fd output(::open(outputName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (output.get() < 0)
        throw PellError::fromErrno(errno, options.outputFile);
    const Fd input(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (input.get() < 0)
        throw PellError::fromErrno(errno, QStringLiteral("/dev/null"));

    int errorPipe[2] = {-1, -1};
    if (m_onErrorLine && ::pipe2(errorPipe, O_CLOEXEC) != 0)
        throw PellError::fromErrno(errno);
    Fd errorRead(errorPipe[0]);
    Fd errorWrite(errorPipe[1]);
    int reportPipe[2];
    if (::pipe2(reportPipe, O_CLOEXEC) != 0)
        throw PellError::fromErrno(errno);
    Fd reportRead(reportPipe[0]);
    Fd reportWrite(reportPipe[1]);

    // Everything the child needs is made before the fork.
    const QByteArray program = QFile::encodeName(options.program);
    CStrings arguments;
    arguments.add(program);
    for (const QString &argument : options.arguments)
        arguments.add(argument.toLocal8Bit());
    CStrings environment = environmentWith(options.extraEnvironment);
    char **argv = arguments.terminated();
    char **envp = environment.terminated();
    const pid_t parent = ::getpid();

    m_pid = ::fork();
    if (m_pid < 0) {
        m_pid = -1;
        throw PellError::fromErrno(errno, options.program);
    }
    if (m_pid == 0)
        becomeChild(parent, input.get(), output.get(), errorWrite.get(), reportWrite.get(), program.constData(), argv,
                    envp);

    reportWrite.reset();
    errorWrite.reset();
    int execError = 0;
    ssize_t got;
    do {
        got = ::read(reportRead.get(), &execError, sizeof execError);
    } while (got < 0 && errno == EINTR);
    if (got == sizeof execError) {
        reap(0);
        m_pid = -1;
        throw PellError::fromErrno(execError, options.program);
    }
    m_pidFd = openPidFd(m_pid);
    if (m_onErrorLine) {
        ::fcntl(errorRead.get(), F_SETFL, O_NONBLOCK);
        m_errorFd = errorRead.release();
    }
}

ChildProcess::~ChildProcess()
{
    terminate();
    closeDescriptors();
}

void ChildProcess::closeDescriptors()
{
    for (int *fd : {&m_pidFd, &m_errorFd}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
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

void ChildProcess::readErrorLines()
{
    if (m_errorFd < 0)
        return;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(m_errorFd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0) {
                // The end of the stream: whatever is left is the last line.
                if (!m_partialLine.isEmpty())
                    m_onErrorLine(std::exchange(m_partialLine, {}));
                ::close(m_errorFd);
                m_errorFd = -1;
            }
            return;
        }
        m_partialLine.append(buffer, got);
        qsizetype end;
        while ((end = m_partialLine.indexOf('\n')) >= 0) {
            QByteArray line = m_partialLine.left(end);
            m_partialLine.remove(0, end + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            m_onErrorLine(line);
        }
        // A child that never ends a line must not fill our memory.
        constexpr qsizetype longestLine = 64 * 1024;
        if (m_partialLine.size() > longestLine)
            m_onErrorLine(std::exchange(m_partialLine, {}));
    }
}

void ChildProcess::waitForActivity(std::chrono::milliseconds timeout, int wakeFd)
{
    pollfd watched[3];
    nfds_t count = 0;
    for (int fd : {m_pidFd, m_errorFd, wakeFd}) {
        if (fd >= 0)
            watched[count++] = {fd, POLLIN, 0};
    }
    // Without a process descriptor (an old kernel) the end is found by looking.
    constexpr std::chrono::milliseconds lookEvery(50);
    int wait = int(timeout.count());
    if (m_pidFd < 0 && (wait < 0 || wait > lookEvery.count()))
        wait = int(lookEvery.count());
    if (::poll(watched, count, wait) > 0)
        readErrorLines();
}

void ChildProcess::terminate(std::chrono::milliseconds grace)
{
    if (!isRunning())
        return;
    ::kill(m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    for (;;) {
        if (reap(WNOHANG))
            return;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        if (m_pidFd >= 0) {
            pollfd ended{m_pidFd, POLLIN, 0};
            ::poll(&ended, 1, int(left.count()) + 1);
        } else {
            ::usleep(2000);
        }
    }
    ::kill(m_pid, SIGKILL);
    reap(0);
}

int waitForExit(ChildProcess &child, std::chrono::milliseconds interval, std::stop_token stop,
                const std::function<void()> &onTick)
{
    using Clock = std::chrono::steady_clock;
    const StopWake wake(stop);
    try {
        Clock::time_point nextTick = Clock::now();
        for (;;) {
            throwIfCancelled(stop);
            child.readErrorLines();
            if (!child.isRunning()) {
                // What the child wrote last is read to its end (or as far as
                // it is there, should a process it left behind hold the pipe).
                child.readErrorLines();
                return *child.exitStatus();
            }
            std::chrono::milliseconds timeout(-1);
            if (onTick) {
                if (Clock::now() >= nextTick) {
                    onTick();
                    nextTick = Clock::now() + interval;
                }
                timeout = std::max(std::chrono::milliseconds(0),
                                   std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - Clock::now()));
            }
            child.waitForActivity(timeout, wake.fd());
        }
    } catch (...) {
        // Whatever ends the wait early (cancellation, a failing tick) ends the child too.
        child.terminate();
        throw;
    }
}

} // namespace pellamy

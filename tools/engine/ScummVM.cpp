#include "ScummVM.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pellamy::engine {

namespace {

using Clock = std::chrono::steady_clock;

// How long ScummVM may take to leave after SIGTERM before it gets SIGKILL.
constexpr auto terminateGrace = std::chrono::seconds(3);

// Signals arrive through this pipe so that the poll loop sees them.
int signalPipe[2] = {-1, -1};

void onSignal(int signal)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const auto written = write(signalPipe[1], &byte, 1);
    errno = saved;
}

void installSignalHandlers()
{
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("Error: pellamy-engine: pipe");
        std::exit(1);
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGCHLD})
        sigaction(signal, &action, nullptr);
    // A closed log must not kill us before ScummVM has been ended.
    std::signal(SIGPIPE, SIG_IGN);
}

void writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // nowhere to write to: keep supervising ScummVM anyway
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void say(const std::string &line)
{
    const std::string text = line + '\n';
    writeAll(STDOUT_FILENO, text.data(), text.size());
}

bool holdsErrorWord(const std::string &line)
{
    return line.find("Error") != std::string::npos || line.find("error") != std::string::npos
        || line.find("not found") != std::string::npos;
}

// "WARNING: text" -> "text"
std::string withoutLevel(const std::string &line)
{
    constexpr std::string_view level = "WARNING: ";
    return line.starts_with(level) ? line.substr(level.size()) : line;
}

pid_t startChild(const std::string &program, const std::string &configArgument,
                 const std::string &target, int outputPipe[2])
{
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    // Child: ScummVM writes both its outputs into our pipe.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    dup2(outputPipe[1], STDOUT_FILENO);
    dup2(outputPipe[1], STDERR_FILENO);
    close(outputPipe[0]);
    close(outputPipe[1]);
    const char *argv[] = {program.c_str(), configArgument.c_str(), target.c_str(), nullptr};
    execvp(program.c_str(), const_cast<char *const *>(argv));
    const std::string message = "Error: pellamy-engine: ScummVM not found at " + program + ": "
        + std::strerror(errno) + '\n';
    writeAll(STDERR_FILENO, message.data(), message.size());
    _exit(127);
}

// Ends ScummVM: SIGTERM now, SIGKILL once the grace period is over.
class Stopper {
public:
    explicit Stopper(pid_t child) : m_child(child) {}
    void request()
    {
        if (m_killAt || m_gone)
            return;
        kill(m_child, SIGTERM);
        m_killAt = Clock::now() + terminateGrace;
    }
    // Milliseconds until SIGKILL is due, or -1 when nothing is due.
    int pollTimeout() const
    {
        if (!m_killAt || m_killed)
            return -1;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*m_killAt - Clock::now());
        return left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }
    void escalateIfDue()
    {
        if (m_killAt && !m_killed && !m_gone && Clock::now() >= *m_killAt) {
            kill(m_child, SIGKILL);
            m_killed = true;
        }
    }

    // Once reaped, its process id may be reused: never signal it again.
    void childGone() { m_gone = true; }

private:
    pid_t m_child;
    bool m_gone = false;
    std::optional<Clock::time_point> m_killAt;
    bool m_killed = false;
};

} // namespace

std::string scummvmProgram()
{
    if (const char *chosen = std::getenv("PELLAMY_SCUMMVM"); chosen && *chosen)
        return chosen;
    if (access("/usr/games/scummvm", X_OK) == 0)
        return "/usr/games/scummvm";
    return "scummvm";
}

bool reportsStartFailure(const std::string &line)
{
    static constexpr std::array patterns = {
        "failed to instantiate engine",                 // game data missing or not recognised
        "Could not find any engine capable of running", // no engine for the target
        "Could not load any graphics mode",             // no window: ScummVM quits with status 0
    };
    for (const char *pattern : patterns)
        if (line.find(pattern) != std::string::npos)
            return true;
    return false;
}

int runScummVM(const std::string &program, const std::string &configArgument,
               const std::string &target)
{
    installSignalHandlers();
    int outputPipe[2];
    if (pipe2(outputPipe, O_CLOEXEC) != 0) {
        std::perror("Error: pellamy-engine: pipe");
        return 1;
    }
    const pid_t child = startChild(program, configArgument, target, outputPipe);
    close(outputPipe[1]);
    if (child < 0) {
        std::perror("Error: pellamy-engine: fork");
        return 1;
    }

    Stopper stopper(child);
    bool cannotStart = false;
    bool outputOpen = true;
    std::optional<int> waitStatus;
    std::string partialLine;

    auto takeOutput = [&](const char *data, size_t size) {
        // Once ScummVM has said it cannot start the game, its farewell lines
        // are dropped so that its reason stays the last error-like line.
        if (!cannotStart)
            writeAll(STDOUT_FILENO, data, size);
        partialLine.append(data, size);
        size_t end;
        while ((end = partialLine.find('\n')) != std::string::npos) {
            const std::string line = partialLine.substr(0, end);
            partialLine.erase(0, end + 1);
            if (!cannotStart && reportsStartFailure(line)) {
                cannotStart = true;
                if (!holdsErrorWord(line))
                    say("Error: ScummVM cannot start the game: " + withoutLevel(line));
                stopper.request();
            }
        }
    };

    while (!waitStatus) {
        pollfd fds[2] = {{signalPipe[0], POLLIN, 0}, {outputOpen ? outputPipe[0] : -1, POLLIN, 0}};
        const int ready = poll(fds, 2, stopper.pollTimeout());
        if (ready < 0 && errno != EINTR)
            break;
        stopper.escalateIfDue();
        if (fds[0].revents & POLLIN) {
            unsigned char signal;
            while (read(signalPipe[0], &signal, 1) == 1)
                if (signal != SIGCHLD)
                    stopper.request();
        }
        if (outputOpen && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            char buffer[4096];
            const ssize_t n = read(outputPipe[0], buffer, sizeof buffer);
            if (n > 0)
                takeOutput(buffer, static_cast<size_t>(n));
            else if (n == 0 || errno != EINTR)
                outputOpen = false;
        }
        int status;
        if (waitpid(child, &status, WNOHANG) == child) {
            waitStatus = status;
            stopper.childGone();
        }
    }
    // Whatever ScummVM wrote just before it ended; children it left behind
    // may hold the pipe open, so only take what is already there.
    if (outputOpen) {
        fcntl(outputPipe[0], F_SETFL, O_NONBLOCK);
        char buffer[4096];
        ssize_t n;
        while ((n = read(outputPipe[0], buffer, sizeof buffer)) > 0)
            takeOutput(buffer, static_cast<size_t>(n));
    }
    if (!partialLine.empty() && !cannotStart)
        say("");
    close(outputPipe[0]);

    if (!waitStatus) {
        kill(child, SIGKILL);
        int status;
        waitpid(child, &status, 0);
        return 1;
    }
    if (cannotStart)
        return 1;
    if (WIFSIGNALED(*waitStatus))
        return 128 + WTERMSIG(*waitStatus);
    return WEXITSTATUS(*waitStatus);
}

} // namespace pellamy::engine

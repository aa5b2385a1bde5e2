/*
 * Hands stop signals to the event loop. The handler writes each signal's number as one byte into a
 * socket pair, and a notifier on the other end emits received once per byte.
 */
#include "tasks/StopSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace pellamy {

namespace {

constexpr int handled[] = {SIGTERM, SIGINT, SIGHUP};

// Process-wide because a signal handler can reach no object: the handler writes to end 0 and the
// notifier reads end 1.
int g_socket[2] = {-1, -1};

void onSignal(int signal)
{
    const char byte = char(signal);
    // Nothing else is safe here; a full socket means a stop is already pending.
    [[maybe_unused]] const ssize_t written = ::write(g_socket[0], &byte, 1);
}

} // namespace

StopSignals::StopSignals(QObject *parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_socket) != 0)
        return; // without the socket the signals keep their default action
    m_notifier = new QSocketNotifier(g_socket[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        ssize_t n = 0;
        // The socket is non-blocking, so this loop drains every pending byte and ends once none is
        // left.
        while ((n = ::read(g_socket[1], bytes, sizeof bytes)) > 0) {
            for (ssize_t i = 0; i < n; ++i) {
                m_last = bytes[i];
                emit received(m_last);
            }
        }
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART keeps system calls interrupted by these signals from failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int signal : handled)
        ::sigaction(signal, &action, nullptr);
}

StopSignals::~StopSignals()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    for (int signal : handled)
        ::sigaction(signal, &action, nullptr);
    if (g_socket[0] >= 0) {
        ::close(g_socket[0]);
        ::close(g_socket[1]);
        g_socket[0] = g_socket[1] = -1;
    }
}

} // namespace pellamy

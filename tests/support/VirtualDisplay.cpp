/*
 * Starts Xvfb with -displayfd, so the server picks a free display and reports its number through a
 * pipe; the destructor terminates it and waits up to five seconds.
 */
#include "support/VirtualDisplay.h"

#include <unistd.h>

namespace pellamy::test {

VirtualDisplay::VirtualDisplay(const QString &screen)
{
    int fds[2];
    // If the pipe cannot be made, m_name stays empty, as it also does when Xvfb fails to start or
    // writes nothing.
    if (pipe(fds) != 0)
        return;
    m_server.setProgram(QStringLiteral("Xvfb"));
    m_server.setArguments({QStringLiteral("-displayfd"), QString::number(fds[1]), QStringLiteral("-screen"),
                           QStringLiteral("0"), screen, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    // The child closes the read end and keeps only the write end.
    m_server.setChildProcessModifier([fd = fds[0]] { ::close(fd); });
    m_server.start();
    ::close(fds[1]);
    if (m_server.waitForStarted(5000)) {
        // Xvfb writes its display number once it accepts clients.
        QByteArray number;
        char c;
        // The parent has closed its write end, so if Xvfb exits without writing, read returns 0
        // and the loop ends.
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            number.append(c);
        // "99\n" gives ":99".
        if (!number.isEmpty())
            m_name = QStringLiteral(":") + QString::fromLatin1(number);
    }
    ::close(fds[0]);
}

VirtualDisplay::~VirtualDisplay()
{
    m_server.terminate();
    m_server.waitForFinished(5000);
}

} // namespace pellamy::test

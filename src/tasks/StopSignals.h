#pragma once

#include <QObject>

class QSocketNotifier;

namespace pellamy {

// Turns SIGTERM, SIGINT and SIGHUP (a kill, Ctrl+C, a closed terminal or a
// log-out) into the Qt signal `received`, delivered by the event loop, so
// that a program can stop its work cleanly instead of simply vanishing. The
// signal handler only writes to a socket. While an object exists the three
// signals no longer end the process; its destruction gives them back their
// default action. One object at a time.
class StopSignals : public QObject {
    Q_OBJECT

public:
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;

    // The last signal received, 0 before the first.
    int last() const { return m_last; }

signals:
    void received(int signal);

private:
    QSocketNotifier *m_notifier = nullptr;
    int m_last = 0;
};

} // namespace pellamy

#pragma once

#include <QObject>

class QSocketNotifier;

namespace pellamy {

// SIGINT, SIGTERM and SIGHUP (Ctrl+C, a kill, a closed terminal or a
// log-out) as an ordinary event: `arrived` is emitted from the event loop,
// so the program can stop its work and its children in order instead of
// vanishing and leaving them behind. The handler only writes to a pipe.
// Once one of them has arrived, the next one takes the system's default
// action: a second Ctrl+C ends a program that is slow to stop at once.
//
// One object at a time; the signals go back to their defaults when it goes.
class StopSignals : public QObject {
    Q_OBJECT

public:
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;

    // Whether a signal has arrived (also before the event loop ran).
    static bool received();

signals:
    void arrived();

private:
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace pellamy

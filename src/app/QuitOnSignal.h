#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (a log-out, a kill, Ctrl+C in a terminal)
// into an ordinary quit of the application, so that the quit path runs and
// the model shuts its work and the game down, instead of the process simply
// vanishing. The signal handler only writes to a pipe; the quit happens in
// the event loop.
class QuitOnSignal : public QObject {
    Q_OBJECT

public:
    explicit QuitOnSignal(QObject *parent = nullptr);
    ~QuitOnSignal() override;

private:
    QSocketNotifier *m_notifier = nullptr;
};

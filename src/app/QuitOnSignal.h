#pragma once

#include "tasks/StopSignals.h"

#include <QObject>

// Turns SIGTERM, SIGINT and SIGHUP (a log-out, a kill, Ctrl+C in a terminal)
// into an ordinary quit of the application, so that the quit path runs and
// the model shuts its work and the game down, instead of the process simply
// vanishing.
class QuitOnSignal : public QObject {
    Q_OBJECT

public:
    explicit QuitOnSignal(QObject *parent = nullptr);

private:
    pellamy::StopSignals m_signals;
};

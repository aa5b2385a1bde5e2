/*
 * Turns StopSignals' received signal into a quit of the running application.
 */
#include "QuitOnSignal.h"

#include <QCoreApplication>

QuitOnSignal::QuitOnSignal(QObject *parent)
    : QObject(parent)
{
    connect(&m_signals, &pellamy::StopSignals::received, this, [] { QCoreApplication::quit(); });
}

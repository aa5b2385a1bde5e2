#include "QuitOnSignal.h"

#include <QCoreApplication>

QuitOnSignal::QuitOnSignal(QObject *parent)
    : QObject(parent)
{
    connect(&m_signals, &pellamy::StopSignals::arrived, this, [] { QCoreApplication::quit(); });
}

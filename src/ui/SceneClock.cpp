/*
 * Turns wall time into scene seconds. A precise QTimer fires at the frame rate, and each tick sets
 * seconds to the value held when ticking began plus the time elapsed since then. That recomputes
 * the pose and signals every pose property at once. The timer runs only while the clock is
 * running, visible and in a window; setRunning and itemChange both re-check this through
 * updateTimer.
 */
#include "SceneClock.h"

#include "Graphics.h"

#include <QQuickWindow>

SceneClock::SceneClock(QQuickItem *parent)
    : QQuickItem(parent)
    , m_framesPerSecond(pellamy::ui::drawnOnCpu() ? 24 : 60)
{
    m_clock.start();
    m_timer.setTimerType(Qt::PreciseTimer);
    // The interval is in whole milliseconds: 60 frames a second gives 16 ms, and 24 gives 41 ms.
    m_timer.setInterval(1000 / m_framesPerSecond);
    connect(&m_timer, &QTimer::timeout, this, &SceneClock::tick);
    updateTimer();
}

void SceneClock::setRunning(bool running)
{
    if (running == m_running)
        return;
    m_running = running;
    if (running) {
        // Carry on from the moment shown, not from where the clock would be.
        m_startSeconds = m_seconds;
        m_clock.restart();
    }
    updateTimer();
    emit runningChanged();
}

void SceneClock::setSeconds(double seconds)
{
    // An exactly equal value skips the pose work and the signal.
    if (seconds == m_seconds)
        return;
    m_seconds = seconds;
    m_pose = pellamy::ui::scenePose(seconds);
    emit secondsChanged();
}

void SceneClock::setFramesPerSecond(int rate)
{
    // Bounded to 1..120 so that 1000 / rate never divides by zero and stays at least 8 ms.
    rate = qBound(1, rate, 120);
    if (rate == m_framesPerSecond)
        return;
    m_framesPerSecond = rate;
    m_timer.setInterval(1000 / rate);
    emit framesPerSecondChanged();
}

QVariantList SceneClock::smoke() const
{
    return {m_pose.smoke[0], m_pose.smoke[1]};
}

QVariantList SceneClock::breath() const
{
    return {m_pose.breath[0], m_pose.breath[1], m_pose.breath[2]};
}

void SceneClock::itemChange(ItemChange change, const ItemChangeData &data)
{
    QQuickItem::itemChange(change, data);
    if (change == ItemVisibleHasChanged || change == ItemSceneChange)
        updateTimer();
}

void SceneClock::updateTimer()
{
    const bool ticking = m_running && isVisible() && window();
    if (ticking && !m_timer.isActive()) {
        // Pick up where the still picture was.
        m_startSeconds = m_seconds;
        m_clock.restart();
        m_timer.start();
    } else if (!ticking) {
        m_timer.stop();
    }
}

void SceneClock::tick()
{
    // elapsed() counts milliseconds, so 1500 ms after a restart from 2.0 gives 3.5 seconds.
    setSeconds(m_startSeconds + m_clock.elapsed() / 1000.0);
}

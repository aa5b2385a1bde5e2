#include "SceneClock.h"

#include <QQuickWindow>

SceneClock::SceneClock(QQuickItem *parent)
    : QQuickItem(parent)
{
    m_clock.start();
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
        if (window())
            window()->update();
    }
    emit runningChanged();
}

void SceneClock::setSeconds(double seconds)
{
    if (seconds == m_seconds)
        return;
    m_seconds = seconds;
    m_pose = pellamy::ui::scenePose(seconds);
    emit secondsChanged();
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
    if (change == ItemSceneChange)
        attach(data.window);
    else if (change == ItemVisibleHasChanged && data.boolValue && window())
        window()->update(); // frames stop while hidden; start them again
    QQuickItem::itemChange(change, data);
}

void SceneClock::attach(QQuickWindow *window)
{
    disconnect(m_frameConnection);
    if (!window)
        return;
    // afterAnimating comes once per frame on the GUI thread, just before the
    // scene is synchronised with the renderer.
    m_frameConnection = connect(window, &QQuickWindow::afterAnimating, this, &SceneClock::tick);
    window->update();
}

void SceneClock::tick()
{
    if (!m_running || !isVisible())
        return;
    setSeconds(m_startSeconds + m_clock.elapsed() / 1000.0);
    window()->update();
}

/*
 * Keeps the quit-on-last-window-closed setting and the window's visibility in step with the
 * model's isPlaying property, which is read through Qt's meta-object system so that any object
 * with that property works. setModel looks the property up and, when it has a notify signal,
 * connects that signal to playingChanged. playingChanged hides the window while the game plays and
 * brings it back afterwards. applicationWillTerminate calls the model's shutdown once, and
 * m_terminated then stops activate and playingChanged from raising the window again.
 */
#include "AppDelegate.h"

#include <QGuiApplication>
#include <QMetaMethod>
#include <QWindow>

AppDelegate::AppDelegate(QObject *parent)
    : QObject(parent)
{
    connect(qApp, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);
    QGuiApplication::setQuitOnLastWindowClosed(shouldTerminateAfterLastWindowClosed());
}

void AppDelegate::setModel(QObject *model)
{
    m_model = model;
    m_isPlaying = {};
    if (model) {
        const QMetaObject *meta = model->metaObject();
        m_isPlaying = meta->property(meta->indexOfProperty("isPlaying"));
        if (m_isPlaying.hasNotifySignal()) {
            // The slot is looked up by its signature because connecting a QMetaMethod signal needs
            // a QMetaMethod slot as well.
            const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("playingChanged()"));
            connect(model, m_isPlaying.notifySignal(), this, slot);
        }
    }
    QGuiApplication::setQuitOnLastWindowClosed(shouldTerminateAfterLastWindowClosed());
}

void AppDelegate::setWindow(QWindow *window)
{
    m_window = window;
}

bool AppDelegate::isPlaying() const
{
    return m_model && m_isPlaying.isValid() && m_isPlaying.read(m_model).toBool();
}

bool AppDelegate::shouldTerminateAfterLastWindowClosed() const
{
    // With no model there is nothing to keep alive, so closing the last window quits.
    return !m_model || !isPlaying();
}

void AppDelegate::applicationWillTerminate()
{
    if (m_terminated || !m_model)
        return;
    m_terminated = true;
    QMetaObject::invokeMethod(m_model, "shutdown", Qt::DirectConnection);
}

void AppDelegate::activate()
{
    if (!m_window || m_terminated || isPlaying())
        return;
    bringForward();
}

void AppDelegate::bringForward()
{
    m_window->show();
    // The minimized flag is cleared by itself, so that other states such as maximized are kept.
    if (m_window->windowStates() & Qt::WindowMinimized)
        m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
    m_window->raise();
    m_window->requestActivate();
}

void AppDelegate::playingChanged()
{
    const bool playing = isPlaying();
    // Qt asks this when the last window closes, so keep it current.
    QGuiApplication::setQuitOnLastWindowClosed(!playing);
    if (!m_window)
        return;
    if (playing) {
        m_window->hide();
    } else if (!m_terminated) {
        bringForward();
    }
}

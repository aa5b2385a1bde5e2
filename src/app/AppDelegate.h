#pragma once

#include <QMetaProperty>
#include <QObject>
#include <QPointer>

class QWindow;

// The application-level events, answered for the model: closing the window
// quits, except while the game runs, when Pellamy stays alive without a
// window; quitting asks the model to shut down (without waiting for
// anything). While the game runs the window steps aside and comes back,
// raised, when it ends.
//
// Works with any object that has an `isPlaying` property and a `shutdown()`
// slot or invokable, so that tests can hand it a stand-in.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    explicit AppDelegate(QObject *parent = nullptr);

    // Set when the window is first shown.
    void setModel(QObject *model);
    void setWindow(QWindow *window);

    // Whether closing the last window should end the application now.
    bool shouldTerminateAfterLastWindowClosed() const;
    // Runs once, just before the application ends.
    void applicationWillTerminate();
    // Another start of the program asked for the window: bring it to the
    // front. While the game runs the game is what the player sees, so the
    // window stays aside.
    void activate();

private slots:
    void playingChanged();

private:
    bool isPlaying() const;
    void bringForward();

    QPointer<QObject> m_model;
    QPointer<QWindow> m_window;
    QMetaProperty m_isPlaying;
    bool m_terminated = false;
};

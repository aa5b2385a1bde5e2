#pragma once

#include "ScenePose.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// Drives the anniversary scene: while `running` and shown, `seconds` follows
// the time at `framesPerSecond` steps a second; only what moved is then drawn
// again. The rate is modest where the CPU draws the window (a still-smooth
// 24 a second), so that the decoration never slows the work it sits beside.
// With `running` false, `seconds` can be set by hand (a still picture of a
// chosen moment). The pose properties follow `seconds`.
class SceneClock : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(double seconds READ seconds WRITE setSeconds NOTIFY secondsChanged)
    Q_PROPERTY(int framesPerSecond READ framesPerSecond WRITE setFramesPerSecond NOTIFY framesPerSecondChanged)
    Q_PROPERTY(double phase READ phase NOTIFY secondsChanged)
    Q_PROPERTY(bool inhaling READ inhaling NOTIFY secondsChanged)
    Q_PROPERTY(bool blowing READ blowing NOTIFY secondsChanged)
    Q_PROPERTY(bool out READ out NOTIFY secondsChanged)
    Q_PROPERTY(double flameScaleX READ flameScaleX NOTIFY secondsChanged)
    Q_PROPERTY(double flameScaleY READ flameScaleY NOTIFY secondsChanged)
    Q_PROPERTY(double flameRotation READ flameRotation NOTIFY secondsChanged)
    Q_PROPERTY(double flameOpacity READ flameOpacity NOTIFY secondsChanged)
    Q_PROPERTY(QVariantList smoke READ smoke NOTIFY secondsChanged)
    Q_PROPERTY(QVariantList breath READ breath NOTIFY secondsChanged)

public:
    explicit SceneClock(QQuickItem *parent = nullptr);

    bool running() const { return m_running; }
    void setRunning(bool running);
    double seconds() const { return m_seconds; }
    void setSeconds(double seconds);
    int framesPerSecond() const { return m_framesPerSecond; }
    void setFramesPerSecond(int rate);

    double phase() const { return m_pose.phase; }
    bool inhaling() const { return m_pose.inhaling; }
    bool blowing() const { return m_pose.blowing; }
    bool out() const { return m_pose.out; }
    double flameScaleX() const { return m_pose.flame.scaleX; }
    double flameScaleY() const { return m_pose.flame.scaleY; }
    double flameRotation() const { return m_pose.flame.rotationDegrees; }
    double flameOpacity() const { return m_pose.flame.opacity; }
    QVariantList smoke() const;
    QVariantList breath() const;

signals:
    void runningChanged();
    void secondsChanged();
    void framesPerSecondChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    // Ticks only while running and shown.
    void updateTimer();
    void tick();

    bool m_running = true;
    int m_framesPerSecond;
    double m_seconds = 0;
    double m_startSeconds = 0;
    pellamy::ui::ScenePose m_pose = pellamy::ui::scenePose(0);
    QElapsedTimer m_clock;
    QTimer m_timer;
};

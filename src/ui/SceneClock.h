#pragma once

#include "ScenePose.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// Drives the anniversary scene from the display's frame clock: while
// `running`, `seconds` advances on every frame the window animates and the
// window is asked for the next frame at once, so the scene moves at the
// display's rate. With `running` false, `seconds` can be set by hand (a still
// picture of a chosen moment). The pose properties follow `seconds`.
class SceneClock : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(double seconds READ seconds WRITE setSeconds NOTIFY secondsChanged)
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

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    void attach(QQuickWindow *window);
    void tick();

    bool m_running = true;
    double m_seconds = 0;
    double m_startSeconds = 0;
    pellamy::ui::ScenePose m_pose = pellamy::ui::scenePose(0);
    QElapsedTimer m_clock;
    QMetaObject::Connection m_frameConnection;
};

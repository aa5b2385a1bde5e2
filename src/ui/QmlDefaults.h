#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Read access for the views to the flags the pipelines leave in the per-user
// defaults store ("videoComplete", "spritesComplete", "spritesVersion").
class QmlDefaults : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Defaults)
    QML_SINGLETON

public:
    using QObject::QObject;

    // The store's plain getters: false and 0 for a missing key.
    Q_INVOKABLE bool flag(const QString &key) const;
    Q_INVOKABLE qint64 integer(const QString &key) const;
};

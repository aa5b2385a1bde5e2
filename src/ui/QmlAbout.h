#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// What the About window tells: Pellamy's version and licence, what it is
// built on (each part with its licence) and where its source is.
class QmlAbout : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(About)
    QML_SINGLETON
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString licence READ licence CONSTANT)
    Q_PROPERTY(QVariantList parts READ parts CONSTANT)
    Q_PROPERTY(QUrl sourceUrl READ sourceUrl CONSTANT)

public:
    using QObject::QObject;

    QString version() const;
    QString licence() const;
    // A list of {name, role, licence}.
    QVariantList parts() const;
    QUrl sourceUrl() const;
};

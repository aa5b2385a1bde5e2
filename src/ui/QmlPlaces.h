#pragma once

#include <QObject>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// Where the open panel offers to start looking: the home folder and every
// mounted disc or drive the user can read (a game CD shows up here).
class QmlPlaces : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Places)
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QUrl home() const;
    // A list of {name, url}, home first.
    Q_INVOKABLE QVariantList list() const;
    // The folder above `folder`, or `folder` itself at the top.
    Q_INVOKABLE QUrl parentOf(const QUrl &folder) const;
    // The README installed beside the program (<exe dir>/../share/doc/pellamy),
    // which the "About Pellamy" card shows.
    Q_INVOKABLE QUrl aboutPage() const;
    // What the open panel's path field means: {url, exists, isFolder} for
    // the text typed or pasted while `folder` is shown.
    Q_INVOKABLE QVariantMap typedLocation(const QString &text, const QUrl &folder) const;
    // How a folder reads in the path field: a plain path.
    Q_INVOKABLE QString pathOf(const QUrl &folder) const;
    // The first local file or folder among dropped `urls`, or an empty URL
    // when there is none (web links and other data are not discs).
    Q_INVOKABLE QUrl firstLocalFile(const QList<QUrl> &urls) const;
};

/*
 * Gives the open panel its starting places and a few path helpers, as a QML singleton. Everything
 * works on local-file URLs. list() builds {name, url} maps from the home folder, the mounted media
 * and the root folder. The other helpers convert between URLs and paths, or resolve what the user
 * typed through typedPath().
 */
#include "QmlPlaces.h"

#include "MountedMedia.h"
#include "TypedPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QUrl QmlPlaces::home() const
{
    return QUrl::fromLocalFile(QDir::homePath());
}

QVariantList QmlPlaces::list() const
{
    QVariantList places;
    // Home comes first and the root folder last; media sit between them, in mount table order.
    places << QVariantMap{{QStringLiteral("name"), QStringLiteral("Home")}, {QStringLiteral("url"), home()}};
    // Discs and drives the desktop mounts for the user; not the system's own.
    for (const pellamy::ui::MountedMedium &medium : pellamy::ui::mountedMedia())
        places << QVariantMap{{QStringLiteral("name"), medium.name},
                              {QStringLiteral("url"), QUrl::fromLocalFile(medium.path)}};
    places << QVariantMap{{QStringLiteral("name"), QStringLiteral("Computer")},
                          {QStringLiteral("url"), QUrl::fromLocalFile(QStringLiteral("/"))}};
    return places;
}

QUrl QmlPlaces::parentOf(const QUrl &folder) const
{
    QDir dir(folder.toLocalFile());
    // cdUp() fails at the root, so "/" returns itself.
    if (!dir.cdUp())
        return folder;
    return QUrl::fromLocalFile(dir.absolutePath());
}

QUrl QmlPlaces::aboutPage() const
{
    const QDir exeDir(QCoreApplication::applicationDirPath());
    // The path is relative to the executable, and cleanPath() folds the "..": /opt/x/bin gives
    // /opt/x/share/doc/pellamy/README.md.
    return QUrl::fromLocalFile(QDir::cleanPath(exeDir.filePath(QStringLiteral("../share/doc/pellamy/README.md"))));
}

QVariantMap QmlPlaces::typedLocation(const QString &text, const QUrl &folder) const
{
    // When typedPath() gives an empty path, the URL is empty and both flags are false.
    const QString path = pellamy::ui::typedPath(text, folder.toLocalFile());
    const QFileInfo info(path);
    return {{QStringLiteral("url"), path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path)},
            {QStringLiteral("exists"), !path.isEmpty() && info.exists()},
            {QStringLiteral("isFolder"), !path.isEmpty() && info.isDir()}};
}

QString QmlPlaces::pathOf(const QUrl &folder) const
{
    return QDir::toNativeSeparators(folder.toLocalFile());
}

QUrl QmlPlaces::firstLocalFile(const QList<QUrl> &urls) const
{
    // The first local URL in drop order wins; http links are skipped.
    for (const QUrl &url : urls)
        if (url.isLocalFile())
            return url;
    return {};
}

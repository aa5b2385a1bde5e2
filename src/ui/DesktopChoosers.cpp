/*
 * Decides whether Qt's file choosers should go through the desktop portal, and sets the platform
 * theme for the process. portalTheme() receives environment reads and file checks as functions, so
 * any values can be fed to it; useDesktopChoosers() passes the real environment and file system.
 */
#include "DesktopChoosers.h"

#include <QFileInfo>
#include <QString>
#include <QtGlobal>

namespace pellamy::ui {

QByteArray portalTheme(const std::function<QByteArray(const char *)> &env,
                       const std::function<bool(const QString &)> &exists)
{
    // A theme already asked for stands, and nothing is changed.
    if (!env("QT_QPA_PLATFORMTHEME").isEmpty())
        return {};
    if (env("XDG_CURRENT_DESKTOP").toUpper().contains("KDE"))
        return {};
    // A session bus to reach the portal on, and a portal to reach.
    const QByteArray runtime = env("XDG_RUNTIME_DIR");
    // The bus is found either from its address variable or from a socket file under the runtime
    // directory.
    const bool bus = !env("DBUS_SESSION_BUS_ADDRESS").isEmpty()
        || (!runtime.isEmpty() && exists(QString::fromLocal8Bit(runtime) + QStringLiteral("/bus")));
    if (!bus)
        return {};
    // The portal's service file is looked for in the system and local D-Bus service folders.
    for (const char *dir : {"/usr/share/dbus-1/services", "/usr/local/share/dbus-1/services"})
        if (exists(QString::fromLatin1(dir) + QStringLiteral("/org.freedesktop.portal.Desktop.service")))
            return QByteArrayLiteral("xdgdesktopportal");
    return {};
}

void useDesktopChoosers()
{
    const QByteArray theme = portalTheme([](const char *name) { return qgetenv(name); },
                                         [](const QString &path) { return QFileInfo::exists(path); });
    if (!theme.isEmpty())
        qputenv("QT_QPA_PLATFORMTHEME", theme);
}

} // namespace pellamy::ui

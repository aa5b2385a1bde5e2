/*
 * Reads the five switches back from the per-user settings store and finds the file that store
 * lives in; each function is separate and keeps no state of its own.
 */
#include "model/Settings.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace pellamy::Settings {

std::optional<bool> storedSwitch(const QSettings &defaults, const char *key)
{
    const QVariant value = defaults.value(QLatin1String(key));
    // A value written by this process may still be cached as a real bool.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

QString storeFile()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Pellamy/Pellamy.conf");
    const QFileInfo file(path);
    // A dangling symbolic link is not taken as free: only a path with nothing there at all may be
    // created.
    if (!file.exists() && !file.isSymLink())
        return path;
    // isFile follows links, so a link to a regular file is kept; a folder or other non-file gives
    // an empty path.
    return file.isFile() ? path : QString();
}

bool flag(const QSettings &defaults, const char *key)
{
    return defaults.value(QLatin1String(key), false).toBool();
}

} // namespace pellamy::Settings

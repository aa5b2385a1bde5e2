/*
 * Builds the engine's configuration file as plain text from the player's settings, the support
 * directory and the bundle. A [scummvm] section fixes the display options and the save folder, and
 * a [neverhood] section names the game, its folder and the HD extras. Every path goes through
 * plainPath, so the engine always gets absolute, cleaned paths.
 */
#include "engine/EngineConfig.h"

#include <QDir>
#include <QFileInfo>

namespace pellamy {

namespace {

// Absolute, no trailing slash, never quoted or escaped: the engine reads the
// rest of the line as the path, spaces and all.
QString plainPath(const QString &path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

// Joins `name` under `folder` and makes the result plain: "/x/support/" and "saves" give
// "/x/support/saves", because cleanPath removes the doubled slash.
QString below(const QString &folder, const char *name)
{
    return plainPath(folder + QLatin1Char('/') + QLatin1String(name));
}

QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace

QString engineConfig(const EngineSettings &settings, const QString &gameFolder, bool useHD)
{
    const QString spritesPath = below(settings.supportDir, "hd-sprites");
    // Videos count only when some were made: with hdVideos on but hdVideoCount 0, no video path is
    // written.
    const bool videosActive = settings.hdVideos && settings.hdVideoCount != 0;
    // The file system is asked only when the switch is on and spritesReady holds, because && stops
    // at the first false.
    const bool useSprites = settings.hdSprites && pellamy::spritesReady(settings.spritesComplete, settings.spritesVersion)
        && QFileInfo::exists(spritesPath);
    const QString smooth = flag(settings.smoothPicture);

    QString text;
    text += QStringLiteral("[scummvm]\n");
    text += QStringLiteral("gfx_mode=opengl\n");
    text += QStringLiteral("fullscreen=") + flag(settings.fullScreen) + QLatin1Char('\n');
    text += QStringLiteral("filtering=") + smooth + QLatin1Char('\n');
    text += QStringLiteral("aspect_ratio=true\n");
    text += QStringLiteral("savepath=") + below(settings.supportDir, "saves") + QLatin1Char('\n');
    text += QStringLiteral("confirm_exit=false\n");
    text += QStringLiteral("gui_return_to_launcher_at_exit=false\n");
    text += QStringLiteral("gui_theme=builtin\n");
    text += QLatin1Char('\n');
    text += QStringLiteral("[neverhood]\n");
    text += QStringLiteral("gameid=neverhood\n");
    text += QStringLiteral("engineid=neverhood\n");
    text += QStringLiteral("description=The Neverhood\n");
    text += QStringLiteral("path=") + plainPath(gameFolder) + QLatin1Char('\n');
    text += QStringLiteral("extrapath=") + plainPath(settings.bundle.engineData()) + QLatin1Char('\n');
    // HD is on for finished videos or sprites even when backgrounds are off.
    text += QStringLiteral("pellamy_hd=") + flag(useHD || videosActive || useSprites) + QLatin1Char('\n');
    text += QStringLiteral("pellamy_hd_path=") + below(settings.supportDir, "hd") + QLatin1Char('\n');
    text += QStringLiteral("pellamy_smooth=") + smooth + QLatin1Char('\n');
    if (videosActive)
        text += QStringLiteral("pellamy_video_path=") + below(settings.supportDir, "hd-video");
    // Ends the video path line; when there are no videos, it leaves an empty line instead.
    text += QLatin1Char('\n');
    if (useSprites)
        text += QStringLiteral("pellamy_sprite_path=") + spritesPath;
    return text;
}

} // namespace pellamy

/*
 * Checks the configuration text that engineConfig builds from EngineSettings, a game folder and
 * the HD switch. One test pins the whole text for paths that hold spaces. One walks a table of
 * switch and result combinations and looks only at the end of the text, where those combinations
 * make a difference. One checks the lines that change when smooth picture is off and full screen
 * is left at its default. settingsIn gives every test the same bundle paths, so the extrapath line
 * can be predicted.
 */
#include "engine/EngineConfig.h"

#include "support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace pellamy {
namespace {

// Settings with a fixed bundle of two paths. In the expected text, the second path reappears as
// extrapath with "/engine-data" appended.
EngineSettings settingsIn(const QString &supportDir)
{
    EngineSettings settings;
    settings.supportDir = supportDir;
    settings.bundle = {QStringLiteral("/opt/pellamy/libexec/pellamy"),
                       QStringLiteral("/opt/pellamy/share/pellamy")};
    return settings;
}

TEST(EngineConfig, WholeTextWithPathsHoldingSpaces)
{
    EngineSettings settings = settingsIn(QStringLiteral("/home/a b/.local/share/Pellamy"));
    settings.fullScreen = true;

    // The game folder is passed with a trailing slash, but the expected path line has none, so the
    // slash is dropped. The third argument is the HD switch, which gives pellamy_hd=true here.
    const QString text = engineConfig(settings, QStringLiteral("/home/a b/.local/share/Pellamy/game/"), true);

    // savepath and pellamy_hd_path are the support folder plus /saves and /hd. filtering and
    // pellamy_smooth are both true because smoothPicture is left at its default, and the last test
    // shows both become false with it.
    EXPECT_EQ(text.toStdString(),
              "[scummvm]\n"
              "gfx_mode=opengl\n"
              "fullscreen=true\n"
              "filtering=true\n"
              "aspect_ratio=true\n"
              "savepath=/home/a b/.local/share/Pellamy/saves\n"
              "confirm_exit=false\n"
              "gui_return_to_launcher_at_exit=false\n"
              "gui_theme=builtin\n"
              "\n"
              "[neverhood]\n"
              "gameid=neverhood\n"
              "engineid=neverhood\n"
              "description=The Neverhood\n"
              "path=/home/a b/.local/share/Pellamy/game\n"
              "extrapath=/opt/pellamy/share/pellamy/engine-data\n"
              "pellamy_hd=true\n"
              "pellamy_hd_path=/home/a b/.local/share/Pellamy/hd\n"
              "pellamy_smooth=true\n"
              "\n");
}

// The lines after "pellamy_hd_path=" decide which of the four endings the
// text has; everything before them is fixed apart from the switches.
TEST(EngineConfig, OptionalPartsFollowTheSwitchesAndTheFinishedResults)
{
    test::TempDir dir;
    const QString support = dir.file("Pellamy support");
    const QString videoLine = "pellamy_video_path=" + support + "/hd-video";
    const QString spriteLine = "pellamy_sprite_path=" + support + "/hd-sprites";
    // Selects what sits at the sprite path before a case runs: nothing, a folder, or a plain file.
    enum SpriteFolder { none, folder, file };

    // In this table, expectedHD is true only when the HD switch is on, or videos are switched on
    // with a count above zero, or sprites are switched on, complete, at version 3 and present at
    // their path. Versions 2 and 4 both fail.
    const struct {
        const char *why;
        bool useHD;
        bool hdVideos;
        qint64 videoCount;
        bool hdSprites;
        bool spritesComplete;
        qint64 spritesVersion;
        SpriteFolder spriteFolder;
        bool expectedHD;
        QString expectedEnding; // after "pellamy_smooth=true\n"
    } cases[] = {
        {"nothing", false, false, 0, false, false, 0, none, false, "\n"},
        {"backgrounds only", true, false, 0, false, false, 0, none, true, "\n"},
        {"finished videos turn HD on", false, true, 1, false, false, 0, none, true, videoLine + "\n"},
        {"videos on but none finished", false, true, 0, false, false, 0, none, false, "\n"},
        {"videos finished but switched off", false, false, 5, false, false, 0, none, false, "\n"},
        {"sprites of an older version", false, false, 0, true, true, 2, folder, false, "\n"},
        {"sprites of a newer version", false, false, 0, true, true, 4, folder, false, "\n"},
        {"sprites not complete", false, false, 0, true, false, 3, folder, false, "\n"},
        {"sprite folder missing", false, false, 0, true, true, 3, none, false, "\n"},
        {"sprites switched off", false, false, 0, false, true, 3, folder, false, "\n"},
        {"sprites ready", false, false, 0, true, true, 3, folder, true, "\n" + spriteLine},
        {"sprite path is a file: existence is enough", false, false, 0, true, true, 3, file, true,
         "\n" + spriteLine},
        {"videos and sprites", false, true, 2, true, true, 3, folder, true, videoLine + "\n" + spriteLine},
    };
    for (const auto &c : cases) {
        // Clears the support folder so a sprite folder or file left by the previous case cannot
        // change the next one.
        QDir(support).removeRecursively();
        if (c.spriteFolder == folder)
            QDir().mkpath(support + "/hd-sprites");
        else if (c.spriteFolder == file)
            test::writeFile(support + "/hd-sprites", "x");
        EngineSettings settings = settingsIn(support);
        settings.hdVideos = c.hdVideos;
        settings.hdVideoCount = c.videoCount;
        settings.hdSprites = c.hdSprites;
        settings.spritesComplete = c.spritesComplete;
        settings.spritesVersion = c.spritesVersion;

        const QString text = engineConfig(settings, dir.file("game"), c.useHD);

        // Builds the fixed HD lines and appends the case's ending. For example, in "finished
        // videos turn HD on" the text must end with "pellamy_hd=true", the hd path and smooth
        // lines, then the video path line and a newline.
        const QString hdLines = QStringLiteral("pellamy_hd=%1\npellamy_hd_path=%2/hd\npellamy_smooth=true\n")
                                    .arg(c.expectedHD ? "true" : "false", support);
        EXPECT_TRUE(text.endsWith(hdLines + c.expectedEnding)) << c.why << "\n" << qPrintable(text);
    }
}

TEST(EngineConfig, SmoothPictureOffIsWrittenTwiceAndFullScreenOffOnce)
{
    EngineSettings settings = settingsIn(QStringLiteral("/s"));
    settings.smoothPicture = false;

    const QString text = engineConfig(settings, QStringLiteral("/g"), false);

    // The default full-screen value shows up as fullscreen=false, directly before the filtering
    // line that smoothPicture controls.
    EXPECT_TRUE(text.contains("\nfullscreen=false\nfiltering=false\n")) << qPrintable(text);
    EXPECT_TRUE(text.endsWith("\npellamy_smooth=false\n\n")) << qPrintable(text);
    // Lines are separated by "\n" alone, with no carriage returns.
    EXPECT_FALSE(text.contains('\r'));
}

} // namespace
} // namespace pellamy

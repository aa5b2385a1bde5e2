/*
 * Checks, with GoogleTest, the pure functions that turn the app's state into user-facing strings
 * and numbers: progress, time estimates, card titles and subtitles, disc names, typed paths, the
 * mount-table parser, balanced wrap widths and the file-chooser theme. Most tests are
 * table-driven: a local struct array of inputs and expected texts, looped with the input streamed
 * into the failure message so a failing row names itself. Functions that would touch the system
 * take it as arguments (a mount table, environment and existence lambdas, a base folder), so fixed
 * data drives them. A few checks also read the real machine: the home folder, the live mount table
 * and installed fonts.
 */
#include "ui/Texts.h"
#include "ui/TypedPath.h"
#include "ui/MountedMedia.h"
#include "ui/BalancedWrap.h"
#include "ui/DesktopChoosers.h"

#include <QTextLayout>

#include <QDir>

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>

using namespace pellamy::ui;

namespace {
// Decodes each literal as UTF-8, so expected texts with the ellipsis, middle dot or dashes compare
// exactly with what the functions return.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}
} // namespace

// The first argument gates the text: false, or a zero second argument, gives an empty string. The
// third argument changes the estimate: with 3 and none the text says about 2 hours, and with 300
// and 3000 it says about 1 hour.
TEST(EnhanceTexts, AProcessorOnlyMachineIsToldHowLongInHours)
{
    EXPECT_EQ(cpuOnlyText(false, 300, std::nullopt), QString());
    EXPECT_EQ(cpuOnlyText(true, 0, std::nullopt), QString());
    EXPECT_EQ(cpuOnlyText(true, 3, std::nullopt),
              QStringLiteral("No graphics card Pellamy can use was found, so the processor does the work: about 2 hours "
                             "on this computer."));
    EXPECT_EQ(cpuOnlyText(true, 300, 3000), QStringLiteral("No graphics card Pellamy can use was found, so the "
                                                           "processor does the work: about 1 hour on this computer."));
}

// Without a third argument the result is done divided by total. A zero or negative total gives 0
// instead of dividing.
TEST(EnhanceTexts, ProgressFraction)
{
    EXPECT_EQ(progressFraction(0, 0), 0.0);
    EXPECT_EQ(progressFraction(5, 0), 0.0);
    EXPECT_EQ(progressFraction(5, -3), 0.0);
    EXPECT_EQ(progressFraction(0, 240), 0.0);
    EXPECT_DOUBLE_EQ(progressFraction(60, 240), 0.25);
    // Within the picture being made: a quarter of the third of four.
    EXPECT_DOUBLE_EQ(progressFraction(2, 4, 0.25), 0.5625);
    // The partial share is clamped to 0..1 before it is added: 7.0 counts as a whole item, giving
    // (2 + 1) / 4 = 0.75, and -1.0 counts as none, giving 2 / 4 = 0.5.
    EXPECT_DOUBLE_EQ(progressFraction(2, 4, 7.0), 0.75);
    EXPECT_DOUBLE_EQ(progressFraction(2, 4, -1.0), 0.5);
    // A zero total still wins over any partial share.
    EXPECT_EQ(progressFraction(0, 0, 0.5), 0.0);
    // Not clamped: a count past its total shows as such.
    EXPECT_DOUBLE_EQ(progressFraction(300, 240), 1.25);
}

// The percent is cut toward zero, not rounded: 0.999 gives 99 and 0.0049 gives 0. Yet 29/100 times
// 100 lands just below 29 in doubles, and must still read 29, so a bare floor of the product would
// fail these rows.
TEST(EnhanceTexts, AccessibleValueCutsTowardsZero)
{
    const struct {
        double fraction;
        const char *text;
    } rows[] = {
        {0.0, "0 percent"}, {0.999, "99 percent"}, {0.5, "50 percent"}, {1.0, "100 percent"}, {0.0049, "0 percent"},
        // Whole shares whose product with 100 falls just short in binary.
        {progressFraction(29, 100), "29 percent"}, {progressFraction(57, 100), "57 percent"},
        {progressFraction(7, 700), "1 percent"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(progressAccessibleValue(row.fraction), u(row.text)) << row.fraction;
}

// No value gives an empty string. Anything under 60 seconds, negatives included, reads as less
// than a minute. Otherwise minutes are rounded with halves up: 89 s is 1.48 and gives 1, 90 s is
// 1.5 and gives 2, and 7290 s is 121.5 and gives 122. There is no hours form here, unlike
// videoSubtitle.
TEST(EnhanceTexts, TimeLeft)
{
    const struct {
        std::optional<std::int64_t> seconds;
        const char *text;
    } rows[] = {
        {std::nullopt, ""},
        {-5, "less than a minute left"},
        {0, "less than a minute left"},
        {59, "less than a minute left"},
        {60, "about 1 minute left"},
        {89, "about 1 minute left"},
        {90, "about 2 minutes left"},
        {149, "about 2 minutes left"},
        {150, "about 3 minutes left"},
        {3600, "about 60 minutes left"},
        {7290, "about 122 minutes left"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(timeLeftText(row.seconds), u(row.text)) << row.seconds.value_or(-999);
}

// The stage text shows until done and total are both positive, so 3 of 0 still shows it. From then
// on the text is the count form. An empty stage with nothing done gives an empty string.
TEST(EnhanceTexts, CounterShowsStageUntilTheFirstPicture)
{
    const QString stage = u("Reading your disc…");
    EXPECT_EQ(backgroundCounterText(0, 0, stage), stage);
    EXPECT_EQ(backgroundCounterText(0, 240, stage), stage);
    EXPECT_EQ(backgroundCounterText(3, 0, stage), stage);
    EXPECT_EQ(backgroundCounterText(1, 240, stage), u("1 of 240 backgrounds"));
    EXPECT_EQ(backgroundCounterText(12, 240, stage), u("12 of 240 backgrounds"));
    EXPECT_EQ(backgroundCounterText(1200, 1500, stage), u("1200 of 1500 backgrounds"));
    EXPECT_EQ(backgroundCounterText(0, 0, {}), QString());
}

TEST(WelcomeTexts, DropZoneTitleAndCopyProgress)
{
    EXPECT_EQ(dropZoneTitle(false), u("Drop your disc or ISO here"));
    EXPECT_EQ(dropZoneTitle(true), u("Copying the game from your disc…"));

    // A zero total gives no text. Bytes are shown in decimal megabytes, cut down: 312,499,999
    // bytes gives 312 MB. The 1.46e9 total is shown in GB with one decimal, as 1.5.
    EXPECT_EQ(copyProgressText(0, 0), QString());
    EXPECT_EQ(copyProgressText(0, 598'000'000), u("0 MB of 598 MB"));
    EXPECT_EQ(copyProgressText(312'499'999, 598'000'000), u("312 MB of 598 MB"));
    EXPECT_EQ(copyProgressText(598'000'000, 1'460'000'000), u("598 MB of 1.5 GB"));
}

TEST(ReadyTexts, HeroBadgeAndPlayButton)
{
    // The HD badge needs both the flag and a positive count; either one alone falls back to the
    // original-graphics badge.
    EXPECT_EQ(heroBadgeText(true, 0), u("ORIGINAL GRAPHICS"));
    EXPECT_EQ(heroBadgeText(false, 300), u("ORIGINAL GRAPHICS"));
    EXPECT_EQ(heroBadgeText(true, 1), u("HD BACKGROUNDS READY"));
    EXPECT_EQ(playButtonText(false), u("Play"));
    EXPECT_EQ(playButtonText(true), u("Playing…"));
}

// While enhancing, the subtitle counts done of total and ignores the finished count. Otherwise a
// positive count offers a redo with that count. A zero count gives the first-run title.
TEST(ReadyTexts, BackgroundCard)
{
    const struct {
        bool isEnhancing;
        std::int64_t done, total, count;
        const char *title;
        const char *subtitle;
    } rows[] = {
        {true, 12, 240, 40, "Sculpting in HD…", "12 of 240 scenes"},
        {true, 0, 0, 0, "Sculpting in HD…", "0 of 0 scenes"},
        {false, 12, 240, 300, "Re-sculpt HD", "300 scenes ready"},
        {false, 0, 0, 1, "Re-sculpt HD", "1 scene ready"},
        {false, 0, 0, 0, "Make HD backgrounds", "Runs on this computer"},
    };
    for (const auto &row : rows) {
        const CardText card = backgroundCardText(row.isEnhancing, row.done, row.total, row.count);
        // CardText is compared whole, so it must support == and both of its fields must match.
        EXPECT_EQ(card, (CardText{u(row.title), u(row.subtitle)})) << row.title << " " << row.count;
    }
}

TEST(ReadyTexts, HdBackgroundsSubtitle)
{
    // Zero and negative counts both read as not made yet.
    EXPECT_EQ(hdBackgroundsSubtitle(0), u("Not made yet"));
    EXPECT_EQ(hdBackgroundsSubtitle(-1), u("Not made yet"));
    EXPECT_EQ(hdBackgroundsSubtitle(1), u("1 re-sculpted scene"));
    EXPECT_EQ(hdBackgroundsSubtitle(1234), u("1234 re-sculpted scenes"));
}

// VideoState is filled by position, seven fields: sculpting flag, done, total, seconds left,
// switch, complete and count. Time is left out below 60 s. Below an hour it is shown in whole
// minutes cut down: 3599 s gives 59. From an hour it is shown as hours and minutes: 7384 s is 2 h
// and 184 s, which gives 2h 3m. A zero total shows the ellipsis in its place.
TEST(ReadyTexts, VideoSubtitle)
{
    const struct {
        VideoState state;
        const char *text;
    } rows[] = {
        // While sculpting: the count, and the time once there is a minute or more.
        {{true, 3, 120, std::nullopt, true, false, 3}, "Sculpting 3 of 120"},
        {{true, 0, 0, std::nullopt, true, false, 0}, "Sculpting 0 of …"},
        {{true, 3, 120, 59, true, false, 3}, "Sculpting 3 of 120"},
        {{true, 3, 120, 60, true, false, 3}, "Sculpting 3 of 120 · about 1 min left"},
        {{true, 3, 120, 3599, true, false, 3}, "Sculpting 3 of 120 · about 59 min left"},
        {{true, 3, 120, 3600, true, false, 3}, "Sculpting 3 of 120 · about 1h 0m left"},
        {{true, 3, 120, 7384, true, false, 3}, "Sculpting 3 of 120 · about 2h 3m left"},
        // Sculpting wins even with the switch off (a run winding down).
        {{true, 3, 120, std::nullopt, false, true, 3}, "Sculpting 3 of 120"},
        // Switched on but not finished.
        {{false, 0, 0, std::nullopt, true, false, 0}, "Paused — switch off and on to start"},
        {{false, 0, 0, std::nullopt, true, false, 17}, "17 done · paused — switch off and on to continue"},
        // Finished.
        {{false, 0, 0, std::nullopt, true, true, 120}, "120 videos re-sculpted"},
        {{false, 0, 0, std::nullopt, true, true, 0}, "Optional · takes a while, about 3 GB"},
        // Off.
        {{false, 0, 0, std::nullopt, false, true, 120}, "Optional · takes a while, about 3 GB"},
        {{false, 0, 0, std::nullopt, false, false, 0}, "Optional · takes a while, about 3 GB"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(videoSubtitle(row.state), u(row.text)) << row.text;
}

// While enhancing, the subtitle is stage, done and total. A zero total gives a frame count, and
// zero done gives the stage alone. An empty stage with nothing done gives an empty text.
TEST(ReadyTexts, SpriteSubtitle)
{
    const QString stage = u("Upscaling characters…");
    const struct {
        SpriteState state;
        const char *text;
    } rows[] = {
        {{true, stage, 40, 900, true, false}, "Upscaling characters… 40 of 900"},
        {{true, stage, 40, 0, true, false}, "Upscaling characters… 40 frames"},
        {{true, stage, 0, 0, true, false}, "Upscaling characters…"},
        {{true, {}, 0, 0, true, false}, ""},
        // On, not ready: the stage, or the paused text without one.
        {{false, stage, 0, 0, true, false}, "Upscaling characters…"},
        {{false, {}, 0, 0, true, false}, "Paused — switch off and on to start"},
        {{false, {}, 0, 0, true, true}, "Characters & objects re-sculpted"},
        // Groups left out for want of a palette: the player learns how they come.
        {{false, {}, 0, 0, true, true, 1}, "Characters & objects re-sculpted; 1 more once the game has shown it — then switch off and on"},
        {{false, {}, 0, 0, true, true, 12}, "Characters & objects re-sculpted; 12 more once the game has shown them — then switch off and on"},
        {{false, {}, 0, 0, false, true, 12}, "Optional · about 20 minutes"},
        {{false, {}, 0, 0, false, true}, "Optional · about 20 minutes"},
        {{false, stage, 0, 0, false, false}, "Optional · about 20 minutes"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(spriteSubtitle(row.state), u(row.text)) << row.text;
}

TEST(ReadyTexts, DiscName)
{
    // Without a disc the name is fixed. A given file name wins. Otherwise the last part of the
    // path is used, and a trailing slash is ignored, so "/media/p/NEVERHOOD/" gives NEVERHOOD.
    EXPECT_EQ(discNameText(false, u("Neverhood.iso"), u("/home/p/.local/share/Pellamy/game")), u("No disc"));
    EXPECT_EQ(discNameText(true, u("Neverhood.iso"), u("/home/p/.local/share/Pellamy/game")), u("Neverhood.iso"));
    EXPECT_EQ(discNameText(true, {}, u("/home/p/.local/share/Pellamy/game")), u("game"));
    EXPECT_EQ(discNameText(true, {}, u("/media/p/NEVERHOOD/")), u("NEVERHOOD"));
}

// The rows show what is done to the input. Outer spaces and one pair of quotes are stripped. A
// leading ~ becomes the home folder. A file URL is decoded, with %20 becoming a space. Relative
// paths are resolved against the second argument, so "../iso" from /srv gives /iso. Trailing
// slashes are cleaned off. Blank input gives a null string.
TEST(OpenPanelTexts, TypedPathIsWhatAPersonMeans)
{
    const QString home = QDir::homePath();
    const struct {
        const char *typed;
        QString path;
    } rows[] = {
        {"", QString()},
        {"   ", QString()},
        {"/media/cdrom", QStringLiteral("/media/cdrom")},
        {"  /media/cdrom/  ", QStringLiteral("/media/cdrom")},
        {"Games/neverhood.iso", QStringLiteral("/srv/Games/neverhood.iso")},
        {"../iso", QStringLiteral("/iso")},
        {"~", home},
        {"~/Neverhood", home + QStringLiteral("/Neverhood")},
        {"\"/home/me/My Games/nh.iso\"", QStringLiteral("/home/me/My Games/nh.iso")},
        {"'/tmp/nh.iso'", QStringLiteral("/tmp/nh.iso")},
        {"file:///home/me/My%20Games/nh.iso", QStringLiteral("/home/me/My Games/nh.iso")},
    };
    for (const auto &row : rows)
        EXPECT_EQ(typedPath(u(row.typed), QStringLiteral("/srv")), row.path) << row.typed;
}

// The mount point is the fifth field, with octal escapes decoded. Only points strictly below
// /media/, /run/media/ or /mnt/ are kept, so /, /proc, the bare /media and /mnt, and /srv/media/x
// drop out. /mnt/nas is mounted twice yet appears once, and the malformed last line is skipped.
// The label is the last path component, and results keep table order.
TEST(OpenPanelPlaces, TheUsersMediaComeFromTheMountTableAlone)
{
    // Lines as the kernel writes them: a space in a label is "\040".
    const QByteArray table = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                             "25 22 0:21 / /proc rw - proc proc rw\n"
                             "90 22 11:0 / /media/p/NEVERHOOD ro,nosuid shared:40 - iso9660 /dev/sr0 ro\n"
                             "91 22 8:17 / /run/media/p/My\\040Games rw - vfat /dev/sdb1 rw\n"
                             "92 22 0:50 / /mnt/nas rw - nfs4 nas:/share rw\n"
                             "93 22 0:51 / /mnt rw - tmpfs tmpfs rw\n"
                             "94 22 0:52 / /media rw - tmpfs tmpfs rw\n"
                             "95 22 0:53 / /srv/media/x rw - tmpfs tmpfs rw\n"
                             "96 92 0:54 / /mnt/nas rw - tmpfs tmpfs rw\n"
                             "truncated line\n";
    const std::vector<MountedMedium> expected{
        {u("NEVERHOOD"), u("/media/p/NEVERHOOD")},
        {u("My Games"), u("/run/media/p/My Games")},
        {u("nas"), u("/mnt/nas")},
    };
    EXPECT_EQ(mountedMedia(table), expected);
    // This machine's own table reads without error; its entries are all user media.
    for (const MountedMedium &medium : mountedMedia())
        EXPECT_TRUE(medium.path.startsWith(u("/media/")) || medium.path.startsWith(u("/run/media/"))
                    || medium.path.startsWith(u("/mnt/")))
            << qPrintable(medium.path);
}

TEST(OpenPanelTexts, Hint)
{
    // With no selection the hint says the folder will be opened. With a selection it stays silent
    // unless the second flag reports a missing path.
    EXPECT_EQ(openPanelHint(false, false), u("Nothing selected: Open takes this folder."));
    EXPECT_EQ(openPanelHint(true, false), QString());
    EXPECT_EQ(openPanelHint(true, true), u("There is no file or folder at that path."));
}

// One of a thing reads as one: "1 scene ready", never "1 scenes ready".
TEST(ReadyTexts, SingularForOne)
{
    // The singular is chosen from the number shown: a total of 1 gives "background", and 0 of 1
    // still says "scene" because the total decides.
    EXPECT_EQ(backgroundCounterText(1, 1, QString()), u("1 of 1 background"));
    EXPECT_EQ(backgroundCardText(true, 0, 1, 0).subtitle, u("0 of 1 scene"));
    EXPECT_EQ(backgroundCardText(false, 0, 0, 1).subtitle, u("1 scene ready"));
    EXPECT_EQ(hdBackgroundsSubtitle(1), u("1 re-sculpted scene"));
    // The designated initializers leave the other fields at their defaults, and the expected text
    // is the finished form with a count of 1.
    EXPECT_EQ(videoSubtitle({.hdVideos = true, .videoComplete = true, .hdVideoCount = 1}), u("1 video re-sculpted"));
    EXPECT_EQ(spriteSubtitle({.isEnhancingSprites = true, .spriteStage = u("Dumping"), .spriteDone = 1}),
              u("Dumping 1 frame"));
    EXPECT_EQ(hdBackgroundsSubtitle(2), u("2 re-sculpted scenes"));
}

TEST(ReadyTexts, ConfirmationsSayWhatIsLost)
{
    // The redo message names how many backgrounds are lost. The change message joins the kinds
    // still running with commas and a final "and".
    EXPECT_EQ(redoConfirmation(1).message,
              u("This throws away the 1 HD background already made and makes them all again, which takes hours on "
                "this computer."));
    const struct {
        bool backgrounds, characters, videos;
        const char *work;
    } rows[] = {
        {true, false, false, "backgrounds"},
        {false, true, true, "characters and videos"},
        {true, true, true, "backgrounds, characters and videos"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(changeConfirmation(row.backgrounds, row.characters, row.videos).message,
                  u("Pellamy is still making HD ") + u(row.work)
                      + u(" for this disc. Changing stops that work and removes the game copy; what is finished stays."))
            << row.work;
}

namespace {
// Counts the lines Qt word wrap makes at a given width. Each created line gets the width, and the
// increment runs only after a valid line, so the count stops at the first invalid one. beginLayout
// and endLayout must bracket the createLine calls.
int lineCount(const QString &text, const QFont &font, qreal width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine(), ++lines)
        line.setLineWidth(width);
    layout.endLayout();
    return lines;
}
} // namespace

// Balanced wrapping keeps the number of lines and is the narrowest width
// that does: any narrower and a line more is needed. The last line then holds
// its share of the words, not one left over.
TEST(Wrapping, BalancedWidthKeepsTheLinesAndEvensThem)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    const QString notice = u("Pellamy includes nothing from the game. You need your own original copy of The Neverhood.");
    for (const qreal maximum : {560.0, 420.0, 300.0, 180.0}) {
        const qreal balanced = balancedWidth(notice, font, maximum);
        EXPECT_LE(balanced, maximum);
        // Each width must keep the line count, while 3 px narrower must add a line. That shows the
        // width is near the narrowest that still fits.
        EXPECT_EQ(lineCount(notice, font, balanced), lineCount(notice, font, maximum)) << maximum;
        // (within the pixel and a half of slack it keeps for rounding)
        EXPECT_GT(lineCount(notice, font, balanced - 3), lineCount(notice, font, maximum)) << maximum;
    }
    // One line: as wide as the text itself.
    const qreal word = balancedWidth(u("Change"), font, 400);
    // A single word fits on one line narrower than 100 px, well under the 400 allowed.
    EXPECT_LT(word, 100);
    EXPECT_EQ(lineCount(u("Change"), font, word), 1);
    // Empty text returns the maximum unchanged.
    EXPECT_EQ(balancedWidth(QString(), font, 400), 400);
}

// The desktop's own choosers come through the portal where the session has
// one, unless a theme was asked for or Plasma shows its own.
TEST(DesktopChoosers, PortalWhereTheSessionHasOne)
{
    // The environment and file checks are passed in as lambdas, so each row fakes a machine. The
    // portal theme is chosen only if four things hold. A session bus is found, either from its
    // address variable or from the socket under XDG_RUNTIME_DIR. The portal service file exists.
    // No QT_QPA_PLATFORMTHEME is set. The current desktop is not KDE. In every other case the
    // result is empty.
    const QString service = QStringLiteral("/usr/share/dbus-1/services/org.freedesktop.portal.Desktop.service");
    const struct {
        const char *name;
        std::map<std::string, QByteArray> env;
        bool portalInstalled;
        QByteArray theme;
    } rows[] = {
        {"GNOME session with a portal", {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus"}, {"XDG_CURRENT_DESKTOP", "GNOME"}}, true, "xdgdesktopportal"},
        {"bus found in the runtime folder", {{"XDG_RUNTIME_DIR", "/run/user/1000"}}, true, "xdgdesktopportal"},
        {"no portal installed", {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus"}}, false, ""},
        {"no session bus", {}, true, ""},
        {"the user's own theme", {{"DBUS_SESSION_BUS_ADDRESS", "x"}, {"QT_QPA_PLATFORMTHEME", "gtk3"}}, true, ""},
        {"Plasma", {{"DBUS_SESSION_BUS_ADDRESS", "x"}, {"XDG_CURRENT_DESKTOP", "KDE"}}, true, ""},
    };
    for (const auto &row : rows) {
        const auto env = [&](const char *name) {
            const auto found = row.env.find(name);
            return found == row.env.end() ? QByteArray() : found->second;
        };
        const auto exists = [&](const QString &path) {
            // The bus socket always exists here, so the no-session-bus row differs only in lacking
            // both environment variables.
            return (row.portalInstalled && path == service) || path == QStringLiteral("/run/user/1000/bus");
        };
        EXPECT_EQ(portalTheme(env, exists), row.theme) << row.name;
    }
}

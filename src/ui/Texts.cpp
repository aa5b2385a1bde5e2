/*
 * Builds each state-dependent screen text from plain values. Numbers are written by number(), and
 * singular or plural nouns are picked by noun() from a count. Each function tests its cases in a
 * fixed order, so the first case that applies wins and later ones are never reached for that
 * state.
 */
#include "Texts.h"

#include "base/ByteSize.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace pellamy::ui {

namespace {

QString number(std::int64_t n)
{
    // Plain decimal, never grouped: "1200 scenes ready", not "1,200".
    return QString::number(static_cast<qlonglong>(n));
}

// The noun that goes with `n`: "scene" for 1, "scenes" otherwise.
QString noun(std::int64_t n, const char *one, const char *many)
{
    return QString::fromUtf8(n == 1 ? one : many);
}

} // namespace

double progressFraction(std::int64_t done, std::int64_t total, double picture)
{
    // A zero or negative total gives 0, which also keeps the division below from dividing by zero.
    if (total < 1)
        return 0.0;
    // Only the share of the current picture is clamped. Done 3 of a total of 10 with picture 0.5
    // gives 0.35, while a done count above the total can pass 1.
    return (double(done) + std::clamp(picture, 0.0, 1.0)) / double(total);
}

QString progressAccessibleValue(double fraction)
{
    // Cut towards zero, which is what a screen reader should hear: 99.9 % is
    // not yet 100. The nudge keeps a whole share such as 29 of 100 from
    // reading 28, as 0.29 * 100 lands just below 29 in binary.
    const double percent = fraction * 100.0;
    // A fraction of 0.999 gives 99.9, which casts to 99. A fraction of -0.005 gives -0.5, which is
    // nudged away from zero and still casts to 0.
    const double nudge = percent < 0 ? -1e-9 : 1e-9;
    return number(static_cast<std::int64_t>(percent + nudge)) + QStringLiteral(" percent");
}

QString timeLeftText(std::optional<std::int64_t> secondsLeft)
{
    if (!secondsLeft)
        return {};
    const std::int64_t s = *secondsLeft;
    // Zero and negative counts also read as less than a minute.
    if (s <= 59)
        return QStringLiteral("less than a minute left");
    // Nearest whole minute, halves up (s is positive here).
    const std::int64_t minutes = (s + 30) / 60;
    if (minutes == 1)
        return QStringLiteral("about 1 minute left");
    return QStringLiteral("about ") + number(minutes) + QStringLiteral(" minutes left");
}

QString cpuOnlyText(bool onlyCpu, std::int64_t picturesLeft, std::optional<std::int64_t> secondsLeft)
{
    if (!onlyCpu || picturesLeft < 1)
        return {};
    // A 640 x 480 background enlarged four times takes some 20 to 45 minutes
    // on a processor's Vulkan driver.
    constexpr std::int64_t secondsPerPicture = 40 * 60;
    // Without a measured estimate, 3 pictures give 3 × 2400 = 7200 s.
    const std::int64_t seconds = secondsLeft ? *secondsLeft : picturesLeft * secondsPerPicture;
    // Rounds to the nearest hour, halves up, but never below 1: 7200 s gives 2 hours, and 600 s
    // gives (2400) / 3600 = 0, raised to 1.
    const std::int64_t hours = std::max<std::int64_t>(1, (seconds + 1800) / 3600);
    return QStringLiteral("No graphics card Pellamy can use was found, so the processor does the work: about ")
        + number(hours) + QLatin1Char(' ') + noun(hours, "hour", "hours") + QStringLiteral(" on this computer.");
}

QString backgroundCounterText(std::int64_t done, std::int64_t total, const QString &stage)
{
    // The stage text shows instead until a picture is done or while there is no total. The noun
    // follows the total, as in "1 of 1 background".
    if (total > 0 && done >= 1)
        return number(done) + QStringLiteral(" of ") + number(total) + QLatin1Char(' ')
            + noun(total, "background", "backgrounds");
    return stage;
}

QString openPanelHint(bool hasSelection, bool typedPathMissing)
{
    // A typed path that leads nowhere outranks whatever is selected.
    if (typedPathMissing)
        return QStringLiteral("There is no file or folder at that path.");
    return hasSelection ? QString() : QStringLiteral("Nothing selected: Open takes this folder.");
}

QString dropZoneTitle(bool busy)
{
    return busy ? QStringLiteral("Copying the game from your disc…")
                : QStringLiteral("Drop your disc or ISO here");
}

QString copyProgressText(std::int64_t bytesDone, std::int64_t bytesTotal)
{
    return pellamy::ByteSize::progressText(bytesDone, bytesTotal);
}

QString heroBadgeText(bool hdEnabled, std::int64_t hdImageCount)
{
    // A count of zero keeps the original badge even with HD switched on.
    return hdEnabled && hdImageCount > 0 ? QStringLiteral("HD BACKGROUNDS READY")
                                         : QStringLiteral("ORIGINAL GRAPHICS");
}

QString playButtonText(bool isPlaying)
{
    return isPlaying ? QStringLiteral("Playing…") : QStringLiteral("Play");
}

CardText backgroundCardText(bool isEnhancing, std::int64_t done, std::int64_t total,
                            std::int64_t hdImageCount)
{
    // While enhancing, the counts are shown as given, even a total of 0.
    if (isEnhancing)
        return {QStringLiteral("Sculpting in HD…"),
                number(done) + QStringLiteral(" of ") + number(total) + QLatin1Char(' ') + noun(total, "scene", "scenes")};
    if (hdImageCount > 0)
        return {QStringLiteral("Re-sculpt HD"),
                number(hdImageCount) + QLatin1Char(' ') + noun(hdImageCount, "scene ready", "scenes ready")};
    return {QStringLiteral("Make HD backgrounds"), QStringLiteral("Runs on this computer")};
}

QString hdBackgroundsSubtitle(std::int64_t hdImageCount)
{
    if (hdImageCount < 1)
        return QStringLiteral("Not made yet");
    return number(hdImageCount) + QLatin1Char(' ') + noun(hdImageCount, "re-sculpted scene", "re-sculpted scenes");
}

QString videoSubtitle(const VideoState &v)
{
    if (v.isEnhancingVideos) {
        QString text = QStringLiteral("Sculpting ") + number(v.videoDone) + QStringLiteral(" of ")
            + (v.videoTotal >= 1 ? number(v.videoTotal) : QStringLiteral("…"));
        // Estimates under a minute, or none at all, add nothing.
        if (v.videoSecondsLeft && *v.videoSecondsLeft >= 60) {
            const std::int64_t s = *v.videoSecondsLeft;
            text += QStringLiteral(" · about ");
            // Minutes are truncated: 150 s reads "about 2 min left", and 3700 s reads "about 1h 1m
            // left".
            if (s < 3600)
                text += number(s / 60) + QStringLiteral(" min left");
            else
                text += number(s / 3600) + QStringLiteral("h ") + number((s % 3600) / 60)
                    + QStringLiteral("m left");
        }
        return text;
    }
    // Switched on, not complete and not running reads as paused; this is checked before the
    // finished count.
    if (v.hdVideos && !v.videoComplete) {
        if (v.hdVideoCount < 1)
            return QStringLiteral("Paused — switch off and on to start");
        return number(v.hdVideoCount) + QStringLiteral(" done · paused — switch off and on to continue");
    }
    if (v.hdVideos && v.hdVideoCount >= 1)
        return number(v.hdVideoCount) + QLatin1Char(' ') + noun(v.hdVideoCount, "video re-sculpted", "videos re-sculpted");
    return QStringLiteral("Optional · takes a while, about 3 GB");
}

QString spriteSubtitle(const SpriteState &s)
{
    if (s.isEnhancingSprites) {
        // With a known total the line reads "stage 3 of 10". With no total but some frames done it
        // reads "stage 4 frames". Otherwise it shows the stage alone.
        if (s.spriteTotal >= 1)
            return s.spriteStage + QLatin1Char(' ') + number(s.spriteDone) + QStringLiteral(" of ")
                + number(s.spriteTotal);
        if (s.spriteDone >= 1)
            return s.spriteStage + QLatin1Char(' ') + number(s.spriteDone) + QLatin1Char(' ')
                + noun(s.spriteDone, "frame", "frames");
        return s.spriteStage;
    }
    if (s.hdSprites && !s.spritesReady)
        return s.spriteStage.isEmpty() ? QStringLiteral("Paused — switch off and on to start") : s.spriteStage;
    if (s.hdSprites && s.groupsToCome >= 1)
        return QStringLiteral("Characters & objects re-sculpted; ") + number(s.groupsToCome)
            + noun(s.groupsToCome, " more once the game has shown it", " more once the game has shown them")
            + QStringLiteral(" — then switch off and on");
    if (s.hdSprites)
        return QStringLiteral("Characters & objects re-sculpted");
    return QStringLiteral("Optional · about 20 minutes");
}

Confirmation redoConfirmation(std::int64_t hdImageCount)
{
    return {QStringLiteral("Re-sculpt every background?"),
            QStringLiteral("This throws away the ") + number(hdImageCount) + QLatin1Char(' ')
                + noun(hdImageCount, "HD background", "HD backgrounds")
                + QStringLiteral(" already made and makes them all again, which takes hours on this computer."),
            QStringLiteral("Re-sculpt"), QStringLiteral("Keep them")};
}

Confirmation changeConfirmation(bool backgrounds, bool characters, bool videos)
{
    QStringList work;
    if (backgrounds)
        work << QStringLiteral("backgrounds");
    if (characters)
        work << QStringLiteral("characters");
    if (videos)
        work << QStringLiteral("videos");
    // One kind stands alone, two are joined with "and", and three read "a, b and c".
    QString what = work.value(0);
    if (work.size() == 2)
        what += QStringLiteral(" and ") + work[1];
    else if (work.size() == 3)
        what += QStringLiteral(", ") + work[1] + QStringLiteral(" and ") + work[2];
    return {QStringLiteral("Stop the HD work and change the disc?"),
            QStringLiteral("Pellamy is still making HD ") + what
                + QStringLiteral(" for this disc. Changing stops that work and removes the game copy; what is "
                                 "finished stays."),
            QStringLiteral("Stop and change"), QStringLiteral("Keep working")};
}

QString discNameText(bool hasDisc, const QString &rememberedName, const QString &sourcePath)
{
    if (!hasDisc)
        return QStringLiteral("No disc");
    if (!rememberedName.isEmpty())
        return rememberedName;
    // cleanPath drops a trailing slash, so "/games/disc1/" gives the folder name "disc1".
    return QFileInfo(QDir::cleanPath(sourcePath)).fileName();
}

} // namespace pellamy::ui

#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// Every text of the screens that depends on the model's state. The views only
// pass plain values in and show what comes out, so the rules live here where a
// table of cases can check them.
namespace pellamy::ui {

// Share of the background run that is done; 0 while the total is not known yet.
// `picture` is how much of the picture being made is done (0 to 1): on a
// computer without a graphics card one picture can take most of an hour,
// and the bar moves with it. Not clamped: the bar draws whatever the counts say.
double progressFraction(std::int64_t done, std::int64_t total, double picture = 0.0);

// What the progress bar tells assistive technologies: "N percent", N cut
// towards zero.
QString progressAccessibleValue(double fraction);

// The estimate next to the background counter, empty while there is none.
QString timeLeftText(std::optional<std::int64_t> secondsLeft);

// What making the backgrounds means when the only device the upscaler can
// use is the processor, said before the player waits for it: "about N hours
// on this computer", from the measured estimate where there is one, else
// from `picturesLeft` at the pace of such a computer. Empty otherwise.
QString cpuOnlyText(bool onlyCpu, std::int64_t picturesLeft, std::optional<std::int64_t> secondsLeft);

// "12 of 240 backgrounds" once the first picture is done, the stage line before.
QString backgroundCounterText(std::int64_t done, std::int64_t total, const QString &stage);

// Welcome screen.
QString dropZoneTitle(bool busy);
// Bytes copied so far while a disc is being installed, e.g. "312 MB of 598 MB".
QString copyProgressText(std::int64_t bytesDone, std::int64_t bytesTotal);

// The open panel's line beside its buttons: what Open will take, or why a
// typed path went nowhere.
QString openPanelHint(bool hasSelection, bool typedPathMissing);

// Ready screen: the hero.
QString heroBadgeText(bool hdEnabled, std::int64_t hdImageCount);
QString playButtonText(bool isPlaying);

struct CardText {
    QString title;
    QString subtitle;
    bool operator==(const CardText &) const = default;
};
CardText backgroundCardText(bool isEnhancing, std::int64_t done, std::int64_t total,
                            std::int64_t hdImageCount);

// Ready screen: the settings column.
QString hdBackgroundsSubtitle(std::int64_t hdImageCount);

struct VideoState {
    bool isEnhancingVideos = false;
    std::int64_t videoDone = 0;
    std::int64_t videoTotal = 0;
    std::optional<std::int64_t> videoSecondsLeft;
    bool hdVideos = false;
    bool videoComplete = false;
    std::int64_t hdVideoCount = 0;
};
QString videoSubtitle(const VideoState &state);

struct SpriteState {
    bool isEnhancingSprites = false;
    QString spriteStage;
    std::int64_t spriteDone = 0;
    std::int64_t spriteTotal = 0;
    bool hdSprites = false;
    bool spritesReady = false;
    std::int64_t groupsToCome = 0;
};
QString spriteSubtitle(const SpriteState &state);

// What the ready screen asks before an action that throws work away.
struct Confirmation {
    QString title;
    QString message;
    QString confirm; // the button that goes ahead
    QString cancel;  // the button that keeps everything as it is
    bool operator==(const Confirmation &) const = default;
};
// Before "Re-sculpt HD" throws away the `hdImageCount` finished backgrounds.
Confirmation redoConfirmation(std::int64_t hdImageCount);
// Before "Change" while HD work on the disc runs.
Confirmation changeConfirmation(bool backgrounds, bool characters, bool videos);

// The disc row: the remembered name of what the player chose, else the name of
// the installed copy's folder, "No disc" without a game.
QString discNameText(bool hasDisc, const QString &rememberedName, const QString &sourcePath);

} // namespace pellamy::ui

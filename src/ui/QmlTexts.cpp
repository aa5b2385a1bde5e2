/*
 * QML-facing wrappers over the text functions of Texts.h and over balancedWidth(). Most methods
 * pass their arguments straight through; the conversions happen here. A QVariant from QML becomes
 * an optional number, a Confirmation becomes a map, and a card's title and subtitle are offered as
 * two separate calls. The only logic of this file's own is stripping mnemonics, naming key
 * sequences and reading a disc's source as a path.
 */
#include "QmlTexts.h"

#include "BalancedWrap.h"
#include "Texts.h"

#include <QDir>
#include <QKeySequence>

namespace ui = pellamy::ui;

namespace {

// Undefined or null from QML, or anything that does not convert, gives no value; 12 gives 12.
std::optional<std::int64_t> optionalNumber(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool ok = false;
    const qlonglong n = value.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

QVariantMap toMap(const ui::Confirmation &c)
{
    // These keys are the names QML reads the confirmation's texts by.
    return {{QStringLiteral("title"), c.title},
            {QStringLiteral("message"), c.message},
            {QStringLiteral("confirm"), c.confirm},
            {QStringLiteral("cancel"), c.cancel}};
}

} // namespace

QVariantMap QmlTexts::redoConfirmation(qint64 hdImageCount) const
{
    return toMap(ui::redoConfirmation(hdImageCount));
}

QVariantMap QmlTexts::changeConfirmation(bool backgrounds, bool characters, bool videos) const
{
    return toMap(ui::changeConfirmation(backgrounds, characters, videos));
}

double QmlTexts::progressFraction(qint64 done, qint64 total, double picture) const
{
    return ui::progressFraction(done, total, picture);
}

QString QmlTexts::progressAccessibleValue(double fraction) const
{
    return ui::progressAccessibleValue(fraction);
}

QString QmlTexts::timeLeft(const QVariant &secondsLeft) const
{
    // An unknown time arrives as undefined or null and is passed on as no value.
    return ui::timeLeftText(optionalNumber(secondsLeft));
}

QString QmlTexts::cpuOnly(bool onlyCpu, qint64 picturesLeft, const QVariant &secondsLeft) const
{
    return ui::cpuOnlyText(onlyCpu, picturesLeft, optionalNumber(secondsLeft));
}

QString QmlTexts::backgroundCounter(qint64 done, qint64 total, const QString &stage) const
{
    return ui::backgroundCounterText(done, total, stage);
}

QString QmlTexts::dropZoneTitle(bool busy) const
{
    return ui::dropZoneTitle(busy);
}

QString QmlTexts::copyProgress(qint64 bytesDone, qint64 bytesTotal) const
{
    return ui::copyProgressText(bytesDone, bytesTotal);
}

QString QmlTexts::openPanelHint(bool hasSelection, bool typedPathMissing) const
{
    return ui::openPanelHint(hasSelection, typedPathMissing);
}

QString QmlTexts::heroBadge(bool hdEnabled, qint64 hdImageCount) const
{
    return ui::heroBadgeText(hdEnabled, hdImageCount);
}

QString QmlTexts::playButton(bool isPlaying) const
{
    return ui::playButtonText(isPlaying);
}

QString QmlTexts::backgroundCardTitle(bool isEnhancing, qint64 done, qint64 total, qint64 hdImageCount) const
{
    // The title and the subtitle are separate calls, so each one builds the whole card text and
    // keeps its own part.
    return ui::backgroundCardText(isEnhancing, done, total, hdImageCount).title;
}

QString QmlTexts::backgroundCardSubtitle(bool isEnhancing, qint64 done, qint64 total, qint64 hdImageCount) const
{
    return ui::backgroundCardText(isEnhancing, done, total, hdImageCount).subtitle;
}

QString QmlTexts::hdBackgroundsSubtitle(qint64 hdImageCount) const
{
    return ui::hdBackgroundsSubtitle(hdImageCount);
}

QString QmlTexts::videoSubtitle(bool isEnhancingVideos, qint64 videoDone, qint64 videoTotal,
                                const QVariant &videoSecondsLeft, bool hdVideos, bool videoComplete,
                                qint64 hdVideoCount) const
{
    // The braces fill the struct in member order, so the arguments must stay in that order.
    return ui::videoSubtitle({isEnhancingVideos, videoDone, videoTotal, optionalNumber(videoSecondsLeft),
                              hdVideos, videoComplete, hdVideoCount});
}

QString QmlTexts::spriteSubtitle(bool isEnhancingSprites, const QString &spriteStage, qint64 spriteDone,
                                 qint64 spriteTotal, bool hdSprites, bool spritesReady,
                                 qint64 groupsToCome) const
{
    // The same member-order rule holds here.
    return ui::spriteSubtitle({isEnhancingSprites, spriteStage, spriteDone, spriteTotal, hdSprites, spritesReady, groupsToCome});
}

QString QmlTexts::discName(bool hasDisc, const QString &rememberedName, const QVariant &source) const
{
    const QUrl url = source.toUrl();
    const QString path = url.isLocalFile() ? url.toLocalFile() : source.toString();
    return ui::discNameText(hasDisc, rememberedName, path);
}

QUrl QmlTexts::folderUrl(const QString &base, const QString &name) const
{
    // An absolute `name` is returned as it is, without `base`.
    return QUrl::fromLocalFile(QDir(base).filePath(name));
}

QString QmlTexts::withoutMnemonic(const QString &title) const
{
    QString shown = title;
    // "&&" stands for a literal ampersand, so it is swapped out before single ampersands are
    // removed: "Save && &Quit" becomes "Save & Quit".
    return shown.replace(QLatin1String("&&"), QLatin1String("\x01")).remove(QLatin1Char('&')).replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

qreal QmlTexts::balancedWidth(const QString &text, const QFont &font, qreal maximumWidth) const
{
    return ui::balancedWidth(text, font, maximumWidth);
}

QString QmlTexts::keys(const QVariant &shortcut) const
{
    // A standard key arrives as its number; anything else as a sequence text.
    bool isNumber = false;
    // A name such as "Ctrl+S" fails to convert and is taken as sequence text.
    const int standardKey = shortcut.toInt(&isNumber);
    const QKeySequence sequence = isNumber ? QKeySequence(QKeySequence::StandardKey(standardKey))
                                           : QKeySequence(shortcut.toString());
    // Native text gives the platform's names for the keys, such as "Ctrl+S".
    return sequence.toString(QKeySequence::NativeText);
}

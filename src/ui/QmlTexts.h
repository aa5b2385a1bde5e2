#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The text rules of Texts.h for the views. Optional numbers arrive as
// variants: null or undefined means "no value".
class QmlTexts : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Texts)
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE double progressFraction(qint64 done, qint64 total, double picture = 0.0) const;
    Q_INVOKABLE QString progressAccessibleValue(double fraction) const;
    Q_INVOKABLE QString timeLeft(const QVariant &secondsLeft) const;
    Q_INVOKABLE QString cpuOnly(bool onlyCpu, qint64 picturesLeft, const QVariant &secondsLeft) const;
    Q_INVOKABLE QString backgroundCounter(qint64 done, qint64 total, const QString &stage) const;

    Q_INVOKABLE QString dropZoneTitle(bool busy) const;
    Q_INVOKABLE QString copyProgress(qint64 bytesDone, qint64 bytesTotal) const;

    Q_INVOKABLE QString openPanelHint(bool hasSelection, bool typedPathMissing) const;

    Q_INVOKABLE QString heroBadge(bool hdEnabled, qint64 hdImageCount) const;
    Q_INVOKABLE QString playButton(bool isPlaying) const;
    Q_INVOKABLE QString backgroundCardTitle(bool isEnhancing, qint64 done, qint64 total, qint64 hdImageCount) const;
    Q_INVOKABLE QString backgroundCardSubtitle(bool isEnhancing, qint64 done, qint64 total, qint64 hdImageCount) const;
    Q_INVOKABLE QString hdBackgroundsSubtitle(qint64 hdImageCount) const;
    Q_INVOKABLE QString videoSubtitle(bool isEnhancingVideos, qint64 videoDone, qint64 videoTotal,
                                      const QVariant &videoSecondsLeft, bool hdVideos, bool videoComplete,
                                      qint64 hdVideoCount) const;
    Q_INVOKABLE QString spriteSubtitle(bool isEnhancingSprites, const QString &spriteStage, qint64 spriteDone,
                                       qint64 spriteTotal, bool hdSprites, bool spritesReady,
                                       qint64 groupsToCome) const;
    // {title, message, confirm, cancel} for the confirmation dialog.
    Q_INVOKABLE QVariantMap redoConfirmation(qint64 hdImageCount) const;
    Q_INVOKABLE QVariantMap changeConfirmation(bool backgrounds, bool characters, bool videos) const;
    // `source` may be a URL or a plain path.
    Q_INVOKABLE QString discName(bool hasDisc, const QString &rememberedName, const QVariant &source) const;

    // A menu title as shown: "&File" reads "File" (the & marks Alt+F).
    Q_INVOKABLE QString withoutMnemonic(const QString &title) const;

    // The width for wrapped text with even lines (see BalancedWrap.h).
    Q_INVOKABLE qreal balancedWidth(const QString &text, const QFont &font, qreal maximumWidth) const;

    // How a shortcut reads in a menu, e.g. "Ctrl+O" for the Open key.
    Q_INVOKABLE QString keys(const QVariant &shortcut) const;

    // The location of the sub-folder `name` of the folder `base`, to hand to
    // the file browser.
    Q_INVOKABLE QUrl folderUrl(const QString &base, const QString &name) const;
};

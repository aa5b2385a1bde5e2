/*
 * Gives the window's tests a property map that holds every field the views read, with the model's
 * field names, and that any test can overwrite with insert() before or while a window is shown.
 * Screen values come from the Screen enum; the other fields start empty, zero or false, except for
 * the two display switches that start on and a fixed support folder path. Each invokable operation
 * only appends one text line to calls, with its arguments written out, so a test compares the
 * whole list. chooseDisc also emits discChoiceRequested, which lets a shown window react as it
 * would to the real request.
 */
#include "FakeModel.h"

// Passing this as the first argument uses the derived-type constructor, so the map's meta-object
// includes this class's invokables and signal and QML can call them.
FakeModel::FakeModel(QObject *parent)
    : QQmlPropertyMap(this, parent)
{
    // All fields are added at once; a QML binding to a name that is missing here would read
    // undefined.
    insert({
        {QStringLiteral("screen"), int(welcome)},
        {QStringLiteral("disc"), QVariant()},
        {QStringLiteral("errorMessage"), QString()},
        {QStringLiteral("busy"), false},
        {QStringLiteral("importBytesDone"), qint64(0)},
        {QStringLiteral("importBytesTotal"), qint64(0)},
        {QStringLiteral("stage"), QString()},
        {QStringLiteral("done"), qint64(0)},
        {QStringLiteral("total"), qint64(0)},
        {QStringLiteral("secondsLeft"), QVariant()},
        {QStringLiteral("pictureProgress"), 0.0},
        {QStringLiteral("onlyCpu"), false},
        {QStringLiteral("isPlaying"), false},
        {QStringLiteral("isEnhancing"), false},
        {QStringLiteral("hdEnabled"), true},
        {QStringLiteral("smoothPicture"), true},
        {QStringLiteral("fullScreen"), false},
        {QStringLiteral("hdVideos"), false},
        {QStringLiteral("isEnhancingVideos"), false},
        {QStringLiteral("videoDone"), qint64(0)},
        {QStringLiteral("videoTotal"), qint64(0)},
        {QStringLiteral("videoSecondsLeft"), QVariant()},
        {QStringLiteral("hdSprites"), false},
        {QStringLiteral("isEnhancingSprites"), false},
        {QStringLiteral("spriteStage"), QString()},
        {QStringLiteral("spritesWaiting"), false},
        {QStringLiteral("spriteDone"), qint64(0)},
        {QStringLiteral("spriteTotal"), qint64(0)},
        {QStringLiteral("discName"), QString()},
        {QStringLiteral("videoComplete"), false},
        {QStringLiteral("spritesComplete"), false},
        {QStringLiteral("spritesVersion"), qint64(0)},
        {QStringLiteral("spritesReady"), false},
        {QStringLiteral("spriteGroupsToCome"), qint64(0)},
        {QStringLiteral("hdImageCount"), 0},
        {QStringLiteral("hdVideoCount"), 0},
        {QStringLiteral("supportDir"), QStringLiteral("/tmp/Pellamy")},
        {QStringLiteral("discInDrive"), QString()},
        {QStringLiteral("gpuChoices"), QStringList()},
        {QStringLiteral("gpuChoice"), 0},
        {QStringLiteral("gpuInUse"), QString()},
    });
}

void FakeModel::open(const QUrl &url, bool remembered)
{
    calls << QStringLiteral("open %1 %2").arg(url.toString(), remembered ? "true" : "false");
}

void FakeModel::chooseDisc()
{
    calls << QStringLiteral("chooseDisc");
    // Records before emitting, so a handler that reacts to the signal sees the call already
    // listed.
    emit discChoiceRequested();
}

void FakeModel::openDiscInDrive()
{
    calls << QStringLiteral("openDiscInDrive");
}

void FakeModel::forgetDisc()
{
    calls << QStringLiteral("forgetDisc");
}

void FakeModel::play()
{
    calls << QStringLiteral("play");
}

void FakeModel::startEnhance(bool showScreen, bool redo)
{
    calls << QStringLiteral("startEnhance %1 %2").arg(showScreen ? "true" : "false", redo ? "true" : "false");
}

void FakeModel::skipEnhance()
{
    calls << QStringLiteral("skipEnhance");
}

void FakeModel::shutdown()
{
    calls << QStringLiteral("shutdown");
}

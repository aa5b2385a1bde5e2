#pragma once

#include "enhance/HeadlessEngine.h"

#include <QImage>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>

namespace pellamy {

struct Bundle;

// The sprite pipeline: the engine, run headless, dumps every sprite frame of
// the game as a colour picture, a mask and (per group) a palette into
// workDir/sprites; the upscaler enlarges all colour pictures and all masks
// twice; each pair is recombined into a premultiplied RGBA picture; the
// results, one folder per group, replace `outDir` as a whole. Every run
// starts from scratch; `outDir` changes only at the very end, so a run that
// fails or is stopped leaves the previous result in use.
namespace SpriteEnhancer {

inline const QString readingStage = QStringLiteral("Reading animations…");
inline const QString colourStage = QStringLiteral("Sculpting characters…");
inline const QString maskStage = QStringLiteral("Smoothing edges…");
inline const QString assemblyStage = QStringLiteral("Finishing touches…");
inline const QString doneStage = QStringLiteral("Done");

// The configuration key that makes the engine dump sprites into a folder.
inline const QString dumpKey = QStringLiteral("pellamy_dump_sprites");

// The dump's count of its palettes ("own N", "recorded N", "left-out N", a
// line each), kept beside the groups in the result (the engine reads only
// the groups' folders). A group is left out while no palette is known for
// it: the game records a group's palette when it shows the group, so more
// characters become HD when they are made again after playing.
inline const QString paletteCountsName = QStringLiteral("palettes.txt");

// How many groups the result in `outDir` left out for want of a palette;
// none when it does not say (an engine that does not count them).
std::optional<qint64> groupsLeftOut(const QString &outDir);

struct Update {
    QString stage;
    qint64 done = 0;
    qint64 total = 0; // 0 while the engine dumps

    friend bool operator==(const Update &, const Update &) = default;
};

// Called with each report; the run goes on only once it has returned.
using Progress = std::function<void(const Update &)>;

// The whole pipeline. Blocking: call it on a worker thread (WorkerTask),
// which gives it and its children their low priority. Throws
// PellError::toolMissing, PellError::badData (the dump did not complete,
// hung for `stallLimit`, or the colour pass failed), PellError::system for
// files and processes, or Cancelled once stop is requested. The engine and
// the upscaler never outlive the run.
//
// `stallLimit` is there for tests; the application keeps the default.
void run(const HeadlessEngine &engine, const QString &workDir, const QString &outDir, const Bundle &bundle,
         const Progress &progress, std::stop_token stop,
         std::chrono::milliseconds stallLimit = engineStallLimit);

// One HD sprite: the colour picture at `color` with the alpha its mask at
// `mask` gives (scaled to the colour picture's size where it differs),
// written as PNG to `to`. Throws PellError::imageWrite, writing nothing when
// a picture cannot be read.
void combine(const QString &color, const QString &mask, const QString &to);
void combine(const QImage &color, const QImage &mask, const QString &to);

// The same on pictures in memory: a picture of `color`'s size in
// Format_RGBA8888_Premultiplied and the shared sRGB colour space. Mask
// values up to 47 give full transparency and from 208 full opacity, with a
// straight slope of 1.6 in between. Null when a picture is null.
QImage combined(const QImage &color, const QImage &mask);

} // namespace SpriteEnhancer
} // namespace pellamy

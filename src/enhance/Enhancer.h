#pragma once

#include "base/PellError.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stop_token>

namespace pellamy {

struct Bundle;

// The background pipeline: every full-screen background of the game, read
// straight out of its BLB archives, enlarged four times by the upscaler,
// reduced to exactly twice the game's size and stored in the HD folder as
// "<hash as %08X>.png".
//
// A picture is done (its result is in `hd`), extracted (its PNG waits in
// workDir/original) or untouched; the folders alone tell which, so a run
// stopped at any point resumes where it stood: finished pictures are never
// redone and extracted ones are not decoded again.
//
// Pictures are made as the engine shows them: a hash found in several
// archives once, from the entry with the larger time stamp; an alias not at
// all, as the engine knows its picture by the target's hash.
namespace Enhancer {

// Searched in this order; file names are matched ignoring case.
inline const QStringList archives = {QStringLiteral("i.blb"), QStringLiteral("hd.blb"),
                                     QStringLiteral("t.blb"), QStringLiteral("c.blb")};

inline const QString readingStage = QStringLiteral("Reading your disc…");
inline const QString sculptingStage = QStringLiteral("Sculpting in HD…");
inline const QString doneStage = QStringLiteral("Done");

struct Update {
    QString stage;
    int done = 0;
    int total = 0;
    std::optional<int> secondsLeft;
    // How much of the picture being made is done (0 to 1), as the upscaler
    // reports it tile by tile; one picture can take the better part of an
    // hour on a computer without a graphics card.
    double picture = 0.0;

    friend bool operator==(const Update &, const Update &) = default;
};

// How a run that went through ended. Backgrounds whose picture could not be
// made this time are `missing`; the next run tries them again.
struct Outcome {
    int total = 0;
    int missing = 0;
    // Why they are missing (the first cause met); set when `missing` is not 0.
    std::optional<PellError> cause;

    bool complete() const { return missing == 0; }
};

// Called with each report; the run goes on only once it has returned.
using Progress = std::function<void(const Update &)>;

// The whole pipeline. Blocking: call it on a worker thread (WorkerTask),
// which also gives it its low priority. Throws PellError (notTheGame when
// the folder holds no background, toolMissing, imageWrite, badData, system)
// or Cancelled once stop is requested; a running upscaler is terminated
// first, and nothing half-written is left under a final name. A run that
// had pictures to make and made none of them fails too, with its cause:
// PellError::diskFull when the disk has no room for them, else
// PellError::upscalerFailed with the upscaler's reason.
Outcome run(const QString &dataFolder, const QString &workDir, const QString &hd, const Bundle &bundle,
         const Progress &progress, std::stop_token stop);

// The upscaler's picture at `upscaledFile` drawn to exactly twice `source`,
// opaque, 8 bits per channel, in the shared sRGB colour space, with the darks
// that the upscaler wrapped round put back by comparison with the extracted
// picture at `sourceFile`. Throws PellError::imageWrite when the upscaled
// file cannot be read as a picture.
QImage reduceToTwice(const QString &upscaledFile, const QString &sourceFile, QSize source);

} // namespace Enhancer
} // namespace pellamy

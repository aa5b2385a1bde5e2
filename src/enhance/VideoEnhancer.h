#pragma once

#include "enhance/HeadlessEngine.h"
#include "base/PellError.h"

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>

namespace pellamy {

struct Bundle;

// The video pipeline: the engine, run headless, decodes every video of the
// game into workDir/video-frames, one folder of PNG frames per video with a
// "done" marker once complete. While it goes on, each complete video is
// enlarged twice by the upscaler and stored as JPEG frames in
// outDir/<video>, which appears in one step from "<video>.tmp". Finished
// videos survive a stopped run: the next run skips them and counts them as
// done.
namespace VideoEnhancer {

// The configuration key that makes the engine dump video frames into a folder.
inline const QString dumpKey = QStringLiteral("pellamy_dump_videos");

inline constexpr double jpegQuality = 0.85;

struct Update {
    qint64 done = 0;  // finished videos, those of earlier runs included
    qint64 total = 0; // the engine's announced number, or `done` when larger
    std::optional<qint64> secondsLeft;

    friend bool operator==(const Update &, const Update &) = default;
};

// Called with each report; the run goes on only once it has returned.
using Progress = std::function<void(const Update &)>;

// How a run that went through ended. A video is finished only with every
// dumped frame made; the others are `missing` and made by the next run.
struct Outcome {
    qint64 missing = 0;
    // Why (the first cause met); set when `missing` is not 0.
    std::optional<PellError> cause;

    bool complete() const { return missing == 0; }
};

// The whole pipeline. Blocking: call it on a worker thread (WorkerTask).
// Returns once the engine has ended and every complete video is handled.
// Throws PellError::toolMissing, PellError::badData (the dump made no
// progress for `stallLimit`, or the engine ended without announcing its
// videos and without bringing one), PellError::upscalerFailed (videos came
// but none could be made), PellError::system for files and processes, or
// Cancelled once stop is requested. The engine and the upscaler never
// outlive the run.
//
// `stallLimit` is there for tests; the application keeps the default.
Outcome run(const HeadlessEngine &engine, const QString &workDir, const QString &outDir, const Bundle &bundle,
         const Progress &progress, std::stop_token stop,
         std::chrono::milliseconds stallLimit = engineStallLimit);

// Writes the picture at `from` as a JPEG file at `to` (replacing it) with
// the lossy quality `quality` (0 to 1). Throws PellError::imageWrite.
void writeJPEG(const QString &from, const QString &to, double quality);

// The engine's announced number of videos from the text of "total.txt":
// a decimal integer with an optional sign, white space around it allowed.
std::optional<qint64> parseTotal(const QString &text);

// Seconds until all videos are finished, from this run's own pace: none for
// its first two videos and once everything announced is done.
std::optional<qint64> secondsLeft(double elapsedSeconds, qint64 processed, qint64 done, qint64 total);

} // namespace VideoEnhancer
} // namespace pellamy

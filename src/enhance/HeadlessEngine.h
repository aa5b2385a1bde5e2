#pragma once

#include "enhance/ChildProcess.h"

#include <QString>

#include <chrono>
#include <memory>

namespace pellamy {

// The game engine run without a window or sound to dump the game's pictures
// into a folder: the sprite and video pipelines read what it writes there
// while it runs.
struct HeadlessEngine {
    QString engine;     // the pellamy-engine executable
    QString configText; // the play configuration, rewritten for the dump
    QString configFile; // where the dump configuration is written
    QString logFile;    // receives the engine's standard output and error

    // `configText` with the display made headless-friendly (no full screen,
    // software rendering) and `dumpKey`=`dumpFolder` appended as a last line.
    static QString dumpConfig(const QString &configText, const QString &dumpKey, const QString &dumpFolder);

    // Writes the dump configuration atomically, empties the log and starts
    // the engine with "--config=<configFile>" and "neverhood", its outputs in
    // the log and SDL's video and audio drivers set to "dummy". The child
    // inherits the calling worker's low priority; the log is closed on our
    // side as soon as the child has it. Throws PellError::system when a file
    // cannot be written or the engine cannot be started.
    std::unique_ptr<ChildProcess> start(const QString &dumpKey, const QString &dumpFolder) const;
};

// How long a dump may show no progress before the engine counts as hung.
inline constexpr std::chrono::milliseconds engineStallLimit = std::chrono::seconds(90);

} // namespace pellamy

#pragma once

#include "engine/Bundle.h"

#include <QString>

namespace pellamy {

// What the engine's configuration depends on besides the game folder: the
// player's switches, the support directory and what the pipelines finished.
// The model fills it in from its fields and its defaults store.
struct EngineSettings {
    QString supportDir;
    Bundle bundle; // its resources folder holds engine-data
    bool fullScreen = false;
    bool smoothPicture = true;
    bool hdVideos = false;
    bool hdSprites = false;
    qint64 hdVideoCount = 0;      // needed only while hdVideos is on
    bool spritesComplete = false; // the "spritesComplete" default
    qint64 spritesVersion = 0;    // the "spritesVersion" default
};

// The version of the HD sprite layout that the engine understands.
inline constexpr qint64 currentSpritesVersion = 3;

// Whether the HD sprites a run recorded ("spritesComplete", "spritesVersion")
// are ready for the engine: sprites of another version are made again.
inline bool spritesReady(bool complete, qint64 version) { return complete && version == currentSpritesVersion; }

// The complete text of the engine's configuration file (pellamy.ini and the
// base of the dump configurations). Builds text only; the one thing it asks
// the file system is whether the HD sprite folder exists, and only when the
// sprites are otherwise ready.
QString engineConfig(const EngineSettings &settings, const QString &gameFolder, bool useHD);

} // namespace pellamy

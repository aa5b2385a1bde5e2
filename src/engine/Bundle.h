#pragma once

#include "engine/UpscalerArguments.h"

#include <QString>

namespace pellamy {

// Where the application's own parts live. The executables folder holds
// pellamy-engine and realesrgan-ncnn-vulkan; the resources folder holds
// upscaler/models/ and engine-data/. Passed around as a value so tests can
// point the model and the pipelines at folders of their own.
struct Bundle {
    QString executablesFolder;
    QString resourcesFolder;
    // The device the upscaler is to run on, as the player chose it.
    UpscalerDevice upscalerDevice;

    // The install tree around the running program:
    // <exe dir>/../libexec/pellamy and <exe dir>/../share/pellamy.
    static Bundle besideApplication();

    QString engine() const;   // the game engine executable
    QString upscaler() const; // the upscaler executable
    QString upscalerModels() const;
    QString engineData() const;

    // Each throws PellError::toolMissing naming the part the player lacks:
    // "game engine" when the engine is not an executable file; "resources"
    // when the resources folder is missing, else "upscaler" when the
    // upscaler is not an executable file.
    void requireEngine() const;
    void requireUpscaler() const;
};

} // namespace pellamy

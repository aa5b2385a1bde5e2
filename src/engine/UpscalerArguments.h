#pragma once

#include <QString>
#include <QStringList>

namespace pellamy {

// Which Vulkan device the upscaler runs on ("-g") and with which tile size
// ("-t"). Unset fields leave the choice to the upscaler (its first device;
// its own tile for a single picture, 128 for folders).
struct UpscalerDevice {
    int index = -1;
    int tile = 0;

    friend bool operator==(const UpscalerDevice &, const UpscalerDevice &) = default;
};

// The upscaler's command lines. The real upscaler's exit status alone does
// not prove success (it exits 0 when it cannot decode or encode a picture),
// so callers also check that the outputs exist and can be read.

// One background picture: realesrgan-x4plus, four times larger.
QStringList upscalerBackgroundArguments(const QString &inputFile, const QString &outputFile,
                                        const QString &modelsFolder, const UpscalerDevice &device = {});

// Every picture of a folder (sprites, video frames): realesr-animevideov3,
// twice as large, each written as <base name>.png into the output folder,
// which must exist.
QStringList upscalerFolderArguments(const QString &inputFolder, const QString &outputFolder,
                                    const QString &modelsFolder, const UpscalerDevice &device = {});

// `arguments` with the tile size set to `tile` (replacing the one they have).
QStringList withTile(QStringList arguments, int tile);
// The tile size `arguments` ask for; 0 when they leave it to the upscaler.
int tileOf(const QStringList &arguments);

} // namespace pellamy

#pragma once

#include <QString>
#include <QStringList>

namespace pellamy {

// The upscaler's command lines. The real upscaler's exit status alone does
// not prove success (it exits 0 when it cannot decode or encode a picture),
// so callers also check that the outputs exist and can be read.

// One background picture: realesrgan-x4plus, four times larger.
QStringList upscalerBackgroundArguments(const QString &inputFile, const QString &outputFile,
                                        const QString &modelsFolder);

// Every picture of a folder (sprites, video frames): realesr-animevideov3,
// twice as large, each written as <base name>.png into the output folder,
// which must exist.
QStringList upscalerFolderArguments(const QString &inputFolder, const QString &outputFolder,
                                    const QString &modelsFolder);

} // namespace pellamy

#include "engine/UpscalerArguments.h"

namespace pellamy {

QStringList upscalerBackgroundArguments(const QString &inputFile, const QString &outputFile,
                                        const QString &modelsFolder)
{
    return {QStringLiteral("-i"), inputFile,
            QStringLiteral("-o"), outputFile,
            QStringLiteral("-n"), QStringLiteral("realesrgan-x4plus"),
            QStringLiteral("-s"), QStringLiteral("4"),
            QStringLiteral("-f"), QStringLiteral("png"),
            QStringLiteral("-m"), modelsFolder,
            QStringLiteral("-j"), QStringLiteral("1:1:1")};
}

QStringList upscalerFolderArguments(const QString &inputFolder, const QString &outputFolder,
                                    const QString &modelsFolder)
{
    // A small tile keeps the CPU Vulkan driver's memory use low.
    return {QStringLiteral("-i"), inputFolder,
            QStringLiteral("-o"), outputFolder,
            QStringLiteral("-n"), QStringLiteral("realesr-animevideov3"),
            QStringLiteral("-s"), QStringLiteral("2"),
            QStringLiteral("-f"), QStringLiteral("png"),
            QStringLiteral("-m"), modelsFolder,
            QStringLiteral("-t"), QStringLiteral("128"),
            QStringLiteral("-j"), QStringLiteral("1:1:1")};
}

} // namespace pellamy

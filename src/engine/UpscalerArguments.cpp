#include "engine/UpscalerArguments.h"

namespace pellamy {

namespace {

QStringList common(const QString &input, const QString &output, const char *model, const char *scale,
                   const QString &modelsFolder)
{
    return {QStringLiteral("-i"), input,
            QStringLiteral("-o"), output,
            QStringLiteral("-n"), QLatin1String(model),
            QStringLiteral("-s"), QLatin1String(scale),
            QStringLiteral("-f"), QStringLiteral("png"),
            QStringLiteral("-m"), modelsFolder};
}

} // namespace

QStringList upscalerBackgroundArguments(const QString &inputFile, const QString &outputFile,
                                        const QString &modelsFolder)
{
    return common(inputFile, outputFile, "realesrgan-x4plus", "4", modelsFolder)
        + QStringList{QStringLiteral("-j"), QStringLiteral("1:1:1")};
}

QStringList upscalerFolderArguments(const QString &inputFolder, const QString &outputFolder,
                                    const QString &modelsFolder)
{
    // A small tile keeps the CPU Vulkan driver's memory use low.
    return common(inputFolder, outputFolder, "realesr-animevideov3", "2", modelsFolder)
        + QStringList{QStringLiteral("-t"), QStringLiteral("128"), QStringLiteral("-j"), QStringLiteral("1:1:1")};
}

} // namespace pellamy

/*
 * Builds the upscaler's command lines. common gives the input, output, model, scale, PNG format
 * and models folder, and deviceAndTile adds the device and tile flags. withTile and tileOf let a
 * caller read and change the tile for a retry.
 */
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

QStringList deviceAndTile(const UpscalerDevice &device, int defaultTile)
{
    QStringList arguments;
    // A negative index leaves "-g" out, so the upscaler picks its own device.
    if (device.index >= 0)
        arguments << QStringLiteral("-g") << QString::number(device.index);
    // A positive device tile wins over the default; with both at 0, no "-t" is written. For
    // example, the folder call with {index 1, tile 0} adds "-g 1 -t 128".
    const int tile = device.tile > 0 ? device.tile : defaultTile;
    if (tile > 0)
        arguments << QStringLiteral("-t") << QString::number(tile);
    return arguments;
}

} // namespace

QStringList upscalerBackgroundArguments(const QString &inputFile, const QString &outputFile,
                                        const QString &modelsFolder, const UpscalerDevice &device)
{
    return common(inputFile, outputFile, "realesrgan-x4plus", "4", modelsFolder) + deviceAndTile(device, 0)
        + QStringList{QStringLiteral("-j"), QStringLiteral("1:1:1")};
}

QStringList upscalerFolderArguments(const QString &inputFolder, const QString &outputFolder,
                                    const QString &modelsFolder, const UpscalerDevice &device)
{
    // Without a known device a small tile keeps the CPU Vulkan driver's memory use low.
    return common(inputFolder, outputFolder, "realesr-animevideov3", "2", modelsFolder) + deviceAndTile(device, 128)
        + QStringList{QStringLiteral("-j"), QStringLiteral("1:1:1")};
}

QStringList withTile(QStringList arguments, int tile)
{
    const qsizetype at = arguments.indexOf(QStringLiteral("-t"));
    // Replaces the value after the first "-t". A "-t" at the very end has no value, so a new pair
    // is appended after it.
    if (at >= 0 && at + 1 < arguments.size())
        arguments[at + 1] = QString::number(tile);
    else
        arguments << QStringLiteral("-t") << QString::number(tile);
    return arguments;
}

int tileOf(const QStringList &arguments)
{
    const qsizetype at = arguments.indexOf(QStringLiteral("-t"));
    // toInt gives 0 for a value that is not a number, the same result as having no "-t".
    return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1].toInt() : 0;
}

} // namespace pellamy

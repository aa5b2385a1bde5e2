/*
 * Finds the program's helper executables and data relative to the application's own folder:
 * executables in ../libexec/pellamy and resources in ../share/pellamy, both cleaned. The require
 * methods check that the needed pieces exist and throw a toolMissing PellError that names the
 * missing part.
 */
#include "engine/Bundle.h"

#include "base/PellError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace pellamy {

namespace {

bool isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    // isFile keeps a folder, which also carries the executable bit, from passing as a program.
    return info.isFile() && info.isExecutable();
}

} // namespace

Bundle Bundle::besideApplication()
{
    const QDir exeDir(QCoreApplication::applicationDirPath());
    return {QDir::cleanPath(exeDir.filePath(QStringLiteral("../libexec/pellamy"))),
            QDir::cleanPath(exeDir.filePath(QStringLiteral("../share/pellamy")))};
}

QString Bundle::engine() const { return executablesFolder + QStringLiteral("/pellamy-engine"); }
QString Bundle::upscaler() const { return executablesFolder + QStringLiteral("/realesrgan-ncnn-vulkan"); }
QString Bundle::upscalerModels() const { return resourcesFolder + QStringLiteral("/upscaler/models"); }
QString Bundle::engineData() const { return resourcesFolder + QStringLiteral("/engine-data"); }

void Bundle::requireEngine() const
{
    if (!isExecutableFile(engine()))
        throw PellError::toolMissing(QStringLiteral("game engine"));
}

void Bundle::requireUpscaler() const
{
    // Resources are checked first, so a missing data folder is reported as "resources" even when
    // the upscaler is also absent.
    if (resourcesFolder.isEmpty() || !QFileInfo(resourcesFolder).isDir())
        throw PellError::toolMissing(QStringLiteral("resources"));
    if (!isExecutableFile(upscaler()))
        throw PellError::toolMissing(QStringLiteral("upscaler"));
}

} // namespace pellamy

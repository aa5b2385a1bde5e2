#include "engine/Bundle.h"

#include <QCoreApplication>
#include <QDir>

namespace pellamy {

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

} // namespace pellamy

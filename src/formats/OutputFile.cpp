#include "formats/OutputFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace pellamy {

namespace {

// A description for a failure the device did not explain itself (the image
// writer, say, may fail without touching the file's error state).
QString failureText(const QIODevice &device)
{
    const QString text = device.errorString();
    return text.isEmpty() ? QStringLiteral("Unknown error") : text;
}

} // namespace

QString writeOutputFile(const QString &path, const std::function<bool(QIODevice &)> &fill)
{
    // Follows symbolic links: /dev/stdout is a link to the process's own output.
    const QFileInfo target(path);
    if (target.exists() && !target.isFile() && !target.isDir()) {
        QFile device(path);
        if (!device.open(QIODevice::WriteOnly) || !fill(device))
            return failureText(device);
        device.close();
        return device.error() == QFileDevice::NoError ? QString() : failureText(device);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !fill(file) || !file.commit())
        return failureText(file);
    return {};
}

} // namespace pellamy

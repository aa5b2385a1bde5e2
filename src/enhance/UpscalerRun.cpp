/*
 * Runs the upscaler with its output sent to a temporary log. It then scans that log for memory
 * failures and runs again with a smaller tile until none is reported or no smaller tile exists.
 * The same log file serves every attempt.
 */
#include "enhance/UpscalerRun.h"

#include "engine/Bundle.h"
#include "engine/GpuDevices.h"
#include "engine/UpscalerArguments.h"
#include "enhance/ChildProcess.h"
#include "model/PellError.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryFile>

namespace pellamy {

bool ranOutOfMemory(const QByteArray &log)
{
    static const QRegularExpression failure(
        QStringLiteral("(vkAllocateMemory|vkQueueSubmit|vkCreateBuffer|vkMapMemory|vkCreateDevice)[^\\n]*failed -[12]\\b"
                       "|out of (device |host )?memory|VK_ERROR_OUT_OF_(DEVICE|HOST)_MEMORY"),
        QRegularExpression::CaseInsensitiveOption);
    return failure.match(QString::fromUtf8(log)).hasMatch();
}

int runUpscaler(const Bundle &bundle, QStringList arguments, std::chrono::milliseconds poll, std::stop_token stop,
                const std::function<void()> &onTick)
{
    // The XXXXXX part becomes a unique name, and the file is removed when log goes out of scope.
    QTemporaryFile log(QDir::tempPath() + QStringLiteral("/pellamy-upscaler-XXXXXX.log"));
    if (!log.open())
        throw PellError::system(QStringLiteral("No temporary file for the upscaler’s output: ") + log.errorString());
    while (true) {
        int status = 0;
        {
            ChildProcess upscaler({bundle.upscaler(), arguments, log.fileName(), {}});
            status = waitForExit(upscaler, poll, stop, onTick);
        }
        QFile output(log.fileName());
        // A log that cannot be reopened counts as no memory failure, so the status is returned as
        // it is.
        if (!output.open(QIODevice::ReadOnly) || !ranOutOfMemory(output.readAll()))
            return status;
        const std::optional<int> smaller = GpuDevices::smallerTile(tileOf(arguments));
        // Example: status 0 becomes 1, and a nonzero status is kept.
        if (!smaller)
            return status == 0 ? 1 : status;
        arguments = withTile(arguments, *smaller);
    }
}

} // namespace pellamy

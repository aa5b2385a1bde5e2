/*
 * Runs the upscaler, reading its error output line by line, and runs it again with a smaller tile
 * while that output tells of a memory failure. Each attempt starts with a fresh output, flag and
 * result, so the complaint, devices and status returned are those of the last attempt. reason()
 * turns them into text.
 */
#include "enhance/UpscalerCall.h"

#include "engine/Bundle.h"
#include "engine/GpuDevices.h"
#include "engine/UpscalerArguments.h"
#include "engine/UpscalerOutput.h"
#include "enhance/ChildProcess.h"

#include <QRegularExpression>

namespace pellamy {

QString UpscalerCall::reason() const
{
    if (!complaint.isEmpty())
        return complaint;
    if (status != 0)
        return QStringLiteral("it ended with status %1").arg(status);
    return QStringLiteral("it wrote nothing and gave no reason");
}

bool ranOutOfMemory(const QByteArray &log)
{
    // Matches a named Vulkan call reported as failed with -1 or -2 on the same line, or an
    // out-of-memory phrase, in any letter case.
    static const QRegularExpression failure(
        QStringLiteral("(vkAllocateMemory|vkQueueSubmit|vkCreateBuffer|vkMapMemory|vkCreateDevice)[^\\n]*failed -[12]\\b"
                       "|out of (device |host )?memory|VK_ERROR_OUT_OF_(DEVICE|HOST)_MEMORY"),
        QRegularExpression::CaseInsensitiveOption);
    return failure.match(QString::fromUtf8(log)).hasMatch();
}

UpscalerCall UpscalerCall::run(const Bundle &bundle, const QStringList &arguments, std::stop_token stop,
                             const std::function<void(double)> &onPictureProgress, std::chrono::milliseconds tickEvery,
                             const std::function<void()> &onTick)
{
    QStringList tried = arguments;
    while (true) {
        UpscalerOutput output;
        bool outOfMemory = false;
        UpscalerCall result;
        {
            ChildProcess upscaler({bundle.upscaler(), tried, {}, {}, [&](const QByteArray &line) {
                                       // Once set, the flag stays set for the rest of this
                                       // attempt.
                                       outOfMemory = outOfMemory || ranOutOfMemory(line);
                                       if (const auto share = output.take(line); share && onPictureProgress)
                                           onPictureProgress(*share);
                                   }});
            result.status = waitForExit(upscaler, tickEvery, stop, onTick);
        }
        result.complaint = output.complaint();
        result.devices = output.devices();
        if (!outOfMemory)
            return result;
        const std::optional<int> smaller = GpuDevices::smallerTile(tileOf(tried));
        if (!smaller) {
            // A memory failure can end with status 0, so the status is forced to 1 to mark the
            // call as failed.
            if (result.status == 0)
                result.status = 1;
            return result;
        }
        tried = withTile(tried, *smaller);
    }
}

} // namespace pellamy

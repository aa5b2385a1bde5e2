#include "enhance/UpscalerRun.h"

#include "engine/Bundle.h"
#include "engine/GpuDevices.h"
#include "engine/UpscalerArguments.h"
#include "engine/UpscalerOutput.h"
#include "enhance/ChildProcess.h"

#include <QRegularExpression>

namespace pellamy {

bool ranOutOfMemory(const QByteArray &log)
{
    static const QRegularExpression failure(
        QStringLiteral("(vkAllocateMemory|vkQueueSubmit|vkCreateBuffer|vkMapMemory|vkCreateDevice)[^\\n]*failed -[12]\\b"
                       "|out of (device |host )?memory|VK_ERROR_OUT_OF_(DEVICE|HOST)_MEMORY"),
        QRegularExpression::CaseInsensitiveOption);
    return failure.match(QString::fromUtf8(log)).hasMatch();
}

QString UpscalerCall::reason() const
{
    if (!complaint.isEmpty())
        return complaint;
    if (status != 0)
        return QStringLiteral("it ended with status %1").arg(status);
    return QStringLiteral("it wrote nothing and gave no reason");
}

UpscalerCall UpscalerCall::run(const Bundle &bundle, QStringList arguments, std::stop_token stop,
                               const std::function<void(double)> &onPictureProgress,
                               std::chrono::milliseconds tickEvery, const std::function<void()> &onTick)
{
    for (;;) {
        UpscalerOutput output;
        // What tells of a memory failure; progress lines are left out.
        QByteArray said;
        ChildProcess upscaler({bundle.upscaler(), arguments, {}, {}, [&](const QByteArray &line) {
                                   if (const auto share = output.take(line)) {
                                       if (onPictureProgress)
                                           onPictureProgress(*share);
                                   } else if (said.size() < 64 * 1024) {
                                       said += line + '\n';
                                   }
                               }});
        UpscalerCall result;
        result.status = waitForExit(upscaler, tickEvery, stop, onTick);
        result.complaint = output.complaint();
        result.devices = output.devices();
        if (!ranOutOfMemory(said))
            return result;
        const std::optional<int> smaller = GpuDevices::smallerTile(tileOf(arguments));
        if (!smaller) {
            result.status = result.status == 0 ? 1 : result.status;
            return result;
        }
        arguments = withTile(arguments, *smaller);
    }
}

int runUpscaler(const Bundle &bundle, QStringList arguments, std::chrono::milliseconds tickEvery,
                std::stop_token stop, const std::function<void()> &onTick)
{
    return UpscalerCall::run(bundle, std::move(arguments), stop, {}, tickEvery, onTick).status;
}

} // namespace pellamy

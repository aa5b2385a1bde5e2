#include "enhance/UpscalerCall.h"

#include "engine/Bundle.h"
#include "engine/UpscalerOutput.h"
#include "enhance/ChildProcess.h"

namespace pellamy {

QString UpscalerCall::reason() const
{
    if (!complaint.isEmpty())
        return complaint;
    if (status != 0)
        return QStringLiteral("it ended with status %1").arg(status);
    return QStringLiteral("it wrote nothing and gave no reason");
}

UpscalerCall UpscalerCall::run(const Bundle &bundle, const QStringList &arguments, std::stop_token stop,
                             const std::function<void(double)> &onPictureProgress, std::chrono::milliseconds tickEvery,
                             const std::function<void()> &onTick)
{
    UpscalerOutput output;
    ChildProcess upscaler({bundle.upscaler(), arguments, {}, {}, [&](const QByteArray &line) {
                               if (const auto share = output.take(line); share && onPictureProgress)
                                   onPictureProgress(*share);
                           }});
    UpscalerCall result;
    result.status = waitForExit(upscaler, tickEvery, stop, onTick);
    result.complaint = output.complaint();
    result.devices = output.devices();
    return result;
}

} // namespace pellamy

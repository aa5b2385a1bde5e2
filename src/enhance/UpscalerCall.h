#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <stop_token>

namespace pellamy {

struct Bundle;

// One call of the upscaler, its error output read as it comes.
struct UpscalerCall {
    int status = 0;
    // Its own reason for a failure (see UpscalerOutput::complaint()).
    QString complaint;
    // The Vulkan devices it reported.
    QStringList devices;

    // The complaint, or what the exit status says when it gave none.
    QString reason() const;

    // Runs `bundle`'s upscaler with `arguments` and waits for its end.
    // `onPictureProgress` receives the share of the current picture that is
    // done whenever the upscaler reports a tile; `onTick`, when given, is
    // called every `tickEvery` (see waitForExit()). Throws PellError::system
    // when the upscaler cannot be started, and Cancelled (the upscaler
    // terminated) once stop is requested.
    static UpscalerCall run(const Bundle &bundle, const QStringList &arguments, std::stop_token stop,
                           const std::function<void(double)> &onPictureProgress = {},
                           std::chrono::milliseconds tickEvery = {}, const std::function<void()> &onTick = {});
};

} // namespace pellamy

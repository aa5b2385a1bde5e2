#pragma once

#include <QByteArray>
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
    // called every `tickEvery` (see waitForExit()).
    //
    // A run that ran out of graphics memory is run again with ever smaller
    // tiles before its outcome counts: the upscaler exits 0 then, and what
    // it wrote is no picture. When even the smallest tile does not fit, the
    // status is 1, so callers treat the picture as failed.
    //
    // Throws PellError::system when the upscaler cannot be started, and
    // Cancelled (the upscaler terminated) once stop is requested.
    static UpscalerCall run(const Bundle &bundle, QStringList arguments, std::stop_token stop,
                            const std::function<void(double)> &onPictureProgress = {},
                            std::chrono::milliseconds tickEvery = {}, const std::function<void()> &onTick = {});
};

// UpscalerCall::run() for its exit status alone.
int runUpscaler(const Bundle &bundle, QStringList arguments, std::chrono::milliseconds tickEvery,
                std::stop_token stop, const std::function<void()> &onTick = {});

// Whether the upscaler's output `log` tells of a failure to get memory:
// Vulkan's out-of-host- or out-of-device-memory results (-1, -2) on an
// allocation or submission, or its own "out of memory".
bool ranOutOfMemory(const QByteArray &log);

} // namespace pellamy

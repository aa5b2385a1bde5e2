/*
 * Implements the devices subcommand. It enumerates the Vulkan devices and reads the device name
 * saved under Settings::gpuDevice. It asks GpuDevices::chosen which device would be used, then
 * prints one line per device, with a star on that one. A closing legend says whether the star
 * follows the saved choice.
 */
#include "Commands.h"

#include "engine/GpuDevices.h"
#include "model/Settings.h"

#include <QSettings>

#include <cstdio>

namespace pellamy::cli {

int devices(const QStringList &args)
{
    if (!args.isEmpty())
        return usageError(QStringLiteral("devices takes no arguments"), "devices");
    const std::vector<GpuDevice> found = GpuDevices::enumerate();
    // With no device there is nothing to list, so it fails with status 1 and a driver hint.
    if (found.empty())
        return fail(QStringLiteral("No Vulkan device found, so the upscaler cannot run. Install the Vulkan "
                                   "driver of your graphics card (mesa-vulkan-drivers has one for the CPU)."));
    const QSettings defaults;
    const QString choice = defaults.value(QLatin1String(Settings::gpuDevice)).toString();
    const std::optional<GpuDevice> inUse = GpuDevices::chosen(found, choice);
    for (const GpuDevice &device : found) {
        std::printf("%s %d  %s\n", device == inUse ? "*" : " ", device.index,
                    qUtf8Printable(GpuDevices::describe(device)));
    }
    // The saved choice counts only when the device in use carries exactly that name; otherwise the
    // legend calls the device the best one.
    const bool chosenByPlayer = inUse && inUse->name == choice;
    std::printf("* the device Pellamy upscales on (%s)\n",
                chosenByPlayer ? "chosen in the settings" : "the best one; choose another in the settings");
    // A failed flush turns the run into status 1.
    return std::fflush(stdout) == 0 ? 0 : fail(QStringLiteral("could not write the list"));
}

} // namespace pellamy::cli

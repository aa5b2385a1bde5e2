#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace pellamy {

// A Vulkan device that the upscaler can run on.
struct GpuDevice {
    enum class Kind { discrete, integrated, virtualGpu, cpu, other };

    int index = 0;          // the upscaler's number for it ("-g")
    QString name;           // as the driver names it
    Kind kind = Kind::other;
    qint64 memoryBytes = 0; // its largest device-local memory heap

    friend bool operator==(const GpuDevice &, const GpuDevice &) = default;
};

namespace GpuDevices {

// The devices the Vulkan loader offers, numbered as the upscaler numbers
// them: in the loader's order, counting only devices with a compute queue.
// Empty where there is no loader or no device.
std::vector<GpuDevice> enumerate();

// The device to use when the player has not chosen: a discrete GPU over an
// integrated one over any other over the CPU (a machine's integrated GPU can
// take an hour for a picture that its discrete one does in seconds); among
// equals the one with more memory, then the first.
std::optional<GpuDevice> preferred(const std::vector<GpuDevice> &devices);

// The device called `choice`, or the preferred one when the choice is empty
// or no such device is there (any more).
std::optional<GpuDevice> chosen(const std::vector<GpuDevice> &devices, const QString &choice);

// The upscaler's tile size for a device with `memoryBytes`: large enough to
// be quick, small enough that the largest picture fits.
int tileSize(qint64 memoryBytes);

// The next tile size to try after a run ran out of memory with `tile`
// (0: the upscaler's own choice); nothing below the smallest.
std::optional<int> smallerTile(int tile);

// "discrete GPU", "integrated GPU", "virtual GPU", "CPU", "GPU".
QString kindText(GpuDevice::Kind kind);

// One line for lists: "NAME · discrete GPU · 8 GB".
QString describe(const GpuDevice &device);

} // namespace GpuDevices
} // namespace pellamy

// The graphics device the upscaler runs on: the player's choice in the
// settings, else the best device of the machine.
#include "engine/GpuDevices.h"
#include "model/AppModel.h"
#include "model/Settings.h"

#include <algorithm>
#include <memory>

namespace pellamy {

namespace {

// A missing device gives a default-constructed UpscalerDevice; otherwise the device's index is
// paired with a tile size that GpuDevices::tileSize derives from the device's memory.
UpscalerDevice upscalerDeviceFor(const std::optional<GpuDevice> &device)
{
    if (!device)
        return {};
    return {device->index, GpuDevices::tileSize(device->memoryBytes)};
}

} // namespace

void AppModel::setGpuDevices(std::vector<GpuDevice> devices)
{
    m_gpuDevices = std::move(devices);
    // The saved choice is resolved again against the new list, because a name that matched before
    // may now match another device or none.
    m_bundle.upscalerDevice = upscalerDeviceFor(gpuDevice());
    emit gpuDevicesChanged();
}

void AppModel::findGpuDevices()
{
    // The work lambda runs on another thread and writes into `found`, and the completion lambda
    // reads it on this one; the shared pointer keeps the vector alive for both.
    auto found = std::make_shared<std::vector<GpuDevice>>();
    m_gpuTask.start(
        this, TaskPriority::low, [found](std::stop_token) { *found = GpuDevices::enumerate(); },
        [this, found](const TaskOutcome &outcome) {
            // Any outcome other than finished keeps the previous device list.
            if (outcome.kind == TaskOutcome::Kind::finished)
                setGpuDevices(*found);
        });
}

std::optional<GpuDevice> AppModel::gpuDevice() const
{
    // The saved device name is resolved against the current list; GpuDevices::chosen decides what
    // a name with no match gives.
    return GpuDevices::chosen(m_gpuDevices, m_defaults.value(QLatin1String(Settings::gpuDevice)).toString());
}

QStringList AppModel::gpuChoices() const
{
    const std::optional<GpuDevice> best = GpuDevices::preferred(m_gpuDevices);
    if (!best)
        return {};
    // "Automatic" is entry 0, so device i of m_gpuDevices appears at i + 1, the numbering
    // gpuChoice and setGpuChoice use.
    QStringList lines{QStringLiteral("Automatic (%1)").arg(best->name)};
    for (const GpuDevice &device : m_gpuDevices)
        lines << GpuDevices::describe(device);
    return lines;
}

int AppModel::gpuChoice() const
{
    const QString name = m_defaults.value(QLatin1String(Settings::gpuDevice)).toString();
    for (size_t i = 0; i < m_gpuDevices.size(); ++i) {
        // An empty or unknown saved name falls through to 0 (Automatic); with two devices of one
        // name the first wins. Example: saved "B" with devices [A, B] returns 2.
        if (!name.isEmpty() && m_gpuDevices[i].name == name)
            return int(i) + 1;
    }
    return 0;
}

void AppModel::setGpuChoice(int choice)
{
    // With two devices the valid choices are 0, 1 and 2; anything else, or the current choice,
    // changes nothing and emits nothing.
    if (choice == gpuChoice() || choice < 0 || choice > int(m_gpuDevices.size()))
        return;
    // Automatic removes the key instead of storing an empty name, which gpuChoice would treat the
    // same way.
    if (choice == 0)
        m_defaults.remove(QLatin1String(Settings::gpuDevice));
    else
        m_defaults.setValue(QLatin1String(Settings::gpuDevice), m_gpuDevices[size_t(choice - 1)].name);
    m_bundle.upscalerDevice = upscalerDeviceFor(gpuDevice());
    emit gpuDevicesChanged();
}

bool AppModel::onlyCpu() const
{
    // The emptiness test is needed because std::all_of is true for an empty list; no devices found
    // yet is not CPU-only.
    return !m_gpuDevices.empty() && std::all_of(m_gpuDevices.begin(), m_gpuDevices.end(), [](const GpuDevice &device) {
        return device.kind == GpuDevice::Kind::cpu;
    });
}

QString AppModel::gpuInUse() const
{
    const std::optional<GpuDevice> device = gpuDevice();
    // Empty when no device resolves, for example before findGpuDevices has finished.
    if (!device)
        return {};
    return QStringLiteral("Upscaling on %1 (%2)").arg(device->name, GpuDevices::kindText(device->kind));
}

} // namespace pellamy

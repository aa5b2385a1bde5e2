/*
 * Lists the Vulkan devices the upscaler can use and picks settings for its runs. enumerate opens a
 * short-lived Vulkan instance, keeps only devices with a compute queue and numbers them in that
 * order. preferred and chosen pick one device from the resulting list. tileSize and smallerTile
 * give the "-t" value to start with and the ones to fall back to, and kindText and describe make
 * the text shown in lists.
 */
#include "engine/GpuDevices.h"

#include <QLocale>

#include <vulkan/vulkan.h>

#include <algorithm>

namespace pellamy::GpuDevices {

namespace {

GpuDevice::Kind kindOf(VkPhysicalDeviceType type)
{
    switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
        return GpuDevice::Kind::discrete;
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
        return GpuDevice::Kind::integrated;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU:
        return GpuDevice::Kind::virtualGpu;
    case VK_PHYSICAL_DEVICE_TYPE_CPU:
        return GpuDevice::Kind::cpu;
    default:
        return GpuDevice::Kind::other;
    }
}

// Lower is better; preferred orders device kinds by this number.
int rank(GpuDevice::Kind kind)
{
    switch (kind) {
    case GpuDevice::Kind::discrete:
        return 0;
    case GpuDevice::Kind::integrated:
        return 1;
    case GpuDevice::Kind::virtualGpu:
        return 2;
    case GpuDevice::Kind::other:
        return 3;
    case GpuDevice::Kind::cpu:
        return 4;
    }
    // Reached only for a value outside the enum, which is then ranked last, like the CPU.
    return 4;
}

bool hasComputeQueue(VkPhysicalDevice device)
{
    // Uses Vulkan's two-call pattern: the first call gives the count and the second fills the
    // vector.
    uint32_t count = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(device, &count, nullptr);
    std::vector<VkQueueFamilyProperties> families(count);
    vkGetPhysicalDeviceQueueFamilyProperties(device, &count, families.data());
    return std::any_of(families.begin(), families.end(),
                       [](const VkQueueFamilyProperties &f) { return (f.queueFlags & VK_QUEUE_COMPUTE_BIT) != 0; });
}

qint64 largestLocalHeap(VkPhysicalDevice device)
{
    VkPhysicalDeviceMemoryProperties memory {};
    vkGetPhysicalDeviceMemoryProperties(device, &memory);
    // Stays 0 when no heap is device-local.
    qint64 largest = 0;
    for (uint32_t i = 0; i < memory.memoryHeapCount; ++i) {
        if (memory.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT)
            largest = std::max(largest, qint64(memory.memoryHeaps[i].size));
    }
    return largest;
}

} // namespace

std::vector<GpuDevice> enumerate()
{
    VkApplicationInfo app {};
    app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    app.pApplicationName = "Pellamy";
    app.apiVersion = VK_API_VERSION_1_0;
    VkInstanceCreateInfo info {};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.pApplicationInfo = &app;
    VkInstance instance = VK_NULL_HANDLE;
    if (vkCreateInstance(&info, nullptr, &instance) != VK_SUCCESS)
        return {};

    uint32_t count = 0;
    std::vector<VkPhysicalDevice> physical;
    // Any result other than VK_SUCCESS on either call leaves no devices, so the list comes back
    // empty.
    if (vkEnumeratePhysicalDevices(instance, &count, nullptr) == VK_SUCCESS) {
        physical.resize(count);
        if (vkEnumeratePhysicalDevices(instance, &count, physical.data()) != VK_SUCCESS)
            count = 0;
        physical.resize(count);
    }
    std::vector<GpuDevice> devices;
    for (VkPhysicalDevice device : physical) {
        // The upscaler's numbering skips what it cannot compute on.
        if (!hasComputeQueue(device))
            continue;
        VkPhysicalDeviceProperties properties {};
        vkGetPhysicalDeviceProperties(device, &properties);
        // The index is the number of devices kept so far, so it skips devices without compute:
        // with loader devices A (compute), B (none) and C (compute), C gets 1.
        devices.push_back({int(devices.size()), QString::fromUtf8(properties.deviceName),
                           kindOf(properties.deviceType), largestLocalHeap(device)});
    }
    // Only the properties copied into each GpuDevice outlive the instance.
    vkDestroyInstance(instance, nullptr);
    return devices;
}

std::optional<GpuDevice> preferred(const std::vector<GpuDevice> &devices)
{
    // Acts as "less than" for min_element, so the smallest element is the best. Two integrated
    // GPUs of 2 and 4 GiB give the 4 GiB one; with equal memory, the lower index wins.
    const auto better = [](const GpuDevice &a, const GpuDevice &b) {
        if (rank(a.kind) != rank(b.kind))
            return rank(a.kind) < rank(b.kind);
        if (a.memoryBytes != b.memoryBytes)
            return a.memoryBytes > b.memoryBytes;
        return a.index < b.index;
    };
    const auto best = std::min_element(devices.begin(), devices.end(), better);
    if (best == devices.end())
        return std::nullopt;
    return *best;
}

std::optional<GpuDevice> chosen(const std::vector<GpuDevice> &devices, const QString &choice)
{
    // When devices share a name, the first one in the list is taken.
    if (!choice.isEmpty()) {
        for (const GpuDevice &device : devices) {
            if (device.name == choice)
                return device;
        }
    }
    return preferred(devices);
}

int tileSize(qint64 memoryBytes)
{
    // The upscaler's own steps for its automatic choice, and one more for
    // the large cards it does not know about.
    const qint64 mib = memoryBytes / (1024 * 1024);
    // Worked example: 8 GiB is 8192 MiB and gets 256, while exactly 1900 MiB is not above 1900 and
    // gets 100.
    if (mib >= 4096)
        return 256;
    if (mib > 1900)
        return 200;
    if (mib > 550)
        return 100;
    if (mib > 190)
        return 64;
    return 32;
}

std::optional<int> smallerTile(int tile)
{
    constexpr int smallest = 32;
    // 0 means the upscaler made the choice, so the retry starts at 128. Halving then runs 256,
    // 128, 64, 32 or 200, 100, 50, 32, and 32 gives nothing.
    if (tile <= 0)
        return 128;
    if (tile <= smallest)
        return std::nullopt;
    return std::max(smallest, tile / 2);
}

QString kindText(GpuDevice::Kind kind)
{
    switch (kind) {
    case GpuDevice::Kind::discrete:
        return QStringLiteral("discrete GPU");
    case GpuDevice::Kind::integrated:
        return QStringLiteral("integrated GPU");
    case GpuDevice::Kind::virtualGpu:
        return QStringLiteral("virtual GPU");
    case GpuDevice::Kind::cpu:
        return QStringLiteral("CPU");
    case GpuDevice::Kind::other:
        break;
    }
    return QStringLiteral("GPU");
}

QString describe(const GpuDevice &device)
{
    // The C locale keeps the text the same under any user locale; 0 decimals with the traditional
    // format turn 8589934592 bytes into "8 GB".
    const QString memory = QLocale::c().formattedDataSize(device.memoryBytes, 0, QLocale::DataSizeTraditionalFormat);
    return QStringLiteral("%1 · %2 · %3").arg(device.name, kindText(device.kind), memory);
}

} // namespace pellamy::GpuDevices

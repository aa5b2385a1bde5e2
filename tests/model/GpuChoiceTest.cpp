// The player's choice of graphics device in the model.
#include "model/AppModel.h"
#include "model/Settings.h"

#include "ModelTestSupport.h"

using namespace pellamy;
using namespace pellamy::test;

namespace {

// The CPU renderer is listed first, yet the automatic choice picks the integrated GPU, so it does
// not simply take the first device.
const std::vector<GpuDevice> twoDevices{
    {0, QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)"), GpuDevice::Kind::cpu, qint64(24) << 30},
    {1, QStringLiteral("Intel(R) UHD Graphics 620"), GpuDevice::Kind::integrated, qint64(1) << 30},
};

} // namespace

using GpuChoice = ModelTest;

TEST_F(GpuChoice, AutomaticPicksTheBestAndTheChoiceIsKept)
{
    {
        // Before setGpuDevices there are no choices, and the bundle keeps a default
        // UpscalerDevice.
        AppModel model(Bundle{});
        EXPECT_EQ(model.gpuChoices(), QStringList());
        EXPECT_EQ(model.gpuInUse(), QString());
        EXPECT_EQ(model.bundle().upscalerDevice, UpscalerDevice{}) << "the upscaler's own choice until devices are known";

        int changes = 0;
        QObject::connect(&model, &AppModel::gpuDevicesChanged, [&] { ++changes; });
        model.setGpuDevices(twoDevices);
        EXPECT_EQ(model.gpuChoices(),
                  (QStringList{QStringLiteral("Automatic (Intel(R) UHD Graphics 620)"),
                               QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits) · CPU · 24 GB"),
                               QStringLiteral("Intel(R) UHD Graphics 620 · integrated GPU · 1 GB")}));
        EXPECT_EQ(model.gpuChoice(), 0);
        EXPECT_EQ(model.gpuInUse(), QStringLiteral("Upscaling on Intel(R) UHD Graphics 620 (integrated GPU)"));
        EXPECT_EQ(model.bundle().upscalerDevice, (UpscalerDevice{1, 100}));

        model.setGpuChoice(1);
        EXPECT_EQ(model.gpuChoice(), 1);
        EXPECT_EQ(model.bundle().upscalerDevice, (UpscalerDevice{0, 256}));
        EXPECT_EQ(model.gpuInUse(), QStringLiteral("Upscaling on llvmpipe (LLVM 15.0.6, 256 bits) (CPU)"));
        EXPECT_EQ(storedDefault(Settings::gpuDevice), QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)"));
        // An index past the list is ignored. changes stays at 2: one signal for the device list
        // and one for the valid choice.
        model.setGpuChoice(7); // no such line
        EXPECT_EQ(model.gpuChoice(), 1);
        EXPECT_EQ(changes, 2);
    }
    // The next start, with the devices in another order: the choice follows the name.
    AppModel model(Bundle{});
    model.setGpuDevices({{0, twoDevices[1].name, twoDevices[1].kind, twoDevices[1].memoryBytes},
                         {1, twoDevices[0].name, twoDevices[0].kind, twoDevices[0].memoryBytes}});
    EXPECT_EQ(model.gpuChoice(), 2);
    EXPECT_EQ(model.bundle().upscalerDevice, (UpscalerDevice{1, 256}));

    // Its device gone, the choice falls back to automatic, and is kept for when it returns.
    model.setGpuDevices({twoDevices[1]});
    // With only the Intel device left, Automatic is shown, but the stored name is kept.
    EXPECT_EQ(model.gpuChoice(), 0);
    EXPECT_EQ(model.bundle().upscalerDevice, (UpscalerDevice{1, 100}));
    EXPECT_EQ(storedDefault(Settings::gpuDevice), QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)"));

    model.setGpuDevices(twoDevices);
    // Choosing Automatic explicitly removes the stored device name.
    model.setGpuChoice(0);
    EXPECT_FALSE(storedDefault(Settings::gpuDevice).isValid());
}

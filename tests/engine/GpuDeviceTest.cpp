// Which Vulkan device the upscaler runs on, with which tile, and what
// happens when a tile does not fit into the device's memory.
#include "engine/Bundle.h"
#include "engine/GpuDevices.h"
#include "engine/UpscalerArguments.h"
#include "enhance/UpscalerRun.h"
#include "support/TestSupport.h"
#include "tools/FakeTools.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

namespace pellamy {

// GoogleTest calls PrintTo to show a GpuDevice when a comparison of devices fails. It prints the
// index, the name, the kind as its number and the memory in bytes.
void PrintTo(const GpuDevice &d, std::ostream *out)
{
    *out << d.index << " " << d.name.toStdString() << " kind " << int(d.kind) << " " << d.memoryBytes;
}

namespace {

using Kind = GpuDevice::Kind;
using test::TempDir;

// Byte counts are qint64 so that products such as 24 * gib, which is over 2^34, do not overflow an
// int.
constexpr qint64 gib = qint64(1) << 30;
constexpr qint64 mib = qint64(1) << 20;

// Fills a GpuDevice in member order: index, name, kind, then memory in bytes.
GpuDevice device(int index, const char *name, Kind kind, qint64 memory)
{
    return {index, QString::fromLatin1(name), kind, memory};
}

TEST(GpuDevices, TheBestDeviceIsPreferred)
{
    const GpuDevice cpu = device(0, "llvmpipe (LLVM 15.0.6, 256 bits)", Kind::cpu, 24 * gib);
    const GpuDevice intel = device(1, "Intel(R) UHD Graphics 620", Kind::integrated, 12 * gib);
    const GpuDevice small = device(2, "NVIDIA GeForce MX150", Kind::discrete, 2 * gib);
    const GpuDevice big = device(3, "AMD Radeon RX 6800", Kind::discrete, 16 * gib);
    // twin differs from big only in its index. The rows expect big both when big is listed first
    // and when twin is, so a tie goes to the lower index and not to the earlier place in the list.
    const GpuDevice twin = device(4, "AMD Radeon RX 6800", Kind::discrete, 16 * gib);
    const GpuDevice virt = device(5, "virtio-gpu", Kind::virtualGpu, 1 * gib);
    // Each row gives a list and the device preferred() must pick. Kind ranks first (discrete over
    // integrated over virtual over CPU), then more memory wins; an empty list gives an empty
    // optional.
    const struct {
        const char *what;
        std::vector<GpuDevice> devices;
        std::optional<GpuDevice> best;
    } rows[] = {
        {"no device", {}, std::nullopt},
        {"only the CPU", {cpu}, cpu},
        {"integrated over the CPU that the loader lists first", {cpu, intel}, intel},
        {"discrete over integrated, whatever the memory", {intel, small}, small},
        {"the discrete one with more memory", {cpu, small, intel, big}, big},
        {"of two equal ones the first", {big, twin}, big},
        {"of two equal ones the first, wherever the list starts", {twin, cpu, big}, big},
        {"virtual over the CPU, under integrated", {cpu, virt}, virt},
        {"integrated over virtual", {virt, intel}, intel},
    };
    for (const auto &row : rows) {
        // Names the row in any failure raised during this iteration.
        SCOPED_TRACE(row.what);
        EXPECT_EQ(GpuDevices::preferred(row.devices), row.best);
    }
}

TEST(GpuDevices, ThePlayersChoiceHoldsWhileTheDeviceIsThere)
{
    const std::vector<GpuDevice> devices{device(0, "llvmpipe", Kind::cpu, 8 * gib),
                                         device(1, "Intel(R) Iris Xe", Kind::integrated, 8 * gib)};
    // A saved name that matches a listed device wins, even when that device is the CPU. An empty
    // name, or a name no device has, falls back to the preferred device, here the integrated one.
    EXPECT_EQ(GpuDevices::chosen(devices, QStringLiteral("llvmpipe")), devices[0]);
    EXPECT_EQ(GpuDevices::chosen(devices, QString()), devices[1]);
    EXPECT_EQ(GpuDevices::chosen(devices, QStringLiteral("a card taken out")), devices[1]);
}

TEST(GpuDevices, TheTileFollowsTheMemory)
{
    // The rows fix the steps: zero and 128 MiB give 32, 256 and 512 MiB give 64, 1 GiB gives 100,
    // 2 GiB gives 200, and 4 GiB or more gives 256.
    const struct {
        qint64 memory;
        int tile;
    } rows[] = {{0, 32}, {128 * mib, 32}, {256 * mib, 64}, {512 * mib, 64}, {1 * gib, 100},
                {2 * gib, 200}, {4 * gib, 256}, {24 * gib, 256}};
    for (const auto &row : rows)
        EXPECT_EQ(GpuDevices::tileSize(row.memory), row.tile) << row.memory / mib << " MiB";

    std::vector<int> ladder;
    // smallerTile returns an empty optional when there is no smaller tile, and that ends the loop.
    // The expected ladder shows this happens after 32.
    for (std::optional<int> tile = 256; tile; tile = GpuDevices::smallerTile(*tile))
        ladder.push_back(*tile);
    EXPECT_EQ(ladder, (std::vector<int>{256, 128, 64, 32}));
    // Tiles that are not powers of two are halved as well, with 32 as the floor: 100 gives 50, and
    // 50 gives 32 rather than 25.
    EXPECT_EQ(GpuDevices::smallerTile(100), 50);
    EXPECT_EQ(GpuDevices::smallerTile(50), 32);
    EXPECT_EQ(GpuDevices::smallerTile(0), 128) << "after the upscaler's own choice";
}

TEST(UpscalerArguments, CarryTheDeviceAndTile)
{
    // Device index 2 and tile 200, which appear as "-g 2" and "-t 200" after the "-m" models
    // folder.
    const UpscalerDevice gpu{2, 200};
    EXPECT_EQ(upscalerBackgroundArguments("/in.png", "/out.png", "/models", gpu),
              (QStringList{"-i", "/in.png", "-o", "/out.png", "-n", "realesrgan-x4plus", "-s", "4", "-f", "png",
                           "-m", "/models", "-g", "2", "-t", "200", "-j", "1:1:1"}));
    // The folder call differs from the background call only in its model and in its scale, 2
    // instead of 4.
    EXPECT_EQ(upscalerFolderArguments("/in", "/out", "/models", gpu),
              (QStringList{"-i", "/in", "-o", "/out", "-n", "realesr-animevideov3", "-s", "2", "-f", "png",
                           "-m", "/models", "-g", "2", "-t", "200", "-j", "1:1:1"}));
    // Without a device, the folder arguments still carry a tile, which tileOf reads as 128.
    const QStringList arguments = upscalerFolderArguments("/in", "/out", "/models");
    EXPECT_EQ(tileOf(arguments), 128);
    EXPECT_EQ(tileOf(withTile(arguments, 64)), 64);
    // withTile replaces the tile's value in place instead of appending a second "-t".
    EXPECT_EQ(withTile(arguments, 64).size(), arguments.size());
    // The background arguments without a device carry no tile, which reads as 0, yet withTile
    // still gives them one.
    EXPECT_EQ(tileOf(upscalerBackgroundArguments("/in.png", "/out.png", "/models")), 0);
    EXPECT_EQ(tileOf(withTile(upscalerBackgroundArguments("/in.png", "/out.png", "/models"), 32)), 32);
}

TEST(UpscalerRun, OutOfMemoryIsToldFromTheUpscalersOutput)
{
    // Vulkan result -2 is VK_ERROR_OUT_OF_DEVICE_MEMORY and -1 is VK_ERROR_OUT_OF_HOST_MEMORY, so
    // both count, even with progress lines around them. -21 must not match as -2 followed by more
    // digits, and progress alone or a decode error is not a memory failure.
    const struct {
        const char *log;
        bool outOfMemory;
    } rows[] = {
        {"[0 NVIDIA GeForce GTX 1050]  queueC=2[8]\nvkAllocateMemory failed -2\n", true},
        {"vkQueueSubmit failed -1", true},
        {"vkCreateBuffer failed -2\n12.50%\n", true},
        {"VK_ERROR_OUT_OF_DEVICE_MEMORY", true},
        {"ncnn: out of memory", true},
        {"vkQueueSubmit failed -4", false}, // device lost: not a matter of tile size
        {"0.00%\n25.00%\n50.00%\n75.00%\n", false},
        {"decode image /x.png failed", false},
        {"vkAllocateMemory failed -21", false},
    };
    for (const auto &row : rows)
        EXPECT_EQ(ranOutOfMemory(row.log), row.outOfMemory) << row.log;
}

// Runs runUpscaler against a fake upscaler in a temporary folder. Tests set
// FAKE_UPSCALER_MAX_TILE, and by their expectations a call with a larger tile fails as out of
// memory.
class UpscalerRetry : public testing::Test {
protected:
    void SetUp() override
    {
        bundle = test::fakeBundle(dir.file("bundle"));
        // Device 0 with tile 256, the top of the ladder, so every retry step shows in the log.
        bundle.upscalerDevice = {0, 256};
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(Qt::white);
        ASSERT_TRUE(picture.save(dir.file("in.png")));
        // Each upscaler call is logged to calls.log as one line of tab-separated arguments, which
        // tilesTried reads back.
        qputenv("FAKE_UPSCALER_LOG", QFile::encodeName(dir.file("calls.log")));
    }
    void TearDown() override
    {
        // Both variables are unset so that a limit set by one test does not carry over into the
        // next.
        qunsetenv("FAKE_UPSCALER_LOG");
        qunsetenv("FAKE_UPSCALER_MAX_TILE");
    }
    // The tile of each call the upscaler got.
    QList<int> tilesTried() const
    {
        QList<int> tiles;
        for (const QByteArray &line : test::readFile(dir.file("calls.log")).split('\n')) {
            // Skips the empty piece left after the final newline.
            if (!line.isEmpty())
                tiles << tileOf(QString::fromUtf8(line).split(u'\t'));
        }
        return tiles;
    }
    int run()
    {
        // Builds the background call from the bundle's models folder and device, and returns
        // runUpscaler's status. The tests expect 0 on success.
        return runUpscaler(bundle,
                           upscalerBackgroundArguments(dir.file("in.png"), dir.file("out.png"), bundle.upscalerModels(),
                                                       bundle.upscalerDevice),
                           std::chrono::milliseconds(10), {});
    }

    TempDir dir;
    Bundle bundle;
};

TEST_F(UpscalerRetry, ATileTooLargeForTheMemoryIsTriedSmaller)
{
    qputenv("FAKE_UPSCALER_MAX_TILE", "64");
    EXPECT_EQ(run(), 0);
    // 256 and 128 exceed the limit of 64, so each is retried one step smaller; 64 fits and ends
    // the retries.
    EXPECT_EQ(tilesTried(), (QList<int>{256, 128, 64}));
    const QImage out(dir.file("out.png"));
    ASSERT_FALSE(out.isNull());
    // The 16x16 input was white, so white in the output shows the file came from the run that
    // succeeded.
    EXPECT_EQ(out.pixel(5, 5), qRgb(255, 255, 255)) << "the picture of the run that fitted";
}

TEST_F(UpscalerRetry, APictureThatNeverFitsCountsAsFailed)
{
    qputenv("FAKE_UPSCALER_MAX_TILE", "16");
    EXPECT_NE(run(), 0);
    // 32 is the last tile smallerTile offers, so when it fails the run stops and reports failure.
    EXPECT_EQ(tilesTried(), (QList<int>{256, 128, 64, 32}));
}

TEST_F(UpscalerRetry, AFittingTileRunsOnce)
{
    EXPECT_EQ(run(), 0);
    // Without a limit the first tile fits, and no retry happens.
    EXPECT_EQ(tilesTried(), (QList<int>{256}));
}

// The real loader and the real upscaler on this machine: our numbering is the
// upscaler's, so "-g" names the device we mean.
TEST(GpuDevicesHere, AreNumberedAsTheUpscalerNumbersThem)
{
    const std::vector<GpuDevice> devices = GpuDevices::enumerate();
    ASSERT_FALSE(devices.empty()) << "no Vulkan device (mesa-vulkan-drivers gives a CPU one)";
    for (const GpuDevice &d : devices) {
        EXPECT_FALSE(d.name.isEmpty());
        EXPECT_GT(d.memoryBytes, 0);
    }
    // Dereferencing is valid only because the ASSERT above ends the test on an empty list.
    const GpuDevice best = *GpuDevices::preferred(devices);

    TempDir dir;
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QDir().mkpath(dir.file("in"));
    QDir().mkpath(dir.file("out"));
    ASSERT_TRUE(picture.save(dir.file("in/a.png")));
    const Bundle staged = test::stagedBundle();
    // The device and tile the application would pick for this machine's best device.
    const UpscalerDevice chosen{best.index, GpuDevices::tileSize(best.memoryBytes)};
    QProcess upscaler;
    upscaler.start(staged.upscaler(),
                   upscalerFolderArguments(dir.file("in"), dir.file("out"), staged.upscalerModels(), chosen));
    ASSERT_TRUE(upscaler.waitForFinished(120000));
    const QString said = QString::fromUtf8(upscaler.readAllStandardError());
    EXPECT_EQ(upscaler.exitCode(), 0) << qPrintable(said);
    // The upscaler writes the device it uses as "[index name]" to standard error, as in the first
    // out-of-memory log row. Matching both the index and the name shows that "-g" with our index
    // selected the same device.
    EXPECT_TRUE(said.contains(QStringLiteral("[%1 %2]").arg(best.index).arg(best.name))) << qPrintable(said);
    // The folder arguments scale by 2, so the 16x16 picture comes back 32x32.
    EXPECT_EQ(QImage(dir.file("out/a.png")).size(), QSize(32, 32));

    // A number past the last device is refused, so "-g" is not ignored.
    QProcess wrong;
    // Devices are numbered from 0, so the list's size is one past the last index.
    wrong.start(staged.upscaler(), upscalerFolderArguments(dir.file("in"), dir.file("out"), staged.upscalerModels(),
                                                           {int(devices.size()), 64}));
    ASSERT_TRUE(wrong.waitForFinished(120000));
    EXPECT_NE(wrong.exitCode(), 0);
}

} // namespace
} // namespace pellamy

// Our own cost per background, with a zero-cost stand-in upscaler that
// copies a prepared four-times picture: extraction (load, DCL, decode, PNG
// write), then per picture the upscaler start, read back, reduction and
// write. Also times a second run over the finished folders.
//
// usage: backgrounds_bench COUNT FAKE_UPSCALER SAMPLE_OUT.png
//   SAMPLE_OUT.png receives one of the backgrounds, for timing the real upscaler on it.
#include "engine/Bundle.h"
#include "enhance/ChildProcess.h"
#include "enhance/Enhancer.h"
#include "formats/Bitmap.h"
#include "formats/ImageFiles.h"
#include "support/BlbBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

#include <sys/resource.h>

using namespace pellamy;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Processor time of this process and its ended children, in seconds: on a
// shared machine, and at the pipeline's low priority, wall time mostly
// measures the neighbours.
double processorTime()
{
    double total = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        ::getrusage(who, &usage);
        total += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
            + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

// A picture with detail everywhere, so the PNG coders work as hard as on a painted scene.
Bytes busyBackground(std::uint32_t seed)
{
    Bytes indices(640 * 480);
    std::uint32_t noise = seed * 2654435761u + 1;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            noise = noise * 1664525u + 1013904223u;
            indices[std::size_t(y) * 640 + std::size_t(x)] = std::uint8_t((x / 4 + y / 3 + seed) % 200 + (noise >> 29));
        }
    return test::bitmapResource(640, 480, test::testPalette(), indices);
}

void writeBytes(const QString &path, const Bytes &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size())) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: backgrounds_bench COUNT FAKE_UPSCALER SAMPLE_OUT.png\n");
        return 2;
    }
    const int count = std::atoi(argv[1]);
    const QString fake = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("DATA"));

    // The game's backgrounds are DCL-compressed; so are these.
    test::BlbBuilder archive;
    for (int i = 0; i < count; ++i)
        archive.addImploded(0x10000000u + std::uint32_t(i), test::bitmapType, busyBackground(std::uint32_t(i)));
    writeBytes(data + QStringLiteral("/i.blb"), archive.build());
    writeBytes(data + QStringLiteral("/hd.blb"), test::BlbBuilder().build());

    // The prepared result: one background enlarged four times.
    const QString sample = QString::fromLocal8Bit(argv[3]);
    ImageFiles::writePNG(*Bitmap::decode(busyBackground(0)), sample);
    QImage(sample)
        .scaled(2560, 1920, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .save(dir.filePath(QStringLiteral("prepared.png")));
    qputenv("FAKE_UPSCALER_COPY", QFile::encodeName(dir.filePath(QStringLiteral("prepared.png"))));

    const Bundle bundle{dir.filePath(QStringLiteral("libexec")), dir.filePath(QStringLiteral("share"))};
    QDir().mkpath(bundle.executablesFolder);
    QDir().mkpath(bundle.upscalerModels());
    QFile::link(fake, bundle.upscaler());

    const QString work = dir.filePath(QStringLiteral("work"));
    const QString hd = dir.filePath(QStringLiteral("hd"));
    Clock::time_point sculpting{};
    double sculptingCpu = 0;
    const auto start = Clock::now();
    const double startCpu = processorTime();
    Enhancer::run(data, work, hd, bundle,
                  [&](const Enhancer::Update &update) {
                      if (update.stage == Enhancer::sculptingStage && sculpting == Clock::time_point{}) {
                          sculpting = Clock::now();
                          sculptingCpu = processorTime();
                      }
                  },
                  {});
    const auto end = Clock::now();
    const double endCpu = processorTime();

    // The stand-in's own share: starting it and copying the prepared picture.
    const int standInRuns = std::min(count, 20);
    const double standInStart = processorTime();
    for (int i = 0; i < standInRuns; ++i) {
        ChildProcess copy({bundle.upscaler(),
                           {QStringLiteral("-i"), sample, QStringLiteral("-o"), dir.filePath(QStringLiteral("copy.png")),
                            QStringLiteral("-m"), bundle.upscalerModels()},
                           {},
                           {}});
        copy.wait();
    }
    const double standIn = (processorTime() - standInStart) / standInRuns;

    const auto secondStart = Clock::now();
    const double secondStartCpu = processorTime();
    Enhancer::run(data, work, hd, bundle, [](const Enhancer::Update &) {}, {});
    const double second = seconds(Clock::now() - secondStart);
    const double secondCpu = processorTime() - secondStartCpu;

    const double extraction = seconds(sculpting - start);
    const double extractionCpu = sculptingCpu - startCpu;
    const double upscalingCpu = endCpu - sculptingCpu;
    // The stand-in's copy is the upscaler's work, not ours; starting a process is ours.
    const double ours = (extractionCpu + upscalingCpu) / count;
    std::printf("backgrounds                          %d\n", count);
    std::printf("extraction pass (wall)               %.3f s, %.1f ms per background\n", extraction,
                extraction / count * 1000);
    std::printf("upscaling pass (wall)                %.3f s, %.1f ms per background\n", seconds(end - sculpting),
                seconds(end - sculpting) / count * 1000);
    std::printf("extraction, processor time           %.1f ms per background\n", extractionCpu / count * 1000);
    std::printf("upscaling pass, processor time       %.1f ms per background, of which the stand-in %.1f ms\n",
                upscalingCpu / count * 1000, standIn * 1000);
    std::printf("our own time per background          %.1f ms processor time (stand-in included)\n", ours * 1000);
    std::printf("second run, everything done          %.4f s wall, %.4f s processor (%.2f%% of the extraction pass)\n",
                second, secondCpu, second / extraction * 100);
    std::printf("OURS_MS %.3f\n", ours * 1000);
    return 0;
}

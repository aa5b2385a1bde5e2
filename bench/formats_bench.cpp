// Throughput of the game-data decoders, measured against the independent
// DCL implementations on the same StormLib-made streams:
//   pellamy-bench-formats [--benchmark_filter=...]
// prints Google Benchmark's table, then our DCL speed as a ratio of each peer's.
#include "formats/Bitmap.h"
#include "formats/DCL.h"
#include "formats/ImageFiles.h"
#include "support/BlbBuilder.h"
#include "support/DclPeers.h"
#include "support/Samples.h"

#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

using namespace pellamy;

namespace {

struct Corpus {
    Bytes data;
    Bytes stream;
};

const Corpus &corpus(const std::string &kind)
{
    static std::map<std::string, Corpus> cache;
    auto it = cache.find(kind);
    if (it == cache.end()) {
        constexpr std::size_t size = 6 << 20;
        Bytes data = kind == "text" ? test::textSample(size) : test::pictureSample(size);
        Bytes stream = test::stormImplode(data, 4096);
        it = cache.emplace(kind, Corpus{std::move(data), std::move(stream)}).first;
        // Every decoder must give the original bytes, or the timing means nothing.
        const Corpus &c = it->second;
        if (DCL::decompress(c.stream, std::int64_t(c.data.size())) != c.data
            || test::stormExplode(c.stream, c.data.size()) != c.data
            || test::dynamiteExplode(c.stream) != c.data) {
            std::fprintf(stderr, "decoders disagree on the %s stream\n", kind.c_str());
            std::abort();
        }
    }
    return it->second;
}

template <typename Decode>
void runDcl(benchmark::State &state, const std::string &kind, Decode decode)
{
    const Corpus &c = corpus(kind);
    for (auto _ : state) {
        auto out = decode(c);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(c.data.size()));
    state.counters["expansion"] = double(c.data.size()) / double(c.stream.size());
}

void ours(benchmark::State &state, std::string kind)
{
    runDcl(state, kind, [](const Corpus &c) { return DCL::decompress(c.stream, std::int64_t(c.data.size())); });
}

void storm(benchmark::State &state, std::string kind)
{
    runDcl(state, kind, [](const Corpus &c) { return test::stormExplode(c.stream, c.data.size()); });
}

void dynamite(benchmark::State &state, std::string kind)
{
    runDcl(state, kind, [](const Corpus &c) { return test::dynamiteExplode(c.stream); });
}

Bytes background(bool runLength)
{
    Bytes indices = test::pictureSample(640 * 480);
    return test::bitmapResource(640, 480, test::testPalette(), indices, runLength);
}

void bitmapToPng(benchmark::State &state, bool runLength)
{
    const Bytes resource = background(runLength);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bg.png"));
    for (auto _ : state) {
        const auto image = Bitmap::decode(resource);
        ImageFiles::writePNG(*image, path);
    }
    state.SetItemsProcessed(state.iterations());
}

void bitmapDecode(benchmark::State &state, bool runLength)
{
    const Bytes resource = background(runLength);
    for (auto _ : state) {
        auto image = Bitmap::decode(resource);
        benchmark::DoNotOptimize(image);
    }
    state.SetItemsProcessed(state.iterations());
}

// The PNG writer at Qt's default compression, for comparison with ours.
void pngAtDefaultCompression(benchmark::State &state)
{
    const auto image = Bitmap::decode(background(false));
    const QImage picture(image->pixels.data(), 640, 480, 640 * 4, QImage::Format_RGBX8888);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bg.png"));
    for (auto _ : state) {
        QImageWriter writer(path, "png");
        writer.write(picture);
    }
    state.SetItemsProcessed(state.iterations());
}

// Collects the throughput of every repetition so that the ratios of the
// medians can be printed: one lucky or unlucky run on a shared machine says
// little.
class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const auto it = run.counters.find("bytes_per_second");
            if (run.run_type == Run::RT_Iteration && it != run.counters.end())
                m_speeds[run.run_name.function_name].push_back(it->second.value);
        }
    }

    // The median throughput of `name`'s repetitions; 0 when it did not run.
    double medianSpeed(const std::string &name) const
    {
        const auto it = m_speeds.find(name);
        if (it == m_speeds.end() || it->second.empty())
            return 0;
        std::vector<double> speeds = it->second;
        std::sort(speeds.begin(), speeds.end());
        const size_t middle = speeds.size() / 2;
        return speeds.size() % 2 ? speeds[middle] : (speeds[middle - 1] + speeds[middle]) / 2;
    }

private:
    std::map<std::string, std::vector<double>> m_speeds;
};

} // namespace

int main(int argc, char **argv)
{
    constexpr int dclRepetitions = 5;
    QGuiApplication app(argc, argv);
    for (const std::string kind : {"text", "picture"}) {
        // Repeated, so that the ratios below compare medians.
        using Body = void (*)(benchmark::State &, std::string);
        for (const auto &[name, body] : {std::pair<std::string, Body>{"ours", ours}, std::pair<std::string, Body>{"stormlib", storm},
                                         std::pair<std::string, Body>{"libdynamite", dynamite}})
            benchmark::RegisterBenchmark(("DCL/" + name + "/" + kind).c_str(), body, kind)
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(dclRepetitions);
    }
    benchmark::RegisterBenchmark("Bitmap/decode/raw", bitmapDecode, false)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Bitmap/decode/rle", bitmapDecode, true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Bitmap/decode+png/raw", bitmapToPng, false)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Bitmap/decode+png/rle", bitmapToPng, true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PNG/qt-default-compression", pngAtDefaultCompression)->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    for (const std::string kind : {"text", "picture"}) {
        const double mine = collector.medianSpeed("DCL/ours/" + kind);
        for (const std::string peer : {"stormlib", "libdynamite"}) {
            const double theirs = collector.medianSpeed("DCL/" + peer + "/" + kind);
            if (mine > 0 && theirs > 0)
                std::printf("DCL %s: ours / %s = %.2fx (medians of %d runs)\n", kind.c_str(), peer.c_str(),
                            mine / theirs, dclRepetitions);
        }
    }
    benchmark::Shutdown();
    return 0;
}

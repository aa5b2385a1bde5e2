// The engine's HD compositor on a full 640x480 frame (1280x960 out), against
// the plain sharp doubling of the same frame. The goal: a full HD compose
// costs at most 8x the plain doubling.

#include "neverhood/hd/compositor.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace Neverhood::Hd;

constexpr int W = 640, H = 480;
constexpr PixelLayout layout{16, 8, 0, 0xFF000000u};

// A background covering the screen, its HD picture, and an index plane in
// which a few areas were drawn over by the game (sprites, text).
struct Scene {
    std::vector<uint8_t> background = std::vector<uint8_t>(W * H);
    std::vector<uint8_t> indices;
    std::vector<uint16_t> sources = std::vector<uint16_t>(W * H, 1);
    std::vector<uint32_t> hd = std::vector<uint32_t>(4 * W * H);
    std::vector<uint32_t> colors = std::vector<uint32_t>(256);
    std::vector<uint8_t> originalPalette = std::vector<uint8_t>(1024);
    std::vector<uint8_t> fadedPalette = std::vector<uint8_t>(1024);
    std::unique_ptr<FadeTable> fade = std::make_unique<FadeTable>();
    Picture picture{hd.data(), 2 * W, 2 * H, 2 * W};
    std::vector<Layer> layers;
    std::vector<uint32_t> out = std::vector<uint32_t>(4 * W * H);

    Scene()
    {
        uint32_t seed = 1;
        for (int i = 0; i < W * H; ++i) {
            seed = seed * 1103515245u + 12345u;
            background[i] = uint8_t((i % W) / 3 + (seed >> 29));
        }
        indices = background;
        for (int y = 100; y < 400; ++y) // three 100x300 sprites drawn over it
            for (int x = 0; x < 300; ++x)
                if (x % 100 < 60) {
                    indices[y * W + 50 + x] = uint8_t(indices[y * W + 50 + x] + 1);
                    sources[y * W + 50 + x] = 0;
                }
        for (size_t i = 0; i < hd.size(); ++i)
            hd[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
        for (int i = 0; i < 256; ++i) {
            for (int c = 0; c < 3; ++c) {
                originalPalette[4 * i + c] = uint8_t(i * (c + 3));
                fadedPalette[4 * i + c] = uint8_t(originalPalette[4 * i + c] / 2);
            }
            colors[i] = layout.pack(originalPalette[4 * i], originalPalette[4 * i + 1], originalPalette[4 * i + 2]);
        }
        buildFadeTable(originalPalette.data(), fadedPalette.data(), *fade);
        layers = {Layer{}, Layer{background.data(), W, H, W, 0, 0, &picture, nullptr}};
    }
    Frame frame(bool smooth = false) const
    {
        return Frame{indices.data(), sources.data(), W, H, W, W, layers.data(), layers.size(),
                     colors.data(), layout, smooth};
    }
};

using Draw = void (*)(const Frame &, const Rect &, uint32_t *, int);

// One full 640x480 frame drawn at 2x per iteration.
void measure(benchmark::State &state, Scene &scene, const Frame &frame, Draw draw)
{
    for (auto _ : state) {
        draw(frame, Rect{0, 0, W, H}, scene.out.data(), 2 * W);
        benchmark::DoNotOptimize(scene.out.data());
    }
}

void PlainSharpDoubling(benchmark::State &state)
{
    Scene scene;
    measure(state, scene, scene.frame(), doubleSharp);
}
BENCHMARK(PlainSharpDoubling)->Unit(benchmark::kMillisecond);

void ComposeHdBackground(benchmark::State &state)
{
    Scene scene;
    measure(state, scene, scene.frame(), compose);
}
BENCHMARK(ComposeHdBackground)->Unit(benchmark::kMillisecond);

void ComposeHdBackgroundMidFade(benchmark::State &state)
{
    Scene scene;
    scene.layers[1].fade = scene.fade.get();
    measure(state, scene, scene.frame(), compose);
}
BENCHMARK(ComposeHdBackgroundMidFade)->Unit(benchmark::kMillisecond);

void ComposeWithoutHdSmooth(benchmark::State &state)
{
    Scene scene;
    scene.layers[1].picture = nullptr;
    measure(state, scene, scene.frame(true), compose);
}
BENCHMARK(ComposeWithoutHdSmooth)->Unit(benchmark::kMillisecond);

void BuildFadeTable(benchmark::State &state)
{
    Scene scene;
    for (auto _ : state) {
        buildFadeTable(scene.originalPalette.data(), scene.fadedPalette.data(), *scene.fade);
        benchmark::DoNotOptimize(scene.fade.get());
    }
}
BENCHMARK(BuildFadeTable)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

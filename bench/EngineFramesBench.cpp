// The engine's frame rate with HD pictures: the staged pellamy-engine run
// headless on a synthetic game for 240 frames with every background in HD,
// against the same run with pellamy_hd=false, alternating, in one process.
// The game paces itself at 24 frames a second, so wall time grows only when
// HD composition cannot keep up; the goal is at most 1.25 times.
//
// usage: engine_frames_bench [ROUNDS]   (default 3)

#include "engine/EngineRunner.h"
#include "support/SyntheticGame.h"

#include <QCoreApplication>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/resource.h>

using namespace pellamy;

namespace {

constexpr int frames = 240;
constexpr double goal = 1.25;

// Processor time of the ended children of this process, in seconds.
double childrenProcessorTime()
{
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Sample {
    double wall = 0;
    double processor = 0;
};

bool runOnce(test::EngineRunner &runner, bool hd, Sample &sample)
{
    const double before = childrenProcessorTime();
    const test::EngineOutcome outcome = runner.run(runner.config({.hd = hd, .captureFrame = frames}), 120000);
    sample = {double(outcome.milliseconds) / 1000, childrenProcessorTime() - before};
    const QSize expected = hd ? QSize(1280, 960) : QSize(640, 480);
    if (!outcome.finished || outcome.exitCode != 0 || outcome.capture.size() != expected) {
        std::fprintf(stderr, "Error: the %s run did not capture frame %d at %dx%d:\n%s\n", hd ? "HD" : "plain",
                     frames, expected.width(), expected.height(), qPrintable(outcome.lines.join(u'\n')));
        return false;
    }
    return true;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    test::EngineRunner runner;
    const test::IndexedPicture logo = test::testPattern(640, 480, 1);
    test::sceneGame(test::logoScene, logo).write(runner.dataFolder());
    // Every background the run shows has its HD picture.
    std::uint32_t seed = 1;
    for (std::uint32_t hash : {test::logoScene.background, test::followingLogos[0], test::followingLogos[1]}) {
        test::testPattern(640, 480, seed++)
            .toImage()
            .scaled(1280, 960, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .save(runner.hdFolder() + u'/' + test::hdPictureName(hash));
    }

    std::vector<double> hdWall, plainWall, hdProcessor, plainProcessor;
    for (int round = 0; round < rounds; ++round) {
        // Alternate which goes first, so neither always meets a warm cache.
        for (bool hd : round % 2 ? std::vector{false, true} : std::vector{true, false}) {
            Sample sample;
            if (!runOnce(runner, hd, sample))
                return 1;
            (hd ? hdWall : plainWall).push_back(sample.wall);
            (hd ? hdProcessor : plainProcessor).push_back(sample.processor);
            std::printf("round %d %-5s %6.2f s wall %6.2f s processor\n", round + 1, hd ? "HD" : "plain", sample.wall,
                        sample.processor);
        }
    }
    const double ratio = median(hdWall) / median(plainWall);
    std::printf("%d frames, median of %d: HD %.2f s, pellamy_hd=false %.2f s wall; ratio %.3f (goal <= %.2f: %s)\n",
                frames, rounds, median(hdWall), median(plainWall), ratio, goal, ratio <= goal ? "met" : "NOT met");
    std::printf("processor time: HD %.2f s, pellamy_hd=false %.2f s (ratio %.2f)\n", median(hdProcessor),
                median(plainProcessor), median(hdProcessor) / std::max(0.01, median(plainProcessor)));
    return 0;
}

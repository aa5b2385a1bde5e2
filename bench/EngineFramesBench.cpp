// The engine's frame rate with HD pictures: the staged pellamy-engine run
// headless on a synthetic game, against the same run with pellamy_hd=false,
// alternating, in one process, in two scenes:
// - backgrounds: 240 frames with every background in HD;
// - sprites and video: the first logo for 100 frames with its background,
//   an animated sprite (placed by pellamy_test_sprite) and a video at its own
//   size (pellamy_test_video), all three with their HD pictures;
// - doubled video: the same with the video shown doubled over the whole
//   screen, as the game's navigation scenes and cut scenes show theirs.
// The game paces itself at 24 frames a second, so wall time grows only when
// HD composition cannot keep up; the goal is at most 1.25 times.
//
// usage: engine_frames_bench [ROUNDS]   (default 3)

#include "engine/EngineRunner.h"
#include "support/SyntheticGame.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <optional>
#include <cstdio>
#include <vector>

#include <sys/resource.h>

using namespace pellamy;

namespace {

constexpr double goal = 1.25;

constexpr std::uint32_t spriteHash = 0x5B17E000;
constexpr std::uint32_t videoHash = 0x0F5A1E01;
constexpr int spriteFrames = 4;
constexpr int videoFrames = 24;

struct Scene {
    const char *name;
    int frames;
    bool spritesAndVideo;
    bool doubled;
};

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

QString spriteAndVideoKeys(bool doubled)
{
    return QStringLiteral("pellamy_test_sprite=%1,240,140\npellamy_test_video=%2%3\n")
        .arg(spriteHash, 8, 16, QLatin1Char('0'))
        .arg(videoHash, 8, 16, QLatin1Char('0'))
        .arg(doubled ? QStringLiteral(",doubled") : QString());
}

bool runOnce(test::EngineRunner &runner, const Scene &scene, bool hd, Sample &sample)
{
    const int frames = scene.frames;
    const double before = childrenProcessorTime();
    const test::EngineRequest request{.hd = hd,
                                      .hdSprites = hd && scene.spritesAndVideo,
                                      .hdVideos = hd && scene.spritesAndVideo,
                                      .captureFrame = frames,
                                      .extraKeys = scene.spritesAndVideo ? spriteAndVideoKeys(scene.doubled) : QString()};
    const test::EngineOutcome outcome = runner.run(runner.config(request), 120000);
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

// An animated sprite of 160x200 (transparent at its rim) and a 320x240 video,
// each with an HD picture for every frame, shown in the logo's palette.
void addSpriteAndVideo(test::SyntheticGame &game, const test::EngineRunner &runner, const test::IndexedPicture &logo)
{
    std::vector<test::AnimationFrame> frames;
    const QString group = runner.spriteFolder() + u'/' + test::hdPictureName(spriteHash).chopped(4);
    QDir().mkpath(group);
    QFile palette(group + QStringLiteral("/palette.bin"));
    palette.open(QIODevice::WriteOnly);
    palette.write(reinterpret_cast<const char *>(logo.palette.data()), 1024);
    for (int f = 0; f < spriteFrames; ++f) {
        const test::IndexedPicture pattern = test::testPattern(160, 200, 60 + f);
        test::AnimationFrame frame{160, 200, pattern.indices};
        QImage hd(320, 400, QImage::Format_RGBA8888);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 160; ++x) {
                const bool rim = x < 4 || y < 4 || x >= 156 || y >= 196;
                std::uint8_t &index = frame.indices[std::size_t(y) * 160 + x];
                if (rim)
                    index = 0;
                else if (index == 0)
                    index = 1;
                const int alpha = rim ? 0 : (x < 8 || y < 8) ? 128 : 255;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        hd.setPixel(2 * x + dx, 2 * y + dy,
                                    qRgba(x * alpha / 255, y * alpha / 255, (f * 60) * alpha / 255, alpha));
            }
        hd.save(group + QStringLiteral("/%1.png").arg(f));
        frames.push_back(frame);
    }
    game.addAnimation(spriteHash, frames);

    test::SmackerVideo video{320, 240, 40, {}};
    const QString folder = runner.videoFolder() + u'/' + test::hdPictureName(videoHash).chopped(4);
    QDir().mkpath(folder);
    for (int f = 0; f < videoFrames; ++f) {
        test::IndexedPicture picture = test::testPattern(320, 240, 80 + f);
        for (std::uint8_t &byte : picture.palette)
            byte = test::smackerChannel(byte);
        video.frames.push_back({picture.indices, f == 0 ? std::optional<Bytes>(picture.palette) : std::nullopt});
        picture.toImage()
            .scaled(640, 480, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .save(folder + QStringLiteral("/%1.jpg").arg(f, 5, 10, QLatin1Char('0')), "JPG", 85);
    }
    game.addVideo(videoHash, video);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    test::EngineRunner runner;
    const test::IndexedPicture logo = test::testPattern(640, 480, 1);
    test::SyntheticGame game = test::sceneGame(test::logoScene, logo);
    addSpriteAndVideo(game, runner, logo);
    game.write(runner.dataFolder());
    // Every background the run shows has its HD picture.
    std::uint32_t seed = 1;
    for (std::uint32_t hash : {test::logoScene.background, test::followingLogos[0], test::followingLogos[1]}) {
        test::testPattern(640, 480, seed++)
            .toImage()
            .scaled(1280, 960, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .save(runner.hdFolder() + u'/' + test::hdPictureName(hash));
    }

    const Scene scenes[] = {
        {"backgrounds", 240, false, false},
        {"sprites and video", 100, true, false},
        {"doubled video", 100, true, true},
    };
    for (const Scene &scene : scenes) {
        std::vector<double> hdWall, plainWall, hdProcessor, plainProcessor;
        for (int round = 0; round < rounds; ++round) {
            // Alternate which goes first, so neither always meets a warm cache.
            for (bool hd : round % 2 ? std::vector{false, true} : std::vector{true, false}) {
                Sample sample;
                if (!runOnce(runner, scene, hd, sample))
                    return 1;
                (hd ? hdWall : plainWall).push_back(sample.wall);
                (hd ? hdProcessor : plainProcessor).push_back(sample.processor);
                std::printf("%s, round %d %-5s %6.2f s wall %6.2f s processor\n", scene.name, round + 1,
                            hd ? "HD" : "plain", sample.wall, sample.processor);
            }
        }
        const double ratio = median(hdWall) / median(plainWall);
        std::printf("%s: %d frames, median of %d: HD %.2f s, pellamy_hd=false %.2f s wall; ratio %.3f (goal <= %.2f: "
                    "%s)\n",
                    scene.name, scene.frames, rounds, median(hdWall), median(plainWall), ratio, goal,
                    ratio <= goal ? "met" : "NOT met");
        std::printf("%s: processor time: HD %.2f s, pellamy_hd=false %.2f s (ratio %.2f)\n", scene.name,
                    median(hdProcessor), median(plainProcessor),
                    median(hdProcessor) / std::max(0.01, median(plainProcessor)));
    }
    return 0;
}

// The sprite and video pipelines with the real upscaler from the staged
// tree, on a few tiny frames from the stand-in engine.
#include "enhance/DumpFixture.h"
#include "enhance/PipelineTestSupport.h"
#include "enhance/SpriteEnhancer.h"
#include "enhance/VideoEnhancer.h"
#include "support/TestSupport.h"
#include "tools/FakeTools.h"

#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

namespace pellamy {
namespace {

using test::ScopedEnv;

class RealUpscalerDumpTest : public testing::Test {
protected:
    test::TempDir dir;
    const Bundle bundle = test::stagedBundle();
    const HeadlessEngine engine = test::fakeHeadlessEngine(dir.path());
    const QString workDir = dir.file(QStringLiteral("work"));
    ScopedEnv size{"FAKE_ENGINE_SIZE", "16"};
};

TEST_F(RealUpscalerDumpTest, spritesComeOutTwiceAsLargeWithTheMasksAlpha)
{
    ScopedEnv sprites("FAKE_ENGINE_SPRITES", "a_1,b_2");
    ScopedEnv palettes("FAKE_ENGINE_PALETTES", "a");
    const QString outDir = dir.file(QStringLiteral("hd-sprites"));
    SpriteEnhancer::Update last;
    SpriteEnhancer::run(engine, workDir, outDir, bundle, [&](const SpriteEnhancer::Update &u) { last = u; }, {});

    EXPECT_EQ(last, (SpriteEnhancer::Update{SpriteEnhancer::doneStage, 2, 2}));
    EXPECT_EQ(test::sortedEntries(outDir + QStringLiteral("/a")),
              (QStringList{QStringLiteral("1.png"), QStringLiteral("palette.bin")}));
    for (const char *frame : {"/a/1.png", "/b/2.png"}) {
        SCOPED_TRACE(frame);
        QImage sprite;
        ASSERT_TRUE(QImageReader(outDir + QLatin1String(frame)).read(&sprite));
        EXPECT_EQ(sprite.size(), QSize(32, 32));
        // The mask was white on the left half and black on the right.
        EXPECT_EQ(qAlpha(sprite.pixel(2, 16)), 255);
        EXPECT_EQ(qAlpha(sprite.pixel(29, 16)), 0);
    }
    // Every enlarged mask was there: none had to be taken from the dump.
    EXPECT_EQ(test::sortedEntries(workDir), QStringList());
}

TEST_F(RealUpscalerDumpTest, videoFramesComeOutAsJpegTwiceAsLarge)
{
    ScopedEnv videos("FAKE_ENGINE_VIDEOS", "intro:2");
    const QString outDir = dir.file(QStringLiteral("hd-video"));
    VideoEnhancer::Update last;
    VideoEnhancer::run(engine, workDir, outDir, bundle, [&](const VideoEnhancer::Update &u) { last = u; }, {});

    EXPECT_EQ(last, (VideoEnhancer::Update{1, 1, std::nullopt}));
    EXPECT_EQ(test::sortedEntries(outDir + QStringLiteral("/intro")),
              (QStringList{QStringLiteral("0001.jpg"), QStringLiteral("0002.jpg")}));
    QImageReader frame(outDir + QStringLiteral("/intro/0002.jpg"));
    EXPECT_EQ(frame.format(), "jpeg");
    EXPECT_EQ(frame.size(), QSize(32, 32));
}

} // namespace
} // namespace pellamy

// The staged pellamy-engine's video dump (pellamy_dump_videos) on a synthetic
// game whose videos come from our own Smacker writer: the folder the video
// pipeline reads, frame by frame.

#include "EngineRunner.h"
#include "support/SmackerWriter.h"
#include "support/SyntheticGame.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>

namespace pellamy {
namespace {

using test::EngineOutcome;
using test::SmackerFrame;
using test::SmackerVideo;

// `frames` frames; the palette changes at frame `paletteChange` (none when 0).
SmackerVideo video(int width, int height, int frames, int paletteChange = 0)
{
    SmackerVideo v{width, height, 40, {}};
    for (int i = 0; i < frames; ++i) {
        // Each frame's pixels come from test::testVideoIndices with the frame's own index. A frame
        // carries no palette unless one of the branches below sets it.
        SmackerFrame frame{test::testVideoIndices(width, height, i), std::nullopt};
        // Frame 0 always gets a palette and is tested first, so paletteChange = 0 never reaches
        // the second branch and the video keeps one palette. video(32, 16, 4, 2) puts palettes on
        // frames 0 and 2 and none on frames 1 and 3.
        if (i == 0)
            frame.palette = test::testVideoPalette(1);
        else if (i == paletteChange)
            frame.palette = test::testVideoPalette(50);
        v.frames.push_back(frame);
    }
    return v;
}

// Each dumped video's folder is named after its hash as eight upper-case hex digits, so these
// three become 00AB0001, 00AB0002 and 00AB00FF.
constexpr std::uint32_t changing = 0x00AB0001;
constexpr std::uint32_t plain = 0x00AB0002;
constexpr std::uint32_t alias = 0x00AB00FF; // stands for `plain`

// SetUp builds a scene game with the two videos and the alias. A test may replace or extend `game`
// before calling dump(), which writes it out.
class VideoDump : public testing::Test {
protected:
    void SetUp() override
    {
        game = test::sceneGame(test::logoScene, test::testPattern(640, 480, 1));
        // plain goes into s.blb and changing into addVideo's default archive. The alias maps to
        // plain.
        game.addVideo(changing, changingVideo).addVideo(plain, plainVideo, QStringLiteral("s.blb")).addAlias(alias, plain, 10);
    }

    // Both folders lie under the runner's support directory. The first is the value of
    // pellamy_dump_videos, and the second is what the skip test passes as pellamy_video_path.
    QString dumpFolder() const { return runner.supportDir() + QStringLiteral("/work/video-frames"); }
    QString videoFolder() const { return runner.supportDir() + QStringLiteral("/hd-video"); }

    // Writes the current `game` on every call, so changes made in a test body take effect.
    // moreKeys follows the dump key's newline, so each extra "key=value" must end with its own
    // newline.
    EngineOutcome dump(const QString &moreKeys = {})
    {
        game.write(runner.dataFolder());
        return runner.run(runner.config(
            {.hd = false, .extraKeys = QStringLiteral("pellamy_dump_videos=") + dumpFolder() + u'\n' + moreKeys}));
    }

    void expectFrames(std::uint32_t hash, const SmackerVideo &expected)
    {
        // The hash is padded to eight digits and upper-cased, so alias 0xAB00FF gives 00AB00FF.
        const QString folder = dumpFolder() + u'/' + QStringLiteral("%1").arg(hash, 8, 16, QLatin1Char('0')).toUpper();
        SCOPED_TRACE(folder.toStdString());
        // Expected entries in name order: one five-digit, zero-padded PNG per frame, then done.
        // For plainVideo that is 00000.png, 00001.png and done.
        QStringList names;
        for (std::size_t i = 0; i < expected.frames.size(); ++i)
            names << QStringLiteral("%1.png").arg(i, 5, 10, QLatin1Char('0'));
        names << QStringLiteral("done");
        // The list must match exactly, so an extra frame, a missing frame or a missing done fails
        // here.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), names);
        // Each PNG is compared with test::shownFrame for the same index, and the frame number goes
        // into the failure message.
        for (std::size_t i = 0; i < expected.frames.size(); ++i)
            EXPECT_TRUE(test::samePixels(QImage(folder + u'/' + names[qsizetype(i)]), test::shownFrame(expected, i)))
                << "frame " << i;
        // done must be empty. That it exists at all is already required by the entry list above.
        EXPECT_EQ(QFileInfo(folder + QStringLiteral("/done")).size(), 0);
    }

    // changingVideo is 32×16 with four frames and a second palette from frame 2. plainVideo is
    // 8×12 with two frames and only the first palette.
    const SmackerVideo changingVideo = video(32, 16, 4, 2);
    const SmackerVideo plainVideo = video(8, 12, 2);
    test::SyntheticGame game;
    test::EngineRunner runner;
};

TEST_F(VideoDump, everyFrameOfEveryVideoThroughThePaletteInForce)
{
    const EngineOutcome outcome = dump();
    ASSERT_TRUE(outcome.finished && outcome.exitCode == 0) << outcome.describe();
    EXPECT_TRUE(outcome.errorLine().isEmpty()) << outcome.describe();
    // The game may ask for a video by an alias: it is a video of its own name.
    EXPECT_EQ(test::readFile(dumpFolder() + QStringLiteral("/total.txt")).trimmed(), "3");
    // total.txt sits beside the per-video folders, and in name order the three hash folders come
    // before it.
    EXPECT_EQ(QDir(dumpFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              QStringList({QStringLiteral("00AB0001"), QStringLiteral("00AB0002"), QStringLiteral("00AB00FF"),
                           QStringLiteral("total.txt")}));
    expectFrames(changing, changingVideo);
    expectFrames(plain, plainVideo);
    // The alias folder gets its own copy of plain's frames, which is why the total is 3 for two
    // video bodies.
    expectFrames(alias, plainVideo);
}

// The pipeline reads the total while the videos come; each video's folder
// is complete once its "done" is there.
TEST_F(VideoDump, theTotalComesFirstAndEachDoneLast)
{
    ASSERT_EQ(dump().exitCode, 0);
    namespace fs = std::filesystem;
    const fs::path folder = dumpFolder().toStdString();
    // total.txt must be written no later than any file in a video folder, and done no earlier than
    // any file in its own folder. EXPECT_LE allows equal times, because files written close
    // together can share a timestamp.
    const auto total = fs::last_write_time(folder / "total.txt");
    for (const char *video : {"00AB0001", "00AB0002", "00AB00FF"}) {
        SCOPED_TRACE(video);
        const auto done = fs::last_write_time(folder / video / "done");
        for (const auto &entry : fs::directory_iterator(folder / video)) {
            EXPECT_LE(total, entry.last_write_time()) << entry.path();
            EXPECT_LE(entry.last_write_time(), done) << entry.path();
        }
    }
}

// A video the pipeline finished in an earlier run is not decoded again, but
// counted.
TEST_F(VideoDump, videosAlreadyFinishedAreSkippedButCounted)
{
    // An existing folder for 00AB0001 under pellamy_video_path marks that video as finished by an
    // earlier run, even when the folder is empty.
    ASSERT_TRUE(QDir().mkpath(videoFolder() + QStringLiteral("/00AB0001")));
    const EngineOutcome outcome = dump(QStringLiteral("pellamy_video_path=") + videoFolder() + u'\n');
    ASSERT_EQ(outcome.exitCode, 0) << outcome.describe();
    // The video still counts toward the total, but no frame folder is written for it.
    EXPECT_EQ(test::readFile(dumpFolder() + QStringLiteral("/total.txt")).trimmed(), "3");
    EXPECT_FALSE(QFile::exists(dumpFolder() + QStringLiteral("/00AB0001")));
    expectFrames(plain, plainVideo);
}

TEST_F(VideoDump, aGameWithoutVideosGivesATotalOfZero)
{
    // Replaces the fixture's game with one that has no videos, before dump() writes it.
    game = test::sceneGame(test::logoScene, test::testPattern(640, 480, 1));
    ASSERT_EQ(dump().exitCode, 0);
    // Compared untrimmed, so the file must be exactly the digit 0 and a newline.
    EXPECT_EQ(test::readFile(dumpFolder() + QStringLiteral("/total.txt")), "0\n");
    EXPECT_EQ(QDir(dumpFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("total.txt")});
}

// Something that is no video is left out with a warning; the rest is dumped.
TEST_F(VideoDump, anEntryThatIsNoVideoIsLeftOut)
{
    // Registers 300 bytes of 0x42 under the video type and hash 00AB0003 in c.blb.
    const Bytes junk(300, 0x42);
    game.add(QStringLiteral("c.blb"), {0x00AB0003, test::ResourceType::video, 1, junk, std::int64_t(junk.size())});
    const EngineOutcome outcome = dump();
    ASSERT_EQ(outcome.exitCode, 0) << outcome.describe();
    EXPECT_FALSE(QFile::exists(dumpFolder() + QStringLiteral("/00AB0003")));
    // Some output line must name the hash; this is the warning, while the exit status stays 0.
    EXPECT_FALSE(outcome.lines.filter(QStringLiteral("00AB0003")).isEmpty()) << outcome.describe();
    expectFrames(changing, changingVideo);
}

TEST_F(VideoDump, aFolderThatCannotBeWrittenIsOneErrorAndStatus1)
{
    // A plain file where the work folder belongs means work/video-frames cannot be created.
    test::writeFile(runner.supportDir() + QStringLiteral("/work"), "a file, not a folder");
    const EngineOutcome outcome = dump();
    EXPECT_TRUE(outcome.finished && outcome.exitCode == 1) << outcome.describe();
    EXPECT_FALSE(outcome.errorLine().isEmpty()) << outcome.describe();
}

} // namespace
} // namespace pellamy

// Our Smacker encoder, decoded by an independent decoder (FFmpeg's): every
// frame comes back pixel for pixel, through the palette in force at it.

#include "support/SmackerWriter.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

namespace pellamy {
namespace {

using test::SmackerFrame;
using test::SmackerVideo;

// FFmpeg's decoding of the file, one picture per frame.
std::vector<QImage> decodeWithFFmpeg(const Bytes &file, const QString &folder)
{
    const QString video = folder + QStringLiteral("/video.smk");
    // FFmpeg reads from a file, so the encoded bytes are written into the caller's folder first.
    test::writeFile(video, QByteArray(reinterpret_cast<const char *>(file.data()), qsizetype(file.size())));
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    // Frames are written as zero-padded numbered PNGs. Sorting them by name therefore gives frame
    // order. Merged output puts FFmpeg's errors into the failure message.
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", video, "-f", "image2", folder + "/%05d.png"});
    EXPECT_TRUE(ffmpeg.waitForFinished(60000));
    EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAll().constData();
    std::vector<QImage> frames;
    // Converting to RGB32 lets the frames be compared directly with shownFrame's pictures.
    for (const QString &name : QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name))
        frames.push_back(QImage(folder + u'/' + name).convertToFormat(QImage::Format_RGB32));
    return frames;
}

TEST(SmackerWriter, anIndependentDecoderGetsEveryFrameBack)
{
    SmackerVideo video{48, 24, 50, {}};
    // The first frame must carry a palette. Each later frame either brings a new one or keeps the
    // one in force.
    video.frames.push_back({test::testVideoIndices(48, 24, 0), test::testVideoPalette(1)});
    video.frames.push_back({test::testVideoIndices(48, 24, 1), std::nullopt}); // the palette stays
    video.frames.push_back({test::testVideoIndices(48, 24, 1), test::testVideoPalette(2)});   // only the palette changes
    // A single-index frame that uses the palette from the third frame.
    video.frames.push_back({Bytes(48 * 24, 7), std::nullopt});       // one colour

    test::TempDir dir;
    const std::vector<QImage> decoded = decodeWithFFmpeg(test::writeSmacker(video), dir.path());
    ASSERT_EQ(decoded.size(), video.frames.size());
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        SCOPED_TRACE(i);
        // shownFrame is the expected picture, made through the palette in force at frame i.
        EXPECT_EQ(decoded[i], test::shownFrame(video, i));
    }
}

TEST(SmackerWriter, refusesWhatItCannotWrite)
{
    const SmackerFrame frame{Bytes(16, 0), test::testVideoPalette(0)};
    struct Case {
        const char *name;
        SmackerVideo video;
    };
    // Each case breaks one rule: width 6 is not a multiple of 4, there are no frames, the first
    // frame has no palette, and a 4×4 video has a 15-byte frame.
    const Case cases[] = {
        {"width not a multiple of 4", {6, 4, 40, {{Bytes(24, 0), test::testVideoPalette(0)}}}},
        {"no frames", {4, 4, 40, {}}},
        {"no palette at first", {4, 4, 40, {{Bytes(16, 0), std::nullopt}}}},
        {"a frame of the wrong size", {4, 4, 40, {frame, {Bytes(15, 0), std::nullopt}}}},
    };
    // Every case must throw invalid_argument rather than write a file.
    for (const Case &c : cases)
        EXPECT_THROW(test::writeSmacker(c.video), std::invalid_argument) << c.name;
}

} // namespace
} // namespace pellamy

// pellamy-cli blb, run as the user runs it.
#include "support/BlbBuilder.h"
#include "support/Samples.h"
#include "support/TestSupport.h"

#include "formats/ImageFiles.h"

#include <QDir>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

using namespace pellamy;
using namespace pellamy::test;

namespace {

struct CliRun {
    int status = -1;
    QString out;
    QString err;
};

CliRun cli(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral(PELLAMY_STAGE_DIR "/bin/pellamy-cli"), QStringList{"blb"} + args);
    EXPECT_TRUE(process.waitForFinished(30000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

QByteArray qbytes(const Bytes &b) { return QByteArray(reinterpret_cast<const char *>(b.data()), qsizetype(b.size())); }

class BlbCommand : public testing::Test {
protected:
    void SetUp() override
    {
        Bytes indices(40 * 30);
        for (std::size_t i = 0; i < indices.size(); ++i)
            indices[i] = std::uint8_t(i * 3);
        bitmap = bitmapResource(40, 30, testPalette(), indices, true);
        BlbBuilder()
            .addStored(0x0000ABCD, 7, {1, 2, 3})
            .addImploded(0x8A1B2C3D, bitmapType, bitmap, 2048, 3)
            .addImploded(0x00000042, 5, text, 1024, 2)
            .add({0x00000099, 5, 3, {0x00, 0x06, 0xFF}, 1000}) // damaged stream
            .write(archive);
    }

    TempDir dir;
    QString archive = dir.file(QStringLiteral("i.blb"));
    Bytes bitmap;
    Bytes text = textSample(3000);
};

} // namespace

TEST_F(BlbCommand, ListsOneLinePerEntry)
{
    const CliRun run = cli({QStringLiteral("list"), archive});
    EXPECT_EQ(run.status, 0) << qPrintable(run.err);
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("0000ABCD 7 1 112 3 3"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("8A1B2C3D 2 3 115 "))) << qPrintable(lines[1]);
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" %1").arg(bitmap.size())));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("00000042 5 2 ")));
}

TEST_F(BlbCommand, ExtractsLoadedBytes)
{
    const QString out = dir.file(QStringLiteral("text.bin"));
    CliRun run = cli({QStringLiteral("extract"), archive, QStringLiteral("42"), out});
    EXPECT_EQ(run.status, 0) << qPrintable(run.err);
    EXPECT_EQ(readFile(out), qbytes(text));
    run = cli({QStringLiteral("extract"), archive, QStringLiteral("0x0000abcd"), out});
    EXPECT_EQ(run.status, 0) << qPrintable(run.err);
    EXPECT_EQ(readFile(out), QByteArray("\1\2\3", 3));
}

TEST_F(BlbCommand, WritesBitmapsAsPng)
{
    const QString out = dir.file(QStringLiteral("pic.png"));
    const CliRun run = cli({QStringLiteral("bitmap"), archive, QStringLiteral("8A1B2C3D"), out});
    EXPECT_EQ(run.status, 0) << qPrintable(run.err);
    EXPECT_EQ(ImageFiles::size(out), QSize(40, 30));
    const Bytes palette = testPalette();
    const QColor pixel = QImage(out).pixelColor(1, 0); // index 3
    EXPECT_EQ(pixel, QColor(palette[12], palette[13], palette[14]));
}

TEST_F(BlbCommand, FailuresSayWhyAndLeaveNoOutput)
{
    struct Row {
        const char *name;
        QStringList args;
        QString message;
    };
    const QString out = dir.file(QStringLiteral("out.png"));
    const QString missing = dir.file(QStringLiteral("missing.blb"));
    const Row rows[] = {
        {"unknown hash", {"bitmap", archive, "12345678", out}, "pellamy-cli: " + archive + ": no entry 12345678"},
        {"not a bitmap", {"bitmap", archive, "42", out}, "pellamy-cli: " + archive + ": entry 00000042 is not a bitmap"},
        {"damaged entry", {"extract", archive, "99", out}, "pellamy-cli: Some game data could not be read."},
        {"missing archive", {"list", missing}, "pellamy-cli: " + missing + ": No such file or directory"},
        {"not a hash", {"extract", archive, "xyz", out}, "pellamy-cli: not a hash: xyz"},
        {"folder of OUT missing", {"extract", archive, "42", dir.file("no/such/x.bin")}, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const CliRun run = cli(row.args);
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << qPrintable(run.err);
        if (!row.message.isEmpty())
            EXPECT_EQ(run.err.trimmed(), row.message);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("i.blb")});
    EXPECT_EQ(cli({QStringLiteral("frobnicate")}).status, 2);
}

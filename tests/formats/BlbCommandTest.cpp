// pellamy-cli blb, run as the user runs it.
#include "ImplodeEncoder.h"
#include "support/BlbBuilder.h"
#include "support/DclPeers.h"
#include "support/Samples.h"
#include "support/TestSupport.h"

#include "formats/ImageFiles.h"

#include <QDir>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pellamy;
using namespace pellamy::test;

namespace {

// status is the exit code of a normal exit and -1 otherwise; out and err hold everything the tool
// printed.
struct CliRun {
    int status = -1;
    QString out;
    QString err;
};

CliRun cli(const QStringList &args)
{
    // Runs the staged pellamy-cli with blb in front of the given arguments. A run longer than 30
    // seconds is recorded as a failure, and the output is read only after the process ends.
    QProcess process;
    process.start(QStringLiteral(PELLAMY_STAGE_DIR "/bin/pellamy-cli"), QStringList{"blb"} + args);
    EXPECT_TRUE(process.waitForFinished(30000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// Copies the bytes into a QByteArray so they can be compared with readFile results.
QByteArray qbytes(const Bytes &b) { return QByteArray(reinterpret_cast<const char *>(b.data()), qsizetype(b.size())); }

class BlbCommand : public testing::Test {
protected:
    void SetUp() override
    {
        // 40 x 30 indices i * 3, cut to 8 bits, so pixel (1, 0) has index 3; the picture is stored
        // run-length.
        Bytes indices(40 * 30);
        for (std::size_t i = 0; i < indices.size(); ++i)
            indices[i] = std::uint8_t(i * 3);
        bitmap = bitmapResource(40, 30, testPalette(), indices, true);
        // Four entries: a stored one, the imploded bitmap, imploded text, and a compression-3
        // entry whose three bytes do not decode, which the failure cases extract.
        BlbBuilder()
            .addStored(0x0000ABCD, 7, {1, 2, 3})
            .addImploded(0x8A1B2C3D, bitmapType, bitmap, 2048, 3)
            .addImploded(0x00000042, 5, text, 1024, 2)
            .add({0x00000099, 5, 3, {0x00, 0x06, 0xFF}, 1000}) // damaged stream
            .write(archive);
    }

    // dir must be declared before archive, whose initialiser names a file inside it; members are
    // initialised before SetUp runs, so text is ready there.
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
    // The columns are hash in eight upper-case hex digits, type, compression, offset, disk size
    // and size; 112 = 16 + 4 * 24, and the bitmap starts three stored bytes later at 115.
    EXPECT_EQ(lines[0], QStringLiteral("0000ABCD 7 1 112 3 3"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("8A1B2C3D 2 3 115 "))) << qPrintable(lines[1]);
    // Only the loaded size is checked here, because the compressed size depends on the encoder.
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" %1").arg(bitmap.size())));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("00000042 5 2 ")));
}

TEST_F(BlbCommand, ExtractsLoadedBytes)
{
    const QString out = dir.file(QStringLiteral("text.bin"));
    // Hashes are read as hex, so 42 names entry 00000042; the 0x prefix and lower-case digits in
    // the next run are accepted too.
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
    // Index 1 * 3 = 3 maps to palette bytes 12 to 14.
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
        {"unknown hash", {"bitmap", archive, "12345678", out}, archive + ": no entry 12345678"},
        {"not a bitmap", {"bitmap", archive, "42", out}, archive + ": entry 00000042 is not a bitmap"},
        {"damaged entry", {"extract", archive, "99", out}, "Some game data could not be read."},
        {"missing archive", {"list", missing}, missing + ": No such file or directory"},
        {"line break in the name", {"list", missing + "\nx"}, missing + "?x: No such file or directory"},
        {"not a hash", {"extract", archive, "xyz", out}, "not a hash: xyz"},
        {"folder of OUT missing", {"extract", archive, "42", dir.file("no/such/x.bin")}, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const CliRun run = cli(row.args);
        EXPECT_NE(run.status, 0);
        // Every failure must print exactly one line to standard error; in the line-break case the
        // newline in the path must be shown as ?.
        EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << qPrintable(run.err);
        if (!row.message.isEmpty()) {
            EXPECT_EQ(run.err.trimmed(), row.message);
        }
    }
    // After all the failures the folder must hold only the archive, with no partial or hidden
    // output left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("i.blb")});
    // An unknown action must end with status 2.
    EXPECT_EQ(cli({QStringLiteral("frobnicate")}).status, 2);
}

TEST(BlbCommandEncoders, ExtractsWhatAnIndependentEncoderMade)
{
    struct Row {
        const char *name;
        Bytes stream;
        Bytes expected; // what the entry loads as
        std::int64_t size;
        bool ended = true; // closed by the end code
    };
    Bytes runs(3000, 0x07);
    runs[0] = 0x01;
    const Bytes text = textSample(2500);
    const Bytes noise = noiseSample(700);
    Bytes mixed = text;
    mixed.insert(mixed.end(), noise.begin(), noise.end());
    mixed.insert(mixed.end(), runs.begin(), runs.end());
    std::vector<Row> rows;
    // For each of the three encoder settings, every sample is encoded with and without the end
    // code, plus the mixed sample with compress's second argument at 2.
    for (unsigned dict : {4u, 5u, 6u}) {
        for (const Bytes *data : std::initializer_list<const Bytes *>{&text, &noise, &runs, &mixed}) {
            // With the end code, and without one where the size alone stops it.
            rows.push_back({"greedy", ImplodeEncoder(dict).compress(*data).end().bytes(), *data,
                            std::int64_t(data->size())});
            rows.push_back({"no end code", ImplodeEncoder(dict).compress(*data).bytes(), *data,
                            std::int64_t(data->size()), false});
        }
        rows.push_back({"short copies only", ImplodeEncoder(dict).compress(mixed, 2).end().bytes(), mixed,
                        std::int64_t(mixed.size())});
    }
    Bytes longRun(1 + 518, 'a');
    // One literal a followed by a copy of 518 from distance 1 makes 519 bytes; the declared size
    // is 10, yet the whole copy is expected in the output.
    rows.push_back({"copy crossing the size", ImplodeEncoder(6).literal('a').copy(518, 1).bytes(), longRun, 10,
                    false});
    // The declared size is 1000 bytes too large, so here the end code is what stops decoding at
    // the text's length.
    rows.push_back({"end code before the size", ImplodeEncoder(4).compress(text).end().bytes(), text,
                    std::int64_t(text.size()) + 1000});
    Bytes farPair(256);
    for (std::size_t i = 0; i < farPair.size(); ++i)
        farPair[i] = std::uint8_t(i);
    // The 256 literals 0 to 255 and then a copy of length 2 from distance 256 reach back to
    // position 0 and append 0 and 1, giving 258 bytes.
    ImplodeEncoder pair(6);
    for (std::uint8_t b : farPair)
        pair.literal(b);
    farPair.insert(farPair.end(), {0, 1});
    rows.push_back({"length-2 copy at distance 256", pair.copy(2, 256).end().bytes(), farPair, 258});

    TempDir dir;
    BlbBuilder builder;
    // Two stored entries come first, one of them empty, so the listing at the end must have
    // rows.size() + 2 lines.
    builder.addStored(0x10000000, 5, {}).addStored(0x10000001, 5, {9, 8, 7});
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The encoder is checked against an independent decoder first.
        if (rows[i].ended && rows[i].size == std::int64_t(rows[i].expected.size())) {
            ASSERT_EQ(stormExplode(rows[i].stream, rows[i].expected.size()), rows[i].expected) << rows[i].name;
        }
        // Compression cycles through 2, 3 and 4, and hash 0x20000000 + i lets the extract loop
        // find each row by its number.
        builder.add({std::uint32_t(0x20000000 + i), 5, std::uint8_t(2 + i % 3), rows[i].stream, rows[i].size});
    }
    const QString archive = dir.file(QStringLiteral("e.blb"));
    builder.write(archive);

    const QString out = dir.file(QStringLiteral("out.bin"));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(testing::Message() << rows[i].name << " #" << i);
        // The hash is passed in hex without a prefix.
        const CliRun run = cli({QStringLiteral("extract"), archive, QString::number(0x20000000 + i, 16), out});
        ASSERT_EQ(run.status, 0) << qPrintable(run.err);
        EXPECT_EQ(readFile(out), qbytes(rows[i].expected));
    }
    CliRun run = cli({QStringLiteral("extract"), archive, QStringLiteral("10000000"), out});
    EXPECT_EQ(run.status, 0) << qPrintable(run.err);
    // The empty stored entry must extract to an empty file.
    EXPECT_EQ(readFile(out), QByteArray());
    run = cli({QStringLiteral("list"), archive});
    EXPECT_EQ(run.out.count(QLatin1Char('\n')), qsizetype(rows.size() + 2));
}

// A device or a pipe at OUT is written to, never replaced by a file (as root
// a rename would happily put a regular file where /dev/null was).
TEST_F(BlbCommand, WritesIntoPipesAndDevicesWithoutReplacingThem)
{
    const QString fifo = dir.file(QStringLiteral("out.fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const char *action : {"extract", "bitmap"}) {
        SCOPED_TRACE(action);
        // Opened for reading first, so that the tool's open does not wait.
        const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        const CliRun run = cli({QLatin1String(action), archive, QStringLiteral("8A1B2C3D"), fifo});
        EXPECT_EQ(run.status, 0) << qPrintable(run.err);
        // A single read into a 64 KiB buffer; a failed read is treated as nothing read.
        QByteArray got(1 << 16, '\0');
        const ssize_t n = ::read(reader, got.data(), size_t(got.size()));
        ::close(reader);
        got.resize(std::max<ssize_t>(n, 0));
        if (QLatin1String(action) == QLatin1String("extract")) {
            EXPECT_EQ(got, qbytes(bitmap));
        } else {
            EXPECT_TRUE(got.startsWith("\x89PNG")) << got.size();
        }
        struct stat st {};
        // lstat does not follow links, so this checks that the path itself is still a FIFO.
        ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }

    // /dev/stdout is the tool's own standard output, so the three stored bytes must show up in
    // run.out.
    const CliRun run = cli({QStringLiteral("extract"), archive, QStringLiteral("0000ABCD"), QStringLiteral("/dev/stdout")});
    EXPECT_EQ(run.status, 0) << qPrintable(run.err);
    EXPECT_EQ(run.out.toLatin1(), QByteArray("\1\2\3", 3));
}

TEST_F(BlbCommand, ReadsAnArchiveFromAPipe)
{
    // As from a shell's `pellamy-cli blb list <(make-archive)`.
    QProcess process;
    process.start(QStringLiteral(PELLAMY_STAGE_DIR "/bin/pellamy-cli"),
                  {QStringLiteral("blb"), QStringLiteral("list"), QStringLiteral("/dev/stdin")});
    ASSERT_TRUE(process.waitForStarted());
    // The whole archive is written and then the channel is closed, so the tool sees the end of its
    // input.
    process.write(readFile(archive));
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    // The listing from a pipe must match the one taken from the file.
    EXPECT_EQ(lines[0], QStringLiteral("0000ABCD 7 1 112 3 3"));
}

// Paths as the system gives them: bytes that are no UTF-8 survive, support
// folders come from where the XDG rules say, and messages name the player's
// files readably.
#include "model/AppModel.h"
#include "model/DiscImport.h"
#include "base/PellError.h"
#include "model/Settings.h"
#include "base/SystemPath.h"

#include "ModelTestSupport.h"
#include "support/RawCd.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pellamy;
using namespace pellamy::test;

namespace {

// Calls lstat on the raw bytes, so a name that is no UTF-8 is checked without text conversion; a
// dangling link counts as existing.
bool existsBytes(const QByteArray &path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}

void writeBytesFile(const QByteArray &path, const QByteArray &bytes)
{
    // Opens by raw bytes for the same reason, creating the file with mode 0644 or truncating it.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
}

// Runs the staged pellamy-cli in `folder` through the shell, so that
// `argument` reaches it byte for byte (QProcess would encode it as text).
CliResult runCliWithRawArgument(const QString &folder, const QByteArray &command, const QByteArray &argument)
{
    QProcess cli;
    cli.setWorkingDirectory(folder);
    // In the script, $0 is the CLI, $1 the command and $2 /dev/stdin, so $(cat) turns the bytes
    // written to stdin into the last argument. Command substitution drops trailing newlines, and
    // the bytes cannot hold a NUL.
    cli.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$1\" \"$(cat \"$2\")\""),
                                          QStringLiteral(PELLAMY_STAGE_DIR "/bin/pellamy-cli"), QString::fromLatin1(command),
                                          QStringLiteral("/dev/stdin")});
    cli.write(argument);
    // Closing stdin lets cat reach the end of its input, so the shell can go on to exec the CLI.
    cli.closeWriteChannel();
    // As in runCli, no result within 120 s gives exit code -1 and no output.
    if (!cli.waitForFinished(120000))
        return {};
    return {cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1,
            QString::fromUtf8(cli.readAllStandardOutput()), QString::fromUtf8(cli.readAllStandardError())};
}

} // namespace

TEST(SystemPath, EveryByteSurvivesTheRoundTripAndTextStaysText)
{
    struct Row {
        const char *what;
        QByteArray bytes;
        QString text; // empty: not compared
    };
    const Row rows[] = {
        {"ASCII", "/tmp/game.iso", QStringLiteral("/tmp/game.iso")},
        {"UTF-8", "/tmp/Gr\xc3\xb6\xc3\x9f" "e \xe2\x80\x99\xf0\x9f\x8e\xae.iso", QStringLiteral("/tmp/Größe ’🎮.iso")},
        {"a Latin-1 byte", "/tmp/bad\xff.iso", {}},
        {"a lone continuation byte", "/tmp/\x80x", {}},
        {"an overlong slash", "/tmp/\xc0\xaf", {}},
        {"an encoded surrogate", "/tmp/\xed\xa0\x80", {}},
        {"a cut sequence at the end", "/tmp/\xe2\x80", {}},
        {"past Unicode", "/tmp/\xf4\x90\x80\x80", {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Rows with text must decode to that text, and needsBytes is true exactly for the rows
        // without text.
        const QString path = SystemPath::fromBytes(row.bytes);
        EXPECT_EQ(SystemPath::toBytes(path), row.bytes);
        EXPECT_EQ(SystemPath::needsBytes(path), row.text.isEmpty());
        if (!row.text.isEmpty())
            EXPECT_EQ(path, row.text);
        // The URL form also gives back the same path.
        EXPECT_EQ(SystemPath::fromUrl(SystemPath::toUrl(path)), path);
    }
    // In messages, a byte that is no UTF-8 is shown as U+FFFD.
    EXPECT_EQ(SystemPath::forMessage(SystemPath::fromBytes("/tmp/bad\xff.iso")), QStringLiteral("/tmp/bad\uFFFD.iso"));
}

TEST(SystemPath, MessagesShortenLongPathsInTheMiddle)
{
    const QString longPath = QStringLiteral("/start/") + QString(6000, QLatin1Char('x')) + QStringLiteral("/end.iso");
    const QString shown = SystemPath::forMessage(longPath);
    // The 6000-character middle is cut to at most 160 characters, keeping both ends joined by an
    // ellipsis; short paths are shown unchanged.
    EXPECT_LE(shown.size(), 160);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("/start/xxx")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("xxx/end.iso")));
    EXPECT_TRUE(shown.contains(QStringLiteral("…")));
    EXPECT_EQ(SystemPath::forMessage(QStringLiteral("/short/game.iso")), QStringLiteral("/short/game.iso"));
}

using RawPaths = ModelTest;

TEST_F(RawPaths, ImagesAndFoldersWhoseNamesAreNoUtf8AreImported)
{
    setDefault(Settings::hdComplete, true);
    TempDir work;
    // Two images with different HD.BLB contents, so the result of each later import can be told
    // apart.
    const QString iso = makeGameIso(work.path(), "hd");
    TempDir other;
    const QString iso2 = makeGameIso(other.path(), "cue hd");
    const QByteArray rawIso = QFile::encodeName(work.path()) + "/bad\xff.iso";
    // Renamed through the raw bytes to a name holding a byte that is no UTF-8.
    ASSERT_EQ(::rename(QFile::encodeName(iso).constData(), rawIso.constData()), 0);

    // Named relative to the working folder, as in a terminal.
    const CliResult image = runCliWithRawArgument(work.path(), "import", "bad\xff.iso");
    // The CLI runs in work, so the relative name resolves there.
    EXPECT_EQ(image.exitCode, 0) << qPrintable(image.err);
    EXPECT_EQ(readFile(support(QStringLiteral("game/DATA/HD.BLB"))), "hd");
    // The stored disc name shows the bad byte as U+FFFD.
    EXPECT_EQ(storedDefault(Settings::discName).toString(), QStringLiteral("bad\uFFFD.iso"));

    // A folder, given to the model as a dropped file's URL would be.
    const QByteArray rawFolder = QFile::encodeName(work.path()) + "/cd\xfe";
    ASSERT_EQ(::mkdir(rawFolder.constData(), 0755), 0);
    ASSERT_EQ(::mkdir((rawFolder + "/DATA").constData(), 0755), 0);
    writeBytesFile(rawFolder + "/DATA/HD.BLB", "folder hd");
    writeBytesFile(rawFolder + "/DATA/I.BLB", "i");
    RecordingModel model;
    // This first wait lets a start-up restore queued by the new model run before the open.
    waitForImports(model);
    // toPercentEncoding keeps '/' and percent-encodes the other bytes, so the URL carries the raw
    // name.
    model.open(QUrl::fromEncoded(QByteArrayLiteral("file://") + rawFolder.toPercentEncoding("/")), false);
    waitForImports(model);
    EXPECT_TRUE(model.errorMessage().isEmpty()) << qPrintable(model.errorMessage());
    EXPECT_EQ(readFile(support(QStringLiteral("game/DATA/HD.BLB"))), "folder hd");
    // Importing a folder leaves its files in place.
    EXPECT_TRUE(existsBytes(rawFolder + "/DATA/HD.BLB"));

    // A BIN/CUE rip from an old Windows machine: the sheet, and the name it
    // gives its BIN, in Latin-1.
    const QByteArray rawCue = QFile::encodeName(work.path()) + "/rip\xe9.cue";
    // The BIN holds the second image, with "cue hd", wrapped as MODE1 raw sectors; the sheet names
    // it with the same raw byte.
    writeBytesFile(QFile::encodeName(work.path()) + "/rip\xe9.bin", RawCd::wrap(readFile(iso2), RawCd::Mode::mode1));
    writeBytesFile(rawCue, "FILE \"rip\xe9.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n");
    model.open(QUrl::fromEncoded(QByteArrayLiteral("file://") + rawCue.toPercentEncoding("/")), false);
    waitForImports(model);
    EXPECT_TRUE(model.errorMessage().isEmpty()) << qPrintable(model.errorMessage());
    // The rip's HD.BLB has replaced the one from the folder.
    EXPECT_EQ(readFile(support(QStringLiteral("game/DATA/HD.BLB"))), "cue hd");
}

TEST_F(RawPaths, TheSupportDirectoryFollowsTheXdgRules)
{
    TempDir home;
    const QByteArray homeBytes = QFile::encodeName(home.path());
    // HOME and XDG_DATA_HOME are restored at the end, because the environment outlives this test.
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    qputenv("HOME", homeBytes);
    struct Row {
        const char *what;
        QByteArray dataHome;
        QByteArray expected; // the support directory
    };
    const Row rows[] = {
        {"absolute", homeBytes + "/data", homeBytes + "/data/Pellamy"},
        {"relative: ignored", "relative/data", homeBytes + "/.local/share/Pellamy"},
        {"empty", "", homeBytes + "/.local/share/Pellamy"},
        {"no UTF-8: passed over rather than read as another folder", homeBytes + "/bad\xff", homeBytes + "/.local/share/Pellamy"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        qputenv("XDG_DATA_HOME", row.dataHome);
        // Compared as bytes, so the raw expected paths need no decoding.
        EXPECT_EQ(SystemPath::toBytes(DiscImport::supportDirectory()), row.expected);
    }
    qputenv("HOME", savedHome);
    qputenv("XDG_DATA_HOME", savedData);
}

TEST_F(RawPaths, MessagesNameTheChosenFileShortlyAndNoInternalFolder)
{
    // A data folder with a file where the image also has a folder of that
    // name: the unpacking fails while writing.
    TempDir work;
    const QString tar = work.file(QStringLiteral("clash.tar"));
    QProcess maker;
    // DATA/X is a file in one tree and a folder holding Y in the other; tar stores both, so
    // unpacking Y meets a file where a folder is needed.
    writeTree(work.file(QStringLiteral("a")), {{"DATA/HD.BLB", "hd"}, {"DATA/I.BLB", "i"}, {"DATA/X", "file"}});
    writeTree(work.file(QStringLiteral("b")), {{"DATA/X/Y", "inside"}});
    maker.start(QStringLiteral("tar"), {QStringLiteral("-cf"), tar, QStringLiteral("-C"), work.file(QStringLiteral("a")),
                                        QStringLiteral("DATA"), QStringLiteral("-C"), work.file(QStringLiteral("b")),
                                        QStringLiteral("DATA/X/Y")});
    ASSERT_TRUE(maker.waitForFinished());
    ASSERT_EQ(maker.exitCode(), 0);
    RecordingModel model;
    importAndWait(model, tar);
    // The message names the chosen tar and the system's reason, not the internal folder it was
    // unpacking into.
    EXPECT_EQ(model.errorMessage(), QStringLiteral("Couldn’t unpack %1: Not a directory").arg(tar));

    // A path of thousands of characters is shown shortened, on one line.
    const QString longPath = work.path() + QLatin1Char('/') + QString(6000, QLatin1Char('n')) + QStringLiteral("/game.iso");
    // The path does not exist; the failure text must stay under 400 characters and still name
    // game.iso.
    const CliResult run = runCli({QStringLiteral("import"), longPath});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_LT(run.err.size(), 400) << qPrintable(run.err);
    EXPECT_TRUE(run.err.startsWith(PellError::mountFailed({}).message())) << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains(QStringLiteral("game.iso"))) << qPrintable(run.err);
}

// Imports of unusual and hostile sources: sources lying where an import
// removes things, pipes and devices, images whose directory lies, and image
// files stored in ways that plain ISO tests do not reach.
#include "model/AppModel.h"
#include "base/PellError.h"
#include "model/Settings.h"

#include "ModelTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sys/stat.h>

using namespace pellamy;
using namespace pellamy::test;

namespace {

void putLe(QByteArray &bytes, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.append(char(value >> (8 * i)));
}

quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFF;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// A zip of deflated files whose headers announce `announced` bytes for each,
// whatever the data expands to.
QByteArray zipWithSizes(const std::vector<std::pair<QByteArray, QByteArray>> &files, quint32 announced)
{
    QByteArray zip;
    QByteArray directory;
    for (const auto &[name, data] : files) {
        const QByteArray zlib = qCompress(data);
        const QByteArray deflated = zlib.mid(6, zlib.size() - 10); // no length, zlib header or checksum
        auto header = [&](quint32 signature, bool central) {
            QByteArray h;
            putLe(h, signature, 4);
            if (central)
                putLe(h, 20, 2); // made by
            for (quint32 v : {20u, 0u, 8u, 0u, 0x21u}) // version, flags, deflate, time, date
                putLe(h, v, 2);
            putLe(h, crc32(data), 4);
            putLe(h, quint32(deflated.size()), 4);
            putLe(h, announced, 4);
            putLe(h, quint32(name.size()), 2);
            putLe(h, 0, 2); // extra
            if (central) {
                for (int i = 0; i < 4; ++i) // comment, disk, internal and (below) external attributes
                    putLe(h, 0, i == 3 ? 4 : 2);
                putLe(h, quint32(zip.size()), 4);
            }
            return h + name;
        };
        directory += header(0x02014b50, true);
        zip += header(0x04034b50, false) + deflated;
    }
    const quint32 at = quint32(zip.size());
    zip += directory;
    putLe(zip, 0x06054b50, 4);
    for (quint32 v : {0u, 0u, quint32(files.size()), quint32(files.size())})
        putLe(zip, v, 2);
    putLe(zip, quint32(directory.size()), 4);
    putLe(zip, at, 4);
    putLe(zip, 0, 2);
    return zip;
}

// Runs xorriso with its own commands; fails the test if it does.
void xorriso(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral("xorriso"), QStringList{QStringLiteral("-report_about"), QStringLiteral("FAILURE")} + args);
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

} // namespace

using HostileImport = ModelTest;

TEST_F(HostileImport, ASourceInsidePellamysOwnFoldersIsRefusedAndKept)
{
    setDefault(Settings::hdComplete, true);
    TempDir work;
    const QString iso = makeGameIso(work.path());
    const QByteArray isoBytes = readFile(iso);
    writeTree(support(QStringLiteral("game")), {{"DATA/HD.BLB", "installed"}, {"DATA/I.BLB", "i"}});

    struct Row {
        const char *source; // relative to the support directory
        bool image;
    };
    const Row rows[] = {
        {"disc/game.iso", true},         // removed as stale, or by the detach
        {"disc.tmp/game.iso", true},     // the unpacking folder
        {"game-copying/game.iso", true}, // the staging folder
        {"game/game.iso", true},         // goes with the previous installation
        {"game-copying", false},         // a staging folder left by a failed copy
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.source);
        const QString source = support(QLatin1String(row.source));
        if (row.image)
            writeFile(source, isoBytes);
        else
            writeTree(source, {{"DATA/HD.BLB", "staged"}, {"DATA/I.BLB", "i"}});
        const CliResult run = runCli({QStringLiteral("import"), source});
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("Can’t import ") + source)) << qPrintable(run.err);
        EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1);
        if (row.image)
            EXPECT_EQ(readFile(source), isoBytes);
        else
            EXPECT_EQ(readFile(source + QStringLiteral("/DATA/HD.BLB")), "staged");
        EXPECT_EQ(readFile(support(QStringLiteral("game/DATA/HD.BLB"))), "installed");
        QFile::remove(source);
        QDir(support(QStringLiteral("disc"))).removeRecursively();
    }

    // Through a link the image is the same file.
    writeFile(support(QStringLiteral("disc/game.iso")), isoBytes);
    const QString link = work.file(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(support(QStringLiteral("disc")), link));
    RecordingModel model;
    waitForImports(model); // the start-up restore of the installed game
    importAndWait(model, link + QStringLiteral("/game.iso"));
    EXPECT_TRUE(model.errorMessage().startsWith(QStringLiteral("Can’t import "))) << qPrintable(model.errorMessage());
    EXPECT_EQ(readFile(support(QStringLiteral("disc/game.iso"))), isoBytes);
}

TEST_F(HostileImport, ImportsFromInsideTheInstalledGameStillWork)
{
    setDefault(Settings::hdComplete, true);
    writeTree(support(QStringLiteral("game")), {{"DATA/HD.BLB", "installed"}, {"DATA/I.BLB", "i"}});
    // Its own data folder is copied before the old installation goes.
    RecordingModel model;
    waitForImports(model);
    importAndWait(model, support(QStringLiteral("game/DATA")));
    EXPECT_TRUE(model.errorMessage().isEmpty()) << qPrintable(model.errorMessage());
    EXPECT_EQ(readFile(support(QStringLiteral("game/DATA/HD.BLB"))), "installed");
    importAndWait(model, support(QStringLiteral("game/")));
    EXPECT_TRUE(model.errorMessage().isEmpty()) << qPrintable(model.errorMessage());
    EXPECT_EQ(readFile(support(QStringLiteral("game/DATA/HD.BLB"))), "installed");
}

TEST_F(HostileImport, AFolderHoldingTheSupportDirectoryIsNotCopiedIntoItself)
{
    // The game's archives lie right in the folder that holds "Pellamy".
    const QString outer = QFileInfo(supportDir()).path();
    writeTree(outer, {{"HD.BLB", "h"}, {"I.BLB", "i"}});
    RecordingModel model;
    importAndWait(model, outer);
    EXPECT_TRUE(model.errorMessage().startsWith(QStringLiteral("Can’t import ") + outer + QStringLiteral(": it holds")))
        << qPrintable(model.errorMessage());
    EXPECT_FALSE(model.disc());
    EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("game-copying/DATA"))));
    EXPECT_EQ(readFile(outer + QStringLiteral("/HD.BLB")), "h");
}

TEST_F(HostileImport, FailuresAreOneLineWhateverTheNames)
{
    // The reader's text quotes the path, line break and all.
    const CliResult run = runCli({QStringLiteral("import"), QStringLiteral("/no/such\nfolder/game.iso")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err,
              PellError::mountFailed(QStringLiteral("Failed to open '/no/such?folder/game.iso'")).message() + '\n');
}

TEST_F(HostileImport, OnlyFilesAndDiscDrivesAreReadAsImages)
{
    TempDir work;
    const QString fifo = work.file(QStringLiteral("game.iso"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Nobody ever writes to the pipe: opening it to read would wait forever.
    for (const QString &path : {fifo, QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(path.toStdString());
        const CliResult run = runCli({QStringLiteral("import"), path});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err,
                  PellError::mountFailed(QStringLiteral("It is neither a file nor a disc drive.")).message() + '\n');
        EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("disc.tmp"))));
    }
    // An empty name would be read as the tool's own input, which stays open.
    const CliResult run = runCli({QStringLiteral("import"), QString()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, PellError::mountFailed(QStringLiteral("No image was given.")).message() + '\n');
}

TEST_F(HostileImport, AnEntryLargerThanItsDirectorySaysIsRefused)
{
    // 8 MB of zeros that the directory calls 16 bytes each: the free-space
    // check would see 48 bytes.
    TempDir work;
    const QByteArray zeros(8 << 20, '\0');
    const QString lying = work.file(QStringLiteral("game.zip"));
    writeFile(lying, zipWithSizes({{"DATA/HD.BLB", zeros.left(16)}, {"DATA/I.BLB", zeros.left(16)},
                                   {"DATA/BIG.BIN", zeros}},
                                  16));
    RecordingModel model;
    importAndWait(model, lying);
    EXPECT_EQ(model.errorMessage(),
              PellError::mountFailed(QStringLiteral("The image holds more data than its directory says.")).message());
    EXPECT_FALSE(model.disc());
    EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("disc.tmp"))));

    // The same zip with true sizes is an image like any other.
    const QString honest = work.file(QStringLiteral("honest.zip"));
    writeFile(honest, zipWithSizes({{"DATA/HD.BLB", "h"}, {"DATA/I.BLB", "i"}}, 1));
    importAndWait(model, honest);
    EXPECT_TRUE(model.errorMessage().isEmpty()) << qPrintable(model.errorMessage());
    EXPECT_EQ(readFile(support(QStringLiteral("game/DATA/HD.BLB"))), "h");
}

TEST_F(HostileImport, CompressedIsoFilesEndingInZerosKeepTheirLength)
{
    // zisofs leaves blocks of zeros out, so the reader gives no data for the
    // end of such a file.
    TempDir work;
    const QByteArray hd = archiveBytes(QStringLiteral("hd"), 40000) + QByteArray(300000, '\0');
    writeTree(work.file(QStringLiteral("cd")), {{"DATA/HD.BLB", hd}, {"DATA/I.BLB", archiveBytes(QStringLiteral("i"))}});
    const QString iso = work.file(QStringLiteral("zisofs.iso"));
    xorriso({QStringLiteral("-outdev"), iso, QStringLiteral("-map"), work.file(QStringLiteral("cd")), QStringLiteral("/"),
             QStringLiteral("-set_filter_r"), QStringLiteral("--zisofs"), QStringLiteral("/"), QStringLiteral("--")});
    RecordingModel model;
    importAndWait(model, iso);
    EXPECT_TRUE(model.errorMessage().isEmpty()) << qPrintable(model.errorMessage());
    EXPECT_EQ(readFile(support(QStringLiteral("game/DATA/HD.BLB"))), hd);
}

/*
 * Tests importing disc images (ISO 9660 with Joliet or Rock Ridge, tar, zip and tar.gz) through
 * the model and the command-line tool, checking what ends up in the support directory. Images are
 * built from real trees with makeIso, or entry by entry with writeArchive, or block by block with
 * tarHeader when an archive must claim more data than it stores. Each test looks at the installed
 * "game" folder and checks that the mount point "disc", its "disc.tmp" and "disc.source"
 * companions and "game-copying" are gone afterwards. The hostile rows check that paths, symlinks
 * and hard links never reach files outside the mount point.
 */
#include "model/AppModel.h"
#include "model/DiscImport.h"
#include "base/PellError.h"
#include "model/Settings.h"

#include "ModelTestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <functional>
#include <memory>

#include <sys/stat.h>

using namespace pellamy;
using namespace pellamy::test;

namespace {

// The failure text built with no detail; every bad-image failure must begin with it and then add
// the reader's own text.
const QString mountFailedPrefix = PellError::mountFailed({}).message();

// An archive entry for the hostile images.
struct Entry {
    // Stored as the entry's pathname byte for byte, so "..", absolute paths and non-ASCII names
    // reach the archive unchanged.
    QByteArray path;
    // Contents; only written for `file` entries, and the header size is taken from it.
    QByteArray bytes;
    // A hardlink is written as a regular-file header carrying a link target and no data; folders
    // and symlinks carry no data either.
    enum { file, folder, symlink, hardlink } kind = file;
    // Used only by symlink and hardlink entries, as the link's target path.
    QByteArray target; // for links
};

// zip uses the zip writer; tar and tarGz both use restricted pax, and tarGz adds a gzip filter on
// top.
enum class Container { tar, zip, tarGz };

// Writes `entries` as a tar, zip or tar.gz archive with libarchive, exactly as given.
void writeArchive(const QString &path, const std::vector<Entry> &entries, Container container = Container::tar)
{
    // The deleter frees the writer on every return, including the early returns taken by a failing
    // ASSERT.
    std::unique_ptr<archive, int (*)(archive *)> writer(archive_write_new(), archive_write_free);
    // The conditional is used only for its side effect of picking the format.
    container == Container::zip ? archive_write_set_format_zip(writer.get())
                                : archive_write_set_format_pax_restricted(writer.get());
    if (container == Container::tarGz)
        archive_write_add_filter_gzip(writer.get());
    ASSERT_EQ(archive_write_open_filename(writer.get(), QFile::encodeName(path).constData()), ARCHIVE_OK);
    for (const Entry &e : entries) {
        std::unique_ptr<archive_entry, void (*)(archive_entry *)> entry(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname(entry.get(), e.path.constData());
        // Every entry, folders and links included, gets the same 0644 permissions.
        archive_entry_set_perm(entry.get(), 0644);
        switch (e.kind) {
        case Entry::file:
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            // The header size must match the bytes written below, or libarchive pads or truncates
            // the entry.
            archive_entry_set_size(entry.get(), e.bytes.size());
            break;
        case Entry::folder:
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
            break;
        case Entry::symlink:
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            archive_entry_set_symlink(entry.get(), e.target.constData());
            break;
        case Entry::hardlink:
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_hardlink(entry.get(), e.target.constData());
            break;
        }
        // On failure, libarchive's own error text is added to the assertion message.
        ASSERT_EQ(archive_write_header(writer.get(), entry.get()), ARCHIVE_OK) << archive_error_string(writer.get());
        // Folders, links and empty files have only a header, so no data call is made for them.
        if (e.kind == Entry::file && !e.bytes.isEmpty()) {
            // archive_write_data returns the byte count it accepted, which must equal the whole
            // contents.
            ASSERT_EQ(archive_write_data(writer.get(), e.bytes.constData(), size_t(e.bytes.size())), e.bytes.size());
        }
    }
    // Closing writes the end-of-archive blocks and, for tarGz, flushes the gzip stream; without it
    // the file is incomplete.
    ASSERT_EQ(archive_write_close(writer.get()), ARCHIVE_OK);
}

// A ustar header for a file of `size` bytes (at most 8 GiB - 1).
QByteArray tarHeader(const QByteArray &name, qint64 size)
{
    // One zeroed 512-byte block; every field not set below stays NUL.
    QByteArray header(512, '\0');
    // replace() overwrites exactly text.size() bytes, so the header stays 512 bytes long.
    auto put = [&](int at, const QByteArray &text) { header.replace(at, text.size(), text); };
    put(0, name);
    put(100, "0000644");
    put(108, "0000000");
    put(116, "0000000");
    // The size field holds 11 octal digits, hence the 8 GiB - 1 limit; for example 70000 becomes
    // "00000210560".
    put(124, QByteArray::number(size, 8).rightJustified(11, '0'));
    put(136, "00000000000");
    // The checksum is computed with its own field filled with spaces, as ustar requires.
    put(148, "        ");
    // Type flag '0' marks a regular file.
    put(156, "0");
    // The explicit length 8 keeps the NUL inside the literal, giving the magic "ustar", a NUL and
    // version "00".
    put(257, QByteArray("ustar\0" "00", 8));
    unsigned sum = 0;
    for (char c : header)
        sum += static_cast<unsigned char>(c);
    // The unsigned sum of all 512 bytes is written as six octal digits followed by a NUL and a
    // space.
    put(148, QByteArray::number(sum, 8).rightJustified(6, '0') + QByteArray("\0 ", 2));
    return header;
}

} // namespace

using ImageImport = ModelTest;

// Each row builds a tree, turns it into an ISO with that row's options and imports it with a fresh
// model.
TEST_F(ImageImport, RealIsoImagesOfEveryKindInstallTheGame)
{
    // `what` names the row in traces; `dataInImage` is the data folder's spelling inside the
    // image, and an empty string means the root.
    struct Row {
        const char *what;
        std::vector<QString> files; // in the image
        QStringList options;
        QString dataInImage;
    };
    const Row rows[] = {
        {"ISO level 1: upper-case names and a DATA folder", {"DATA/HD.BLB", "DATA/I.BLB", "DATA/M.BLB", "SETUP.EXE"}, {}, "DATA"},
        {"Joliet, with a name beyond ASCII", {"Data/hd.blb", "Data/i.blb", "Data/Größe.dat", "autorun.inf"}, {"-J"}, "Data"},
        {"Rock Ridge with lower-case names", {"data/hd.blb", "data/i.blb", "data/deep/x.dat"}, {"-R"}, "data"},
        {"archives at the root", {"HD.BLB", "I.BLB"}, {"-R", "-J"}, ""},
    };
    setDefault(Settings::hdComplete, true);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        TempDir work;
        // Each file's contents derive from its lower-cased file name, so an installed file can be
        // checked against its own name whatever case the image uses.
        std::vector<std::pair<QString, QByteArray>> files;
        for (const QString &file : row.files)
            files.emplace_back(file, archiveBytes(QFileInfo(file).fileName().toLower(), 70000));
        writeTree(work.file(QStringLiteral("cd")), files);
        const QString iso = work.file(QStringLiteral("neverhood.iso"));
        makeIso(work.file(QStringLiteral("cd")), iso, row.options);

        RecordingModel model;
        qint64 unpackTotal = 0;
        // The largest total reported during progress is kept, so the check below sees the unpack
        // size and not a later or earlier total.
        QObject::connect(&model, &AppModel::importProgressChanged,
                         [&] { unpackTotal = std::max(unpackTotal, model.importBytesTotal()); });
        importAndWait(model, iso);
        EXPECT_TRUE(model.errorMessage().isEmpty()) << qPrintable(model.errorMessage());
        const QString game = support(QStringLiteral("game"));
        ASSERT_TRUE(model.disc());
        // Whatever the image calls its data folder, the disc must point at the installed "game"
        // folder and its "DATA" subfolder.
        EXPECT_EQ(*model.disc(), (Disc{game, {}, game + QStringLiteral("/DATA"), game}));
        EXPECT_EQ(model.screen(), Screen::ready);
        EXPECT_EQ(model.discName(), QStringLiteral("neverhood.iso"));
        // Only the data folder is unpacked.
        const auto inData = std::count_if(row.files.begin(), row.files.end(),
                                          [&](const QString &file) { return file.startsWith(row.dataInImage); });
        // Level 1 row: three of four files are under "DATA", so 3 × 70000 = 210000; the root row's
        // empty prefix matches both files, giving 140000.
        EXPECT_EQ(unpackTotal, qint64(70000) * inData);
        for (const QString &file : row.files) {
            if (!file.startsWith(row.dataInImage))
                continue;
            // Drops the folder name and its slash: "Data/Größe.dat" becomes "Größe.dat"; root
            // files stay as they are.
            const QString relative = row.dataInImage.isEmpty() ? file : file.mid(row.dataInImage.size() + 1);
            // Names as the image spells them; level 1 has only upper case.
            const QString installed = game + QStringLiteral("/DATA/") + relative;
            const QFileInfo info(installed);
            ASSERT_TRUE(info.exists()) << qPrintable(installed);
            EXPECT_EQ(readFile(installed), archiveBytes(info.fileName().toLower(), 70000));
            // A private, owner-writable copy: the unpacked image is gone.
            EXPECT_EQ(modeOf(installed), 0755u);
            // A count of 1 means no other name, such as a file in the mount point, shares the
            // installed file.
            EXPECT_EQ(linkCountOf(installed), 1u);
        }
        // The mount point, its temporary folder and the copy folder must all be gone after a
        // successful import.
        EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("disc"))));
        EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("disc.tmp"))));
        EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("game-copying"))));
    }
}

// Damaged or wrong inputs must fail with the reader's own text and leave neither a mount point nor
// an installed game.
TEST_F(ImageImport, BadImagesFailWithTheReadersTextAndLeaveNoMountPoint)
{
    TempDir work;
    writeTree(work.file(QStringLiteral("cd")), {{"DATA/HD.BLB", archiveBytes(QStringLiteral("hd"), 400000)},
                                               {"DATA/I.BLB", archiveBytes(QStringLiteral("i"), 400000)}});
    const QString iso = work.file(QStringLiteral("good.iso"));
    makeIso(work.file(QStringLiteral("cd")), iso);
    // Every damaged variant below is cut from or written over this one good image.
    const QByteArray image = readFile(iso);

    const QString truncated = work.file(QStringLiteral("truncated.iso"));
    // xorriso pads the image by 300 KiB; this cuts into the archives' data.
    writeFile(truncated, image.left(image.size() - 300 * 1024 - 300000));
    const QString headless = work.file(QStringLiteral("headless.iso"));
    writeFile(headless, image.left(20000)); // cut before the volume descriptor
    const QString corrupt = work.file(QStringLiteral("corrupt.iso"));
    QByteArray scrambled = image;
    // Bytes 32768 to 40959 are sectors 16 to 19 of 2048 bytes each, where ISO 9660 volume
    // descriptors begin.
    for (int i = 32768; i < 40960; ++i)
        scrambled[i] = char(i * 31);
    writeFile(corrupt, scrambled);
    const QString text = work.file(QStringLiteral("notes.txt"));
    writeFile(text, "This is not a disc image.\n");
    const QString empty = work.file(QStringLiteral("empty.iso"));
    writeFile(empty, {});

    // The last path is never created, so a missing file is covered too.
    for (const QString &path : {truncated, headless, corrupt, text, empty, work.file(QStringLiteral("gone.iso"))}) {
        SCOPED_TRACE(path.toStdString());
        RecordingModel model;
        importAndWait(model, path);
        EXPECT_TRUE(model.errorMessage().startsWith(mountFailedPrefix)) << qPrintable(model.errorMessage());
        // The message must be longer than the bare prefix, so the reader's detail was appended.
        EXPECT_GT(model.errorMessage().trimmed().size(), mountFailedPrefix.trimmed().size());
        EXPECT_FALSE(model.disc());
        // A failed import returns to the welcome screen with no disc set.
        EXPECT_EQ(model.screen(), Screen::welcome);
        EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("disc"))));
        EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("disc.tmp"))));
        EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("game"))));
    }
}

// The archives sit one folder too deep, and the root holds HD.BLB without I.BLB, so the image must
// not be taken as the game.
TEST_F(ImageImport, AnImageWithoutTheGameIsDetachedAndRefused)
{
    TempDir work;
    writeTree(work.file(QStringLiteral("cd")), {{"CD/DATA/HD.BLB", "h"}, {"CD/DATA/I.BLB", "i"}, {"HD.BLB", "h"}});
    makeIso(work.file(QStringLiteral("cd")), work.file(QStringLiteral("other.iso")), {QStringLiteral("-R")});
    RecordingModel model;
    importAndWait(model, work.file(QStringLiteral("other.iso")));
    EXPECT_EQ(model.errorMessage(), PellError::notTheGame().message());
    // Even when the image mounts, a refusal removes the mount point.
    EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("disc"))));
}

TEST_F(ImageImport, AMountPointLeftBehindIsReusedOnlyForTheImageThatFilledIt)
{
    setDefault(Settings::hdComplete, true);
    TempDir work;
    // The two images differ only in HD.BLB's contents, so the installed bytes show which image was
    // used.
    const QString first = makeGameIso(work.path(), "first hd", QStringLiteral("first.iso"));
    const QString second = makeGameIso(work.path(), "second hd", QStringLiteral("second.iso"));
    // Written into the leftover mount point; it reaches the installed game only if that mount
    // point was reused.
    const QString mark = support(QStringLiteral("disc/DATA/LEFT.TXT"));

    struct Row {
        const char *what;
        // Runs after mounting and marking, to alter the leftover state before the import.
        std::function<void()> change; // after the first image was unpacked
        QString imported;
        QByteArray installedHd;
        bool reused;
    };
    const Row rows[] = {
        {"the same image", [] {}, first, "first hd", true},
        {"another image", [] {}, second, "second hd", false},
        {"the same image, changed since",
         [&] {
             QFile image(first);
             ASSERT_TRUE(image.open(QIODevice::ReadWrite));
             // Only the modification time moves back 60 s, with the contents unchanged, yet reuse
             // is expected to be refused.
             ASSERT_TRUE(image.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
         },
         first, "first hd", false},
        {"a mount point without its stamp", [&] { QFile::remove(support(QStringLiteral("disc.source"))); }, first,
         "first hd", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // An import killed after the unpacking leaves the mount point.
        DiscImport::mountImage(first);
        writeFile(mark, "left by the first import");
        row.change();
        RecordingModel model;
        importAndWait(model, row.imported);
        EXPECT_TRUE(model.errorMessage().isEmpty()) << qPrintable(model.errorMessage());
        EXPECT_EQ(readFile(support(QStringLiteral("game/DATA/HD.BLB"))), row.installedHd);
        // LEFT.TXT is installed exactly when the leftover mount point was reused.
        EXPECT_EQ(QFileInfo::exists(support(QStringLiteral("game/DATA/LEFT.TXT"))), row.reused);
        EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("disc"))));
        // Both the mount point and its stamp file are removed after each import.
        EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("disc.source"))));
    }

    // Stale content without the game: cleared before the image is unpacked.
    writeTree(support(QStringLiteral("disc")), {{"DATA/HD.BLB", "stale"}, {"stale.txt", "s"}});
    // A leftover folder without a stamp holds a stale HD.BLB; the install must carry the second
    // image's bytes, not "stale".
    RecordingModel model;
    importAndWait(model, second);
    EXPECT_TRUE(model.errorMessage().isEmpty()) << qPrintable(model.errorMessage());
    EXPECT_EQ(readFile(support(QStringLiteral("game/DATA/HD.BLB"))), "second hd");
}

TEST_F(ImageImport, OnlyTheDataFolderIsUnpackedAndOnlyAfterTheHeadersShowTheGame)
{
    // Compressed archives whose files unpack to far more than they take,
    // beside the game's data folder, inside it, or in an archive without the
    // game. What the import writes into its unpacking folder is watched
    // while it runs.
    setDefault(Settings::hdComplete, true);
    // 256 MiB of zeros compress to very little under gzip, so the archive is small on disk but
    // huge once unpacked.
    const QByteArray zeros(256 << 20, '\0');
    const QByteArray hd = archiveBytes(QStringLiteral("hd"), 100000);
    // A sentinel; a row whose message equals it expects the size-based refusal built below.
    const QString bomb = QStringLiteral("a bomb");
    struct Row {
        const char *what;
        std::vector<Entry> entries;
        QString message; // empty: installed
    };
    const Row rows[] = {
        {"not the game", {{"README.TXT", "r"}, {"VIDEO/BIG.BIN", zeros}}, PellError::notTheGame().message()},
        {"beside the data folder", {{"VIDEO/BIG.BIN", zeros}, {"DATA/HD.BLB", hd}, {"DATA/I.BLB", "i"}}, {}},
        {"inside the data folder", {{"DATA/HD.BLB", hd}, {"DATA/I.BLB", "i"}, {"DATA/BIG.BIN", zeros}}, bomb},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const QString image = scratch().file(QStringLiteral("game.tar.gz"));
        writeArchive(image, row.entries, Container::tarGz);
        // C-locale formatting with one decimal in 1024-based units, so the expected text does not
        // depend on the test machine's locale.
        const auto size = [](qint64 bytes) {
            return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
        };
        // Counts the whole data folder, 268435456 + 100000 + 1 = 268535457 bytes, against the
        // compressed image's size on disk.
        const QString expected = row.message != bomb ? row.message
            : PellError::mountFailed(QStringLiteral("Its game folder would unpack to %1 from %2, far more than a disc holds.")
                                         .arg(size(zeros.size() + hd.size() + 1), size(QFileInfo(image).size())))
                  .message();
        RecordingModel model;
        qint64 biggestTotal = 0;
        QObject::connect(&model, &AppModel::importProgressChanged,
                         [&] { biggestTotal = std::max(biggestTotal, model.importBytesTotal()); });
        model.open(QUrl::fromLocalFile(image), false);
        bool wroteTheBigFile = false;
        // Polls while the import runs, noting whether either big file ever appears in the
        // unpacking folder.
        while (model.busy()) {
            wroteTheBigFile = wroteTheBigFile || QFileInfo::exists(support(QStringLiteral("disc.tmp/VIDEO/BIG.BIN")))
                || QFileInfo::exists(support(QStringLiteral("disc.tmp/DATA/BIG.BIN")));
            // Events are processed for at most 1 ms per pass, so the existence checks run often.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        EXPECT_FALSE(wroteTheBigFile);
        if (row.message.isEmpty()) {
            EXPECT_TRUE(model.errorMessage().isEmpty()) << qPrintable(model.errorMessage());
            EXPECT_EQ(readFile(support(QStringLiteral("game/DATA/HD.BLB"))), hd);
            // 100000 + 1: only HD.BLB and I.BLB are counted, and the folder beside DATA is never
            // unpacked.
            EXPECT_EQ(biggestTotal, hd.size() + 1);
        } else {
            EXPECT_EQ(model.errorMessage(), expected);
            // A refusal happens before any unpack progress is reported, so no total was ever above
            // zero.
            EXPECT_EQ(biggestTotal, 0);
        }
        EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("disc.tmp"))));
        // Clears the install so the next row's check starts without the previous game.
        QDir(support(QStringLiteral("game"))).removeRecursively();
    }
}

// Write bits are dropped at the mount point; the install adds owner write and execute for every
// class that can read.
TEST_F(ImageImport, UnpackedAndInstalledFilesAreNoMoreReadableThanTheImage)
{
    setDefault(Settings::hdComplete, true);
    TempDir work;
    const QString iso = makeGameIso(work.path());
    struct Row {
        unsigned imageMode;
        unsigned unpacked; // at the mount point
        unsigned installed;
    };
    // For example 0640 unpacks as 0440 and installs as 0750: group keeps read and gains execute,
    // others get nothing.
    for (const Row &row : {Row{0644, 0444, 0755}, Row{0640, 0440, 0750}, Row{0600, 0400, 0700}}) {
        SCOPED_TRACE(row.imageMode);
        // The image file's own mode is the only input that varies between rows.
        ASSERT_EQ(::chmod(QFile::encodeName(iso).constData(), row.imageMode), 0);
        const QString mountPoint = DiscImport::mountImage(iso);
        EXPECT_EQ(mountPoint, support(QStringLiteral("disc")));
        EXPECT_EQ(modeOf(mountPoint + QStringLiteral("/DATA/HD.BLB")), row.unpacked);
        // The leftover mount point is detached before the import, so the import unpacks afresh
        // from the re-moded image.
        DiscImport::detach({work.path(), mountPoint, mountPoint, mountPoint});
        EXPECT_FALSE(QFileInfo::exists(mountPoint));

        RecordingModel model;
        importAndWait(model, iso);
        EXPECT_EQ(modeOf(support(QStringLiteral("game/DATA/HD.BLB"))), row.installed);
        // The installed folder carries the same mode as the files inside it.
        EXPECT_EQ(modeOf(support(QStringLiteral("game/DATA"))), row.installed);
    }
}

TEST_F(ImageImport, HostileArchivesNeverWriteOutsideTheMountPoint)
{
    TempDir work;
    // Target of the absolute-path and symlinked-folder rows; it must stay empty in every row.
    const QString outside = work.file(QStringLiteral("outside"));
    QDir().mkpath(outside);
    const QByteArray out = QFile::encodeName(outside);
    // A host file that links in the archive point at; its contents must stay "keep me".
    const QByteArray victim = QFile::encodeName(work.file(QStringLiteral("victim.txt")));
    writeFile(QString::fromLocal8Bit(victim), "keep me");

    struct Row {
        const char *what;
        std::vector<Entry> entries;
        bool zip;
        // Refused rows must exit non-zero; the symlinked-folder row must import, with the link
        // skipped and real files under DATA.
        bool refused; // else imported, with the link skipped
    };
    const QByteArray hd = archiveBytes(QStringLiteral("hd"));
    const Row rows[] = {
        {"dot-dot path", {{"DATA/HD.BLB", hd}, {"DATA/I.BLB", "i"}, {"../../escaped.txt", "x"}}, false, true},
        {"dot-dot inside a path", {{"DATA/../../../escaped.txt", "x"}, {"DATA/HD.BLB", hd}}, true, true},
        {"absolute path", {{"DATA/HD.BLB", hd}, {out + "/absolute.txt", "x"}}, false, true},
        {"symlinked folder then a file through it",
         {{"DATA", {}, Entry::symlink, out}, {"DATA/HD.BLB", hd}, {"DATA/I.BLB", "i"}}, false, false},
        {"symlinked archive pointing at a host file",
         {{"DATA/HD.BLB", {}, Entry::symlink, victim}, {"DATA/I.BLB", "i"}}, false, true},
        {"hard link to a host file", {{"DATA/HD.BLB", {}, Entry::hardlink, victim}, {"DATA/I.BLB", "i"}}, false, true},
        {"hard link climbing out", {{"DATA/I.BLB", "i"}, {"DATA/HD.BLB", {}, Entry::hardlink, "../../victim.txt"}}, false, true},
        {"hard link through a skipped symlink",
         {{"esc", {}, Entry::symlink, victim}, {"DATA/HD.BLB", {}, Entry::hardlink, "esc"}, {"DATA/I.BLB", "i"}}, false, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const QString image = work.file(QStringLiteral("hostile") + (row.zip ? QStringLiteral(".zip") : QStringLiteral(".tar")));
        writeArchive(image, row.entries, row.zip ? Container::zip : Container::tar);
        // Each archive is imported by the command-line tool in its own process.
        const CliResult result = runCli({QStringLiteral("import"), image});
        if (row.refused) {
            EXPECT_NE(result.exitCode, 0) << qPrintable(result.out);
            // Some rows fail while reading the archive and others after it, when the game is not
            // found, so either message is accepted.
            EXPECT_TRUE(result.err.contains(QStringLiteral("Couldn’t open the disc image.")) ||
                        result.err.contains(PellError::notTheGame().message()))
                << qPrintable(result.err);
        } else {
            EXPECT_EQ(result.exitCode, 0) << qPrintable(result.err);
            EXPECT_EQ(readFile(support(QStringLiteral("game/DATA/HD.BLB"))), hd);
            EXPECT_EQ(linkCountOf(support(QStringLiteral("game/DATA"))) > 0, true);
            // The installed data folder must be a real folder, not the archive's symlink to the
            // outside.
            EXPECT_FALSE(QFileInfo(support(QStringLiteral("game/DATA"))).isSymLink());
        }
        EXPECT_TRUE(QDir(outside).isEmpty()) << "wrote outside the mount point";
        EXPECT_FALSE(QFileInfo::exists(work.file(QStringLiteral("escaped.txt"))));
        // The support directory's parent is where a ".." entry would land if paths were resolved
        // there.
        EXPECT_FALSE(QFileInfo::exists(supportDir() + QStringLiteral("/../escaped.txt")));
        EXPECT_EQ(readFile(QString::fromLocal8Bit(victim)), "keep me");
        // The installed HD.BLB must never carry the victim's contents through a link.
        EXPECT_NE(readFile(support(QStringLiteral("game/DATA/HD.BLB"))), "keep me");
        EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("disc"))));
        QDir(support(QStringLiteral("game"))).removeRecursively();
    }
}

TEST_F(ImageImport, RockRidgeSymlinksInAnIsoAreNotFollowed)
{
    // The image's DATA is a link to game files on this computer: reading
    // through it would install files from outside the image.
    TempDir work;
    writeTree(work.file(QStringLiteral("host")), {{"HD.BLB", "host hd"}, {"I.BLB", "host i"}});
    writeTree(work.file(QStringLiteral("cd")), {{"README.TXT", "r"}});
    // Both links are made on the host and stored in the image as Rock Ridge symlinks by "-R".
    ASSERT_TRUE(QFile::link(work.file(QStringLiteral("host")), work.file(QStringLiteral("cd/DATA"))));
    ASSERT_TRUE(QFile::link(work.file(QStringLiteral("host/HD.BLB")), work.file(QStringLiteral("cd/HD.BLB"))));
    makeIso(work.file(QStringLiteral("cd")), work.file(QStringLiteral("links.iso")), {QStringLiteral("-R")});
    RecordingModel model;
    importAndWait(model, work.file(QStringLiteral("links.iso")));
    // Neither link is followed, so the image holds no game and nothing is installed.
    EXPECT_EQ(model.errorMessage(), PellError::notTheGame().message());
    EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("game"))));
    // The host file the link points at must be left unchanged.
    EXPECT_EQ(readFile(work.file(QStringLiteral("host/HD.BLB"))), "host hd");
}

TEST_F(ImageImport, AnImageLargerThanTheFreeSpaceIsRefusedBeforeWriting)
{
    // Entries that together claim more than the disk has free, in a sparse
    // tar file that takes no room itself.
    const qint64 free = QStorageInfo(scratch().path()).bytesAvailable();
    ASSERT_GT(free, 0);
    const qint64 entrySize = (qint64(1) << 33) - 1; // the most a ustar size field holds
    // One entry more than fits is enough to exceed the free space; with 100 GiB free, 12 + 2 = 14
    // entries claim about 112 GiB.
    const qint64 entries = free / entrySize + 2;
    const QString image = scratch().file(QStringLiteral("huge.tar"));
    QFile file(image);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The game's two archives, then the parts.
    file.write(tarHeader("DATA/HD.BLB", 0) + tarHeader("DATA/I.BLB", 0));
    qint64 at = file.pos();
    for (qint64 i = 0; i < entries; ++i) {
        // Seeking past the unwritten data leaves a hole, so the file takes almost no room on disk.
        ASSERT_TRUE(file.seek(at));
        file.write(tarHeader("DATA/PART" + QByteArray::number(i) + ".BLB", entrySize));
        // One header block plus the data rounded up to whole blocks: 512 + 2^33 bytes per part.
        at += 512 + (entrySize + 511) / 512 * 512;
    }
    ASSERT_TRUE(file.resize(at + 1024)); // the end-of-archive blocks, as a hole
    file.close();

    const CliResult result = runCli({QStringLiteral("import"), image});
    EXPECT_NE(result.exitCode, 0);
    // The refusal comes from the entry sizes in the headers, before anything is written.
    EXPECT_TRUE(result.err.contains(QStringLiteral("Couldn’t open the disc image. There is not enough free disk space")))
        << qPrintable(result.err);
    EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("disc"))));
    EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("disc.tmp"))));
}

// One test covers the tool's success path with its progress line and its failure path on a folder.
TEST_F(ImageImport, CliReportsSuccessAndProgress)
{
    TempDir work;
    // 2 << 20 is 2 MiB; with the one-byte I.BLB the total is 2097153 bytes.
    writeTree(work.file(QStringLiteral("cd")), {{"DATA/HD.BLB", archiveBytes(QStringLiteral("hd"), 2 << 20)},
                                               {"DATA/I.BLB", "i"}});
    makeIso(work.file(QStringLiteral("cd")), work.file(QStringLiteral("game.iso")), {QStringLiteral("-J")});
    const CliResult result = runCli({QStringLiteral("import"), work.file(QStringLiteral("game.iso"))});
    EXPECT_EQ(result.exitCode, 0) << qPrintable(result.err);
    // The progress line shows both the unpacked amount and the total, formatted here as "2 MB of 2
    // MB".
    EXPECT_TRUE(result.out.contains(QStringLiteral("Importing: 2 MB of 2 MB"))) << qPrintable(result.out);
    EXPECT_EQ(readFile(support(QStringLiteral("game/DATA/HD.BLB"))), archiveBytes(QStringLiteral("hd"), 2 << 20));
    // A successful import stores the image's file name as the disc name.
    EXPECT_EQ(storedDefault(Settings::discName).toString(), QStringLiteral("game.iso"));

    writeFile(work.file(QStringLiteral("not a game/README")), "r");
    // A plain folder is accepted as input, but with only a README it is not the game.
    const CliResult failed = runCli({QStringLiteral("import"), work.file(QStringLiteral("not a game"))});
    EXPECT_NE(failed.exitCode, 0);
    // The error output is exactly the not-the-game message followed by one newline, with nothing
    // else.
    EXPECT_EQ(failed.err, PellError::notTheGame().message() + QLatin1Char('\n'));
}

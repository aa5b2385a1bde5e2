/*
 * Tests importing the game from a folder: how the data folder is found and copied into the support
 * directory's game folder, what failures leave behind, how an installed game is restored at start,
 * and how imports are serialised. Each test builds source trees in scratch space, drives a
 * RecordingModel through importAndWait or waitForImports, then checks the model's disc, screen,
 * name and message along with the files on disk. After an import ends, no game-copying staging
 * folder may remain, and a failed import must leave the previous game and its name in place. The
 * settings hdEnabled and hdComplete decide whether an import hands over to the background
 * enhancing, which is recorded in enhanceCalls.
 */
#include "model/AppModel.h"
#include "model/DiscImport.h"
#include "base/PellError.h"
#include "model/Settings.h"

#include "ModelTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QLockFile>
#include <QThread>
#include <QFileInfo>

#include <algorithm>
#include <climits>

#include <sys/stat.h>

using namespace pellamy;
using namespace pellamy::test;

namespace {

// Computed once, so that rows compare against the exact message a missing game produces.
const QString notTheGame = PellError::notTheGame().message();

// A CD's contents: the archives in a "data" folder beside other files.
QString makeCdFolder(const QString &root, const QString &dataName = QStringLiteral("Data"))
{
    // HD.BLB gets 300000 bytes, and the lower-case i.blb checks that matching ignores case. The
    // hidden file in a subfolder checks that hidden and nested entries are copied. SETUP.EXE lies
    // outside the data folder and must not be copied.
    writeTree(root, {{dataName + QStringLiteral("/HD.BLB"), archiveBytes(QStringLiteral("hd"), 300000)},
                     {dataName + QStringLiteral("/i.blb"), archiveBytes(QStringLiteral("i"))},
                     {dataName + QStringLiteral("/sub/.hidden"), archiveBytes(QStringLiteral("h"), 10)},
                     {QStringLiteral("SETUP.EXE"), archiveBytes(QStringLiteral("setup"))}});
    return root;
}

// Makes the whole tree read-only, with 0555 folders and 0444 files, so the test can check that the
// copy still comes out owner-writable.
void makeReadOnly(const QString &root)
{
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QStringList paths;
    while (it.hasNext())
        paths.prepend(it.next()); // children before their folders
    for (const QString &path : paths)
        ::chmod(QFile::encodeName(path).constData(), QFileInfo(path).isDir() ? 0555 : 0444);
}

// The Disc expected for a game installed at `game`, with its data folder at game/DATA.
Disc installedCopy(const QString &game) { return {game, {}, game + QStringLiteral("/DATA"), game}; }

} // namespace

using FolderImport = ModelTest;

TEST_F(FolderImport, CopiesTheDataFolderAsAnOwnerWritableDATA)
{
    setDefault(Settings::hdComplete, true);
    // The folder is named NEVERHOOD because the disc name is taken from it, as the discName check
    // shows.
    const QString cd = makeCdFolder(scratch().file(QStringLiteral("NEVERHOOD")));
    makeReadOnly(cd);
    RecordingModel model;
    qint64 seenTotal = 0;
    qint64 lastDone = 0;
    // Keeps the largest total and done counts seen across progress signals, since both return to
    // zero once the import is idle.
    QObject::connect(&model, &AppModel::importProgressChanged, [&] {
        seenTotal = std::max(seenTotal, model.importBytesTotal());
        lastDone = std::max(lastDone, model.importBytesDone());
    });
    importAndWait(model, cd);

    EXPECT_TRUE(model.errorMessage().isEmpty()) << qPrintable(model.errorMessage());
    const QString game = support(QStringLiteral("game"));
    ASSERT_TRUE(model.disc());
    EXPECT_EQ(*model.disc(), installedCopy(game));
    EXPECT_EQ(model.screen(), Screen::ready);
    // hdComplete is set, so no hand-over to the enhancing pipeline is expected.
    EXPECT_TRUE(model.enhanceCalls.empty());
    EXPECT_EQ(model.discName(), QStringLiteral("NEVERHOOD"));
    EXPECT_EQ(readFile(game + QStringLiteral("/DATA/HD.BLB")), archiveBytes(QStringLiteral("hd"), 300000));
    EXPECT_EQ(readFile(game + QStringLiteral("/DATA/sub/.hidden")), archiveBytes(QStringLiteral("h"), 10));
    EXPECT_FALSE(QFileInfo::exists(game + QStringLiteral("/SETUP.EXE"))); // only the data folder
    // The 0444 files come out 0755 like the 0555 folders: the owner gains write, and each read bit
    // gains execute, as the OWNER.BLB and GROUP.BLB checks further down also show.
    for (const char *path : {"DATA", "DATA/HD.BLB", "DATA/i.blb", "DATA/sub", "DATA/sub/.hidden"})
        EXPECT_EQ(modeOf(game + QLatin1Char('/') + QLatin1String(path)), 0755u) << path;
    EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("game-copying"))));
    EXPECT_FALSE(model.busy());
    // The total is 300000 for HD.BLB, 4096 for i.blb written at archiveBytes' default size, and 10
    // for .hidden. SETUP.EXE lies outside the data folder and is not counted.
    EXPECT_EQ(seenTotal, 300000 + 4096 + 10);
    EXPECT_EQ(lastDone, seenTotal);
    EXPECT_EQ(model.importBytesTotal(), 0); // reset once idle
}

TEST_F(FolderImport, FailuresShowTheirMessageAndChangeNothing)
{
    struct Row {
        const char *what;
        std::vector<QString> files;
        QString message; // empty: a mountFailed with the reader's text
    };
    // Each row lacks the game in a different way, and every row must fail with notTheGame.
    const Row rows[] = {
        {"no game files", {"README.TXT"}, notTheGame},
        {"archives two levels down", {"CD/DATA/HD.BLB", "CD/DATA/I.BLB"}, notTheGame},
        {"hd.blb without i.blb", {"DATA/HD.BLB"}, notTheGame},
    };
    // With backgrounds off, no hand-over happens, so only the import itself is observed.
    setDefault(Settings::hdEnabled, false);
    RecordingModel model;
    // A first successful import gives a previous game whose disc, name and files every failed
    // import must leave as they were.
    importAndWait(model, makeCdFolder(scratch().file(QStringLiteral("first"))));
    ASSERT_TRUE(model.disc());
    const Disc before = *model.disc();
    const QString game = support(QStringLiteral("game"));

    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // The row's description doubles as the folder name, so each row imports a fresh folder.
        const QString folder = scratch().file(QString::fromLatin1(row.what));
        std::vector<std::pair<QString, QByteArray>> files;
        for (const QString &file : row.files)
            files.emplace_back(file, QByteArray("x"));
        writeTree(folder, files);
        importAndWait(model, folder);
        // The same model is reused, so each row's message replaces the last one.
        EXPECT_EQ(model.errorMessage(), row.message);
        EXPECT_EQ(model.disc(), before);
        EXPECT_EQ(model.screen(), Screen::ready);
        EXPECT_EQ(model.discName(), QStringLiteral("first"));
        EXPECT_EQ(readFile(game + QStringLiteral("/DATA/HD.BLB")), archiveBytes(QStringLiteral("hd"), 300000));
    }

    // Paths that are no folder are read as images.
    const QString missing = scratch().file(QStringLiteral("missing.iso"));
    const QString empty = scratch().file(QStringLiteral("empty.iso"));
    writeFile(empty, {});
    for (const QString &path : {missing, empty}) {
        SCOPED_TRACE(path.toStdString());
        importAndWait(model, path);
        // mountFailed with an empty reader text gives the fixed prefix. A real failure must add
        // the reader's own text after it, hence the size check.
        const QString prefix = PellError::mountFailed({}).message();
        EXPECT_TRUE(model.errorMessage().startsWith(prefix)) << qPrintable(model.errorMessage());
        EXPECT_GT(model.errorMessage().size(), prefix.size());
        EXPECT_EQ(model.disc(), before);
        EXPECT_EQ(model.discName(), QStringLiteral("first"));
    }

    // The next open starts with a clean message.
    importAndWait(model, makeCdFolder(scratch().file(QStringLiteral("second"))));
    EXPECT_TRUE(model.errorMessage().isEmpty());
    EXPECT_EQ(model.discName(), QStringLiteral("second"));
}

TEST_F(FolderImport, HandsOverToTheBackgroundsUnlessTheyAreDoneOrOff)
{
    struct Row {
        const char *what;
        bool hdEnabled;
        bool hdComplete;
        // The number of background pictures already in the support hd folder before the import.
        int picturesMade;
        Screen screen;
        std::vector<std::pair<bool, bool>> calls; // (showScreen, redo)
    };
    const Row rows[] = {
        {"first run", true, false, 0, Screen::welcome, {{true, false}}},
        {"resumed run", true, false, 2, Screen::ready, {{false, false}}},
        {"backgrounds complete", true, true, 0, Screen::ready, {}},
        {"HD switched off", false, false, 0, Screen::ready, {}},
    };
    const QString cd = makeCdFolder(scratch().file(QStringLiteral("cd")));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // The hd folder is emptied and recreated for each row, so only this row's pictures count.
        QDir(support(QStringLiteral("hd"))).removeRecursively();
        writeTree(support(QStringLiteral("hd")), {});
        for (int i = 0; i < row.picturesMade; ++i)
            writeFile(support(QStringLiteral("hd/0000000%1.png").arg(i)), "p");
        setDefault(Settings::hdEnabled, row.hdEnabled);
        setDefault(Settings::hdComplete, row.hdComplete);
        // Removing any installed game keeps a start-up restore from adding its own hand-over, so
        // enhanceCalls holds only what this import causes.
        QDir(support(QStringLiteral("game"))).removeRecursively();
        RecordingModel model;
        importAndWait(model, cd);
        ASSERT_TRUE(model.disc());
        // The screen the hand-over leaves; the pipeline itself switches to
        // the enhancing screen when it starts.
        EXPECT_EQ(model.screen(), row.screen);
        EXPECT_EQ(model.enhanceCalls, row.calls);
    }
}

using StartUp = ModelTest;

TEST_F(StartUp, RestoresAnInstalledGameSilentlyWithoutCopying)
{
    setDefault(Settings::hdComplete, true);
    const QString game = support(QStringLiteral("game"));
    // The data folder here is a lower-case "data", unlike the DATA an import creates.
    writeTree(game, {{"data/HD.BLB", "h"}, {"data/I.BLB", "i"}});
    RecordingModel model;
    EXPECT_FALSE(model.disc()); // restored from the event loop, not in the constructor
    waitForImports(model);
    ASSERT_TRUE(model.disc());
    // What recognition found, not a "DATA" that is not there.
    EXPECT_EQ(*model.disc(), (Disc{game, {}, game + QStringLiteral("/data"), game}));
    EXPECT_EQ(model.screen(), Screen::ready);
    EXPECT_TRUE(model.errorMessage().isEmpty());
    // A restore leaves the discName setting unstored.
    EXPECT_FALSE(storedDefault(Settings::discName).isValid());
    EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("game-copying"))));
}

TEST_F(StartUp, RestoreHandsOverWhenBackgroundsAreMissing)
{
    // hdComplete is left unset, so the restored game is handed to the pipeline with its screen
    // shown.
    writeTree(support(QStringLiteral("game")), {{"DATA/HD.BLB", "h"}, {"DATA/I.BLB", "i"}});
    RecordingModel model;
    waitForImports(model);
    ASSERT_TRUE(model.disc());
    EXPECT_EQ(model.enhanceCalls, (std::vector<std::pair<bool, bool>>{{true, false}}));
}

TEST_F(StartUp, AGameFolderWithoutTheArchivesLeavesTheWelcomeScreen)
{
    writeTree(support(QStringLiteral("game")), {{"DATA/HD.BLB", "h"}});
    RecordingModel model;
    bool wasBusy = false;
    // Records whether busy ever became true. A game folder missing I.BLB must be passed over
    // without starting an import.
    QObject::connect(&model, &AppModel::busyChanged, [&] { wasBusy = wasBusy || model.busy(); });
    waitForImports(model);
    EXPECT_FALSE(wasBusy);
    EXPECT_EQ(model.screen(), Screen::welcome);
    EXPECT_FALSE(model.disc());
}

TEST_F(StartUp, AFailedRestoreIsSilent)
{
    const QString game = support(QStringLiteral("game"));
    writeTree(game, {{"DATA/HD.BLB", "h"}, {"DATA/I.BLB", "i"}});
    RecordingModel model;
    // The model only schedules the restore when it is built, so removing the folder now makes the
    // restore itself fail, and it must fail without a message.
    QDir(game).removeRecursively(); // gone before the restore runs
    waitForImports(model);
    EXPECT_TRUE(model.errorMessage().isEmpty()) << qPrintable(model.errorMessage());
    EXPECT_EQ(model.screen(), Screen::welcome);
    EXPECT_FALSE(model.disc());
}

using Forget = ModelTest;

TEST_F(Forget, RemovesTheGameButKeepsResultsAndFlags)
{
    setDefault(Settings::hdComplete, true);
    {
        RecordingModel model;
        importAndWait(model, makeCdFolder(scratch().file(QStringLiteral("cd"))));
        ASSERT_TRUE(model.disc());
        // A background picture made before forgetting; it and the hdComplete flag must both
        // survive.
        writeFile(support(QStringLiteral("hd/00000001.png")), "p");
        model.forgetDisc();
        EXPECT_FALSE(model.disc());
        EXPECT_EQ(model.screen(), Screen::welcome);
        EXPECT_TRUE(model.discName().isEmpty());
        // Removed off the main thread, soon after.
        for (int i = 0; i < 500 && QFileInfo::exists(support(QStringLiteral("game"))); ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("game"))));
    }
    // Checked after the model is destroyed, so these are the settings a later start reads.
    EXPECT_FALSE(storedDefault(Settings::discName).isValid());
    EXPECT_EQ(storedDefault(Settings::hdComplete).toBool(), true);
    EXPECT_TRUE(QFileInfo::exists(support(QStringLiteral("hd/00000001.png"))));
    // A new model must find no game to restore and stay on the welcome screen.
    RecordingModel next;
    waitForImports(next);
    EXPECT_EQ(next.screen(), Screen::welcome);
    EXPECT_FALSE(next.disc());
}

using Serialised = ModelTest;

TEST_F(Serialised, ASecondOpenWaitsForTheFirst)
{
    setDefault(Settings::hdComplete, true);
    const QString first = makeCdFolder(scratch().file(QStringLiteral("first")));
    const QString second = scratch().file(QStringLiteral("second"));
    // The second source has a different HD.BLB and no sub folder, so the final files show that the
    // second copy fully replaced the first.
    writeTree(second, {{"DATA/HD.BLB", archiveBytes(QStringLiteral("second hd"))}, {"DATA/I.BLB", "i"}});
    RecordingModel model;
    std::vector<bool> busyChanges;
    QObject::connect(&model, &AppModel::busyChanged, [&] { busyChanges.push_back(model.busy()); });
    // Both opens are issued before any event is processed. The second must queue behind the first
    // rather than run beside it.
    model.open(QUrl::fromLocalFile(first), false);
    model.open(QUrl::fromLocalFile(second), false);
    waitForImports(model);
    // busy goes true once and false once across both imports, so the model does not go idle
    // between them.
    EXPECT_EQ(busyChanges, (std::vector<bool>{true, false}));
    EXPECT_EQ(model.discName(), QStringLiteral("second"));
    EXPECT_EQ(readFile(support(QStringLiteral("game/DATA/HD.BLB"))), archiveBytes(QStringLiteral("second hd")));
    EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("game/DATA/sub"))));
}

using TypeLevel = ModelTest;

TEST_F(TypeLevel, InstallRefusesACopyWithoutTheGameAndRemovesIt)
{
    const QString source = scratch().file(QStringLiteral("src"));
    writeTree(source, {{"DATA/HD.BLB", "h"}});
    const QString game = support(QStringLiteral("game"));
    writeTree(game, {{"DATA/HD.BLB", "old"}, {"DATA/I.BLB", "old"}});
    // A Disc for a source lacking I.BLB, passed straight to install rather than through the model.
    const Disc disc{source, {}, source + QStringLiteral("/DATA"), source};
    try {
        // install is expected to throw PellError; the FAIL is reached only if it returns.
        DiscImport::install(disc, game);
        FAIL() << "installed a folder without the game";
    } catch (const PellError &error) {
        EXPECT_EQ(error.kind(), PellError::Kind::notTheGame);
    }
    EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("game-copying"))));
    // The old installation keeps its I.BLB, so the refused copy replaced nothing.
    EXPECT_EQ(readFile(game + QStringLiteral("/DATA/I.BLB")), "old");
}

TEST_F(TypeLevel, InstallOfTheInstalledCopyTouchesNothing)
{
    const QString game = support(QStringLiteral("game"));
    writeTree(game, {{"DATA/HD.BLB", "h"}, {"DATA/I.BLB", "i"}});
    // Trailing-slash and "./" spellings of the game's own path. install must recognise them as the
    // installed copy and return the plain Disc without copying.
    const Disc disc{game + QStringLiteral("/"), {}, game + QStringLiteral("/DATA"), game + QStringLiteral("/./")};
    EXPECT_EQ(DiscImport::install(disc, game), installedCopy(game));
    EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("game-copying"))));
}

TEST_F(FolderImport, AFailedCopyKeepsThePreviousGameAndGivesTheSpaceBack)
{
    setDefault(Settings::hdComplete, true);
    RecordingModel model;
    importAndWait(model, makeCdFolder(scratch().file(QStringLiteral("first"))));
    ASSERT_TRUE(model.disc());
    const Disc before = *model.disc();

    // Folders nested so deep that their copy's path, longer by the support
    // directory's, is too long for the system, while their own is not: the
    // copy fails half-way, while writing.
    const QString broken = scratch().file(QStringLiteral("broken"));
    writeTree(broken, {{"DATA/HD.BLB", "h"}, {"DATA/I.BLB", "i"}});
    // Builds a chain of folders under DATA, each name at most 200 bytes. The last name is cut to
    // longest - size - 1, so the total ends exactly at PATH_MAX - 2. The source path still fits,
    // while the copy's path, which is longer, does not.
    QByteArray deep = QFile::encodeName(broken + QStringLiteral("/DATA"));
    const int longest = PATH_MAX - 2;
    // The staging path must exceed the source by more than a few bytes, or the copy's deepest path
    // could still fit.
    ASSERT_GT(support(QStringLiteral("game-copying/DATA")).size(), broken.size() + 5);
    while (deep.size() < longest) {
        deep += '/' + QByteArray(std::min<qsizetype>(200, longest - deep.size() - 1), 'd');
        ASSERT_EQ(::mkdir(deep.constData(), 0755), 0) << deep.size();
    }
    importAndWait(model, broken);

    // The message names the failing source under DATA and ends with the system's reason.
    EXPECT_TRUE(model.errorMessage().startsWith(QStringLiteral("Couldn’t copy ") + broken + QStringLiteral("/DATA/")))
        << qPrintable(model.errorMessage());
    EXPECT_TRUE(model.errorMessage().endsWith(QStringLiteral(": File name too long"))) << qPrintable(model.errorMessage());
    // It must stay under 250 characters even though the path involved is nearly PATH_MAX long.
    EXPECT_LT(model.errorMessage().size(), 250);
    EXPECT_EQ(model.disc(), before);
    EXPECT_EQ(model.discName(), QStringLiteral("first"));
    EXPECT_EQ(readFile(support(QStringLiteral("game/DATA/HD.BLB"))), archiveBytes(QStringLiteral("hd"), 300000));
    EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("game-copying"))));
}

TEST_F(Serialised, AnImportWaitsWhileAnotherProgramHoldsTheImportLock)
{
    setDefault(Settings::hdComplete, true);
    const QString cd = makeCdFolder(scratch().file(QStringLiteral("cd")));
    QDir().mkpath(supportDir());
    // Holds the import lock from a separate QLockFile, as another process would.
    QLockFile other(support(QStringLiteral("import.lock")));
    ASSERT_TRUE(other.tryLock(0));
    RecordingModel model;
    model.open(QUrl::fromLocalFile(cd), false);
    // For half a second the import must stay busy and make no staging folder while the lock is
    // held.
    const QDeadlineTimer wait(500);
    while (!wait.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(model.busy());
    EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("game-copying"))));
    // Releasing the lock lets the waiting import go on and finish.
    other.unlock();
    waitForImports(model);
    EXPECT_TRUE(model.disc());
}

TEST_F(FolderImport, LinksLeavingTheChosenFolderAreNotFollowedAndNothingBecomesMoreReadable)
{
    setDefault(Settings::hdComplete, true);
    const QString host = scratch().file(QStringLiteral("host"));
    // A folder beside the chosen one, with a private file and archives of its own.
    writeTree(host, {{"secret.txt", "private"}, {"HD.BLB", "host hd"}, {"I.BLB", "host i"}});
    ::chmod(QFile::encodeName(host + QStringLiteral("/secret.txt")).constData(), 0600);
    const QString cd = scratch().file(QStringLiteral("cd"));
    writeTree(cd, {{"DATA/HD.BLB", "hd"}, {"DATA/I.BLB", "i"}, {"DATA/OWNER.BLB", "o"}, {"DATA/GROUP.BLB", "g"},
                   {"EXTRA/SHARED.BLB", "shared"}});
    ::chmod(QFile::encodeName(cd + QStringLiteral("/DATA/OWNER.BLB")).constData(), 0600);
    ::chmod(QFile::encodeName(cd + QStringLiteral("/DATA/GROUP.BLB")).constData(), 0640);
    // Three links: one leaving the chosen folder, one to a file elsewhere inside it, and one to a
    // neighbour within DATA.
    ASSERT_TRUE(QFile::link(host + QStringLiteral("/secret.txt"), cd + QStringLiteral("/DATA/SECRET.BLB")));
    ASSERT_TRUE(QFile::link(QStringLiteral("../EXTRA/SHARED.BLB"), cd + QStringLiteral("/DATA/SHARED.BLB")));
    ASSERT_TRUE(QFile::link(QStringLiteral("HD.BLB"), cd + QStringLiteral("/DATA/ALIAS.BLB")));

    RecordingModel model;
    importAndWait(model, cd);
    EXPECT_TRUE(model.errorMessage().isEmpty()) << qPrintable(model.errorMessage());
    const QString data = support(QStringLiteral("game/DATA/"));
    // The link that leaves the chosen folder is not copied at all. Links that stay inside are
    // copied as the files they point to.
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("SECRET.BLB")));
    EXPECT_EQ(readFile(data + QStringLiteral("SHARED.BLB")), "shared"); // within the chosen folder
    EXPECT_EQ(readFile(data + QStringLiteral("ALIAS.BLB")), "hd");
    EXPECT_EQ(modeOf(data + QStringLiteral("HD.BLB")), 0755u);
    // 0600 becomes 0700 and 0640 becomes 0750, so no read bit is added for group or others.
    EXPECT_EQ(modeOf(data + QStringLiteral("OWNER.BLB")), 0700u);
    EXPECT_EQ(modeOf(data + QStringLiteral("GROUP.BLB")), 0750u);

    // A data folder that is itself a link out of the chosen folder.
    const QString linked = scratch().file(QStringLiteral("linked"));
    QDir().mkpath(linked);
    // DATA itself links outside. Following it would find the host's archives, so the import must
    // treat this folder as holding no game.
    ASSERT_TRUE(QFile::link(host, linked + QStringLiteral("/DATA")));
    importAndWait(model, linked);
    EXPECT_EQ(model.errorMessage(), notTheGame);
    // The earlier installation stays as it was.
    EXPECT_EQ(readFile(data + QStringLiteral("HD.BLB")), "hd");
}

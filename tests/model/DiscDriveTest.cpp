// The game's CD in a drive. There is no drive here: an image file, and a
// loop device where the machine lets us make one, stand in for it.
#include "model/AppModel.h"
#include "model/DiscDrives.h"
#include "model/DriveWatcher.h"
#include "model/Settings.h"

#include "ModelTestSupport.h"
#include "support/RawCd.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

using namespace pellamy;
using namespace pellamy::test;

namespace {

// An ISO labelled NEVERHOOD with `files` (relative path -> bytes).
QString makeDisc(const TempDir &dir, const QString &name, const std::vector<std::pair<QString, QByteArray>> &files)
{
    // The tree is written beside the image under the image's name plus ".tree", so several discs
    // can share one TempDir without their trees colliding.
    const QString root = dir.file(name + QStringLiteral(".tree"));
    writeTree(root, files);
    const QString iso = dir.file(name);
    // The label NEVERHOOD given here is what volumeLabel is later expected to return for these
    // discs.
    makeIso(root, iso, {QStringLiteral("-V"), QStringLiteral("NEVERHOOD"), QStringLiteral("-R")});
    return iso;
}

// The layout that every "is the game" case below is built from: both archives in DATA, 50000 bytes
// each, and a two-byte executable at the root.
const std::vector<std::pair<QString, QByteArray>> gameCd = {
    {QStringLiteral("DATA/HD.BLB"), archiveBytes(QStringLiteral("hd"), 50000)},
    {QStringLiteral("DATA/I.BLB"), archiveBytes(QStringLiteral("i"), 50000)},
    {QStringLiteral("NHOOD.EXE"), "MZ"},
};

// A read-only loop device over `file`, detached at the end; empty where
// the machine gives none (no root, no loop driver).
class LoopDevice {
public:
    // Asks losetup for the first free loop device, attached read-only, and keeps the device path
    // it prints. A non-zero exit, or a run longer than 10 seconds, leaves m_device empty.
    explicit LoopDevice(const QString &file)
    {
        QProcess losetup;
        losetup.start(QStringLiteral("losetup"), {QStringLiteral("--find"), QStringLiteral("--show"),
                                                  QStringLiteral("--read-only"), file});
        if (losetup.waitForFinished(10000) && losetup.exitCode() == 0)
            m_device = QString::fromLocal8Bit(losetup.readAllStandardOutput()).trimmed();
    }
    ~LoopDevice()
    {
        // Only a device that was attached is detached. An empty path means losetup failed, and
        // there is nothing to undo.
        if (!m_device.isEmpty())
            QProcess::execute(QStringLiteral("losetup"), {QStringLiteral("--detach"), m_device});
    }
    QString device() const { return m_device; }

private:
    // Empty when no device could be made, so callers test device().isEmpty() before using it.
    QString m_device;
};

// Runs the event loop until `done` holds or 20 seconds pass, so queued signals from the watcher or
// model are delivered in between. On timeout the ASSERT_TRUE fails the test, but because it sits
// in a void helper it only returns from waitFor; the caller carries on.
void waitFor(const std::function<bool()> &done)
{
    const QDeadlineTimer deadline(20000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The short sleep keeps the loop from spinning hot when processEvents returns at once with
        // nothing to do.
        QThread::msleep(2);
    }
    ASSERT_TRUE(done());
}

} // namespace

TEST(DiscDrives, TheGameIsRecognisedFromTheDiscsDirectory)
{
    TempDir dir;
    const struct {
        const char *what;
        QString disc;
        bool game;
    } rows[] = {
        {"archives in DATA", makeDisc(dir, QStringLiteral("a.iso"), gameCd), true},
        {"archives at the root, lower case",
         makeDisc(dir, QStringLiteral("b.iso"), {{QStringLiteral("hd.blb"), "h"}, {QStringLiteral("i.blb"), "i"}}), true},
        {"only one of the archives",
         makeDisc(dir, QStringLiteral("c.iso"), {{QStringLiteral("DATA/HD.BLB"), "h"}, {QStringLiteral("DATA/X.BLB"), "x"}}), false},
        {"archives two levels down",
         makeDisc(dir, QStringLiteral("d.iso"), {{QStringLiteral("GAME/DATA/HD.BLB"), "h"}, {QStringLiteral("GAME/DATA/I.BLB"), "i"}}),
         false},
        {"the two archives in different folders",
         makeDisc(dir, QStringLiteral("e.iso"), {{QStringLiteral("DATA/HD.BLB"), "h"}, {QStringLiteral("I.BLB"), "i"}}), false},
        {"a text file", dir.file(QStringLiteral("notes.txt")), false},
        {"nothing there", dir.file(QStringLiteral("gone")), false},
    };
    // notes.txt is written only after the table is built, because the table holds just its path.
    // It must exist before holdsTheGame reads it, while "gone" stays absent.
    writeFile(dir.file(QStringLiteral("notes.txt")), "not a disc\n");
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(DiscDrives::holdsTheGame(row.disc), row.game);
    }
    // A raw rip is read through the same stream as for an import.
    writeFile(dir.file(QStringLiteral("raw.bin")), RawCd::wrap(readFile(rows[0].disc), RawCd::Mode::mode1));
    // raw.bin is the first row's ISO wrapped as mode-1 raw sectors. The game check and the label
    // must both read through that wrapping.
    EXPECT_TRUE(DiscDrives::holdsTheGame(dir.file(QStringLiteral("raw.bin"))));
    EXPECT_EQ(DiscDrives::volumeLabel(dir.file(QStringLiteral("raw.bin"))), QStringLiteral("NEVERHOOD"));
    // A file with no disc structure gives no label at all, not an empty one.
    EXPECT_EQ(DiscDrives::volumeLabel(dir.file(QStringLiteral("notes.txt"))), std::nullopt);
}

TEST(DiscDrives, AnEmptyOrMissingDriveHoldsNoDisc)
{
    TempDir dir;
    // Zero bytes count as an empty drive, and so does a missing path. A single byte is already
    // enough for hasDisc.
    writeFile(dir.file(QStringLiteral("empty")), {});
    EXPECT_FALSE(DiscDrives::hasDisc(dir.file(QStringLiteral("empty"))));
    EXPECT_FALSE(DiscDrives::hasDisc(dir.file(QStringLiteral("gone"))));
    writeFile(dir.file(QStringLiteral("disc")), "x");
    EXPECT_TRUE(DiscDrives::hasDisc(dir.file(QStringLiteral("disc"))));
}

TEST(DriveWatcher, TellsWhenAGameDiscComesAndGoes)
{
    TempDir dir;
    const QString other = makeDisc(dir, QStringLiteral("music.iso"), {{QStringLiteral("TRACK.TXT"), "la"}});
    const QString drive = dir.file(QStringLiteral("sr1"));
    // The watcher looks at both paths. The music disc comes first and is not the game, so a game
    // drive is found only when the second path holds the game.
    DriveWatcher watcher([&] { return QStringList{other, drive}; });
    int changes = 0;
    QObject::connect(&watcher, &DriveWatcher::gameDriveChanged, [&] { ++changes; });
    int looks = 0;
    QObject::connect(&watcher, &DriveWatcher::looked, [&] { ++looks; });
    // look() returns before the read ends. Waiting for a fresh "looked" signal makes each step
    // check the finished result.
    const auto lookAndWait = [&] {
        const int before = looks;
        watcher.look();
        waitFor([&] { return looks > before; });
    };

    lookAndWait();
    // The drive does not exist yet, and the other disc is not the game, so there is no game drive.
    EXPECT_EQ(watcher.gameDrive(), QString());
    ASSERT_TRUE(QFile::copy(makeDisc(dir, QStringLiteral("game.iso"), gameCd), drive));
    lookAndWait();
    EXPECT_EQ(watcher.gameDrive(), drive);
    // While the disc stays in, it is not read again (an unreadable disc
    // would otherwise fill the system log every few seconds).
    ASSERT_TRUE(QFile::remove(drive) && QFile::copy(other, drive));
    // The drive's content became the music disc, but the path never went missing between looks.
    // The watcher therefore still reports the drive and counts no new change.
    lookAndWait();
    EXPECT_EQ(watcher.gameDrive(), drive);
    EXPECT_EQ(changes, 1);
    // Taken out, and another disc put in: read anew.
    QFile::remove(drive);
    // With the drive file removed, the next look sees it empty, clears the game drive and makes
    // the second change.
    lookAndWait();
    EXPECT_EQ(watcher.gameDrive(), QString());
    EXPECT_EQ(changes, 2);
    // A non-game disc put in after a removal is read afresh and rejected, so gameDrive stays
    // empty.
    ASSERT_TRUE(QFile::copy(other, drive));
    lookAndWait();
    EXPECT_EQ(watcher.gameDrive(), QString());
    QFile::remove(drive);
    // Empties the drive again, so the paused part below starts from a fresh insertion.
    lookAndWait();

    // While paused (an import runs) nothing is read.
    ASSERT_TRUE(QFile::copy(dir.file(QStringLiteral("game.iso")), drive));
    // The game is back in the drive, but the watcher is paused, so a look must read nothing. The
    // processEvents calls around the 100 ms sleep give any queued result time to arrive before the
    // check.
    watcher.setPaused(true);
    watcher.look();
    QCoreApplication::processEvents();
    QThread::msleep(100);
    QCoreApplication::processEvents();
    EXPECT_EQ(watcher.gameDrive(), QString());
}

using DiscInDrive = ModelTest;

TEST_F(DiscInDrive, TheOfferedDiscIsImportedFromTheDrive)
{
    // With the backgrounds marked complete, the import makes no hand-over to the enhancing
    // pipeline.
    setDefault(Settings::hdComplete, true);
    TempDir dir;
    const QString iso = makeDisc(dir, QStringLiteral("image"), gameCd);
    LoopDevice loop(iso);
    // The loop device is a real block device; the plain file runs everywhere.
    QStringList drives{iso};
    // The loop device, where there is one, is tried first; the plain image runs either way.
    if (!loop.device().isEmpty())
        drives.prepend(loop.device());
    for (const QString &drive : drives) {
        SCOPED_TRACE(drive.toStdString());
        RecordingModel model;
        EXPECT_EQ(model.discInDrive(), QString());
        // The drive list is polled every 50 ms, and discInDrive becomes the drive once its disc is
        // seen to hold the game.
        model.watchDrives([drive] { return QStringList{drive}; }, std::chrono::milliseconds(50));
        waitFor([&] { return model.discInDrive() == drive; });
        model.openDiscInDrive();
        waitForImports(model);
        EXPECT_TRUE(model.errorMessage().isEmpty()) << qPrintable(model.errorMessage());
        ASSERT_TRUE(model.disc());
        EXPECT_EQ(readFile(support(QStringLiteral("game/DATA/HD.BLB"))), archiveBytes(QStringLiteral("hd"), 50000));
        // A drive's disc is remembered by its label, not as "loop0".
        EXPECT_EQ(model.discName(), drive == iso ? QStringLiteral("image") : QStringLiteral("NEVERHOOD"));
        // Forgetting the disc lets each pass start with no disc, as the first check in the loop
        // requires.
        model.forgetDisc();
    }
    // The skip is reported only after the plain-file pass has run, so machines without loop
    // devices still check that much.
    if (loop.device().isEmpty())
        GTEST_SKIP() << "no loop device here: only the plain file stood in for the drive";
}

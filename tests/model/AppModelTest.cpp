/*
 * Tests how AppModel starts up and handles its stored switches and HD result counts. Each
 * ModelTest fixture provides a support directory and a settings store; the tests either write
 * values beforehand with setDefault or a raw INI file, then build AppModel from an empty Bundle
 * and read its getters. Switch changes must be stored at once and come back after a new model is
 * built. A FIFO or a folder in place of the settings file must not make the model hang. The HD
 * counts are checked against names written into the hd and hd-video folders.
 */
#include "model/AppModel.h"
#include "model/Settings.h"

#include "ModelTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <atomic>
#include <chrono>
#include <thread>

#include <sys/stat.h>

using namespace pellamy;
using namespace pellamy::test;

using AppModelStartUp = ModelTest;

TEST_F(AppModelStartUp, FirstRunHasTheDefaultsAndMakesTheFolders)
{
    const AppModel model(Bundle{});
    // Waits until the model's start-up imports finish before checking the folders.
    waitForImports(model);
    EXPECT_TRUE(model.hdEnabled());
    EXPECT_TRUE(model.smoothPicture());
    EXPECT_FALSE(model.fullScreen());
    EXPECT_FALSE(model.hdVideos());
    EXPECT_FALSE(model.hdSprites());
    EXPECT_EQ(model.screen(), Screen::welcome);
    EXPECT_FALSE(model.disc());
    EXPECT_TRUE(model.errorMessage().isEmpty());
    EXPECT_EQ(model.supportDir(), supportDir());
    for (const char *folder : {"hd", "saves", "work"})
        EXPECT_TRUE(QFileInfo(support(QLatin1String(folder))).isDir()) << folder;
    // Start-up reads the store; it writes nothing.
    EXPECT_FALSE(storedDefault(Settings::hdEnabled).isValid());
}

TEST_F(AppModelStartUp, OnlyStoredBooleansCountForTheSwitches)
{
    struct Row {
        const char *key;
        QVariant stored;
        // Pointer to the getter that this row checks, called through model.*read.
        bool (AppModel::*read)() const;
        bool expected;
    };
    const Row rows[] = {
        // The INI file gives booleans back as exactly these texts.
        {Settings::hdEnabled, QStringLiteral("false"), &AppModel::hdEnabled, false},
        {Settings::fullScreen, QStringLiteral("true"), &AppModel::fullScreen, true},
        {Settings::hdSprites, true, &AppModel::hdSprites, true},
        // Anything else is as if nothing were stored.
        {Settings::hdEnabled, QStringLiteral("yes"), &AppModel::hdEnabled, true},
        {Settings::smoothPicture, 0, &AppModel::smoothPicture, true},
        {Settings::smoothPicture, QStringLiteral("FALSE"), &AppModel::smoothPicture, true},
        {Settings::fullScreen, 1, &AppModel::fullScreen, false},
        {Settings::hdVideos, QStringList{QStringLiteral("true")}, &AppModel::hdVideos, false},
        {Settings::hdSprites, QStringLiteral(""), &AppModel::hdSprites, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.key) + " = " + row.stored.toString().toStdString());
        // Stored before the model is built, so it is read at construction.
        setDefault(row.key, row.stored);
        const AppModel model(Bundle{});
        EXPECT_EQ((model.*row.read)(), row.expected);
    }
}

TEST_F(AppModelStartUp, SwitchesAreStoredAndSurviveARestart)
{
    {
        AppModel model(Bundle{});
        int changed = 0;
        // Counts only smoothPicture notifications, so the expected 1 shows a single signal for a
        // single change.
        QObject::connect(&model, &AppModel::smoothPictureChanged, [&] { ++changed; });
        model.setSmoothPicture(false);
        model.setFullScreen(true);
        model.setHdVideos(true);
        model.setHdEnabled(false);
        model.setHdSprites(true);
        EXPECT_EQ(changed, 1);
        // The value is in the store while the model still exists, not only after it is destroyed.
        EXPECT_EQ(storedDefault(Settings::smoothPicture), QVariant(false));
    }
    // The first model is gone; this one sees only what was stored.
    const AppModel model(Bundle{});
    EXPECT_FALSE(model.smoothPicture());
    EXPECT_TRUE(model.fullScreen());
    EXPECT_TRUE(model.hdVideos());
    EXPECT_FALSE(model.hdEnabled());
    EXPECT_TRUE(model.hdSprites());
}

TEST_F(AppModelStartUp, SwitchesReadBackFromTheIniTextOfAnotherRun)
{
    // Another run wrote the file: what comes back are its texts.
    writeFile(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/Pellamy/Pellamy.conf"),
              "[General]\nhdEnabled=false\nsmoothPicture=1\nfullScreen=true\nhdVideos=maybe\n");
    // Makes QSettings reload the file written outside it before the model reads it.
    QSettings(QStringLiteral("Pellamy"), QStringLiteral("Pellamy")).sync();
    const AppModel model(Bundle{});
    EXPECT_FALSE(model.hdEnabled());
    EXPECT_TRUE(model.smoothPicture()); // "1" is not a boolean here
    EXPECT_TRUE(model.fullScreen());
    // "maybe" is not a boolean text, so the default false applies.
    EXPECT_FALSE(model.hdVideos());
}

TEST_F(AppModelStartUp, ASettingsFileThatIsNoRegularFileIsLeftAlone)
{
    // A FIFO blocks whoever opens it to read; a folder cannot be read.
    const QString file = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/Pellamy/Pellamy.conf");
    QDir().mkpath(QFileInfo(file).absolutePath());
    // Runs the same check first with a FIFO, then with a folder, at the settings path.
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "fifo" : "folder");
        QFile::remove(file);
        QDir(file).removeRecursively();
        ASSERT_TRUE(fifo ? ::mkfifo(QFile::encodeName(file).constData(), 0600) == 0 : QDir().mkpath(file));
        std::atomic<bool> done = false;
        // The model runs on its own thread, so a blocking open cannot stall the test thread.
        std::thread check([&] {
            AppModel model(Bundle{});
            EXPECT_TRUE(model.hdEnabled());
            model.setHdEnabled(false);
            EXPECT_FALSE(model.hdEnabled());
            done = true;
        });
        // Waits at most 250 × 20 ms, i.e. 5 seconds.
        for (int i = 0; i < 250 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!done) {
            // Unblocks the reader, so that the test can end.
            QFile writer(file);
            if (writer.open(QIODevice::WriteOnly))
                writer.close();
        }
        // Joining is only safe once the writer above has released any blocked reader.
        check.join();
        EXPECT_TRUE(done) << "the model hung on its settings file";
    }
}

using HdCounts = ModelTest;

TEST_F(HdCounts, CountFinishedResultsByName)
{
    const AppModel model(Bundle{});
    EXPECT_EQ(model.hdVideoCount(), 0); // no "hd-video" folder yet
    EXPECT_EQ(model.hdImageCount(), 0);
    // Of these, three count: 0000ABCD.png, 0000ABCE.PNG and 00001234.png, so the suffix match
    // ignores case; the .tmp.png file and notes.txt do not count.
    writeTree(support(QStringLiteral("hd")), {{"0000ABCD.png", "p"},
                                              {"0000ABCD.tmp.png", "p"},
                                              {"0000ABCE.PNG", "p"},
                                              {"notes.txt", "t"},
                                              {"00001234.png", "p"}});
    // A folder whose name ends in .png is not counted.
    QDir().mkpath(support(QStringLiteral("hd/folder.png")));
    EXPECT_EQ(model.hdImageCount(), 3);

    for (const char *folder : {"a", "b", "c.tmp"})
        QDir().mkpath(support(QStringLiteral("hd-video/")) + QLatin1String(folder));
    writeFile(support(QStringLiteral("hd-video/.hidden")), "h");
    writeFile(support(QStringLiteral("hd-video/d")), "a file counts too");
    // a, b and the plain file d count; c.tmp and .hidden do not.
    EXPECT_EQ(model.hdVideoCount(), 3);

    QDir(support(QStringLiteral("hd"))).removeRecursively();
    // Counts are read from disk on each call, and a missing hd folder gives 0 rather than an
    // error.
    EXPECT_EQ(model.hdImageCount(), 0);
}

// Imports that are stopped half-way (Ctrl-C, a closed terminal, quitting the
// window) or that fail while copying: the installed game is never lost, and
// nothing of the stopped import stays behind or goes on afterwards.
#include "model/AppModel.h"
#include "model/Settings.h"

#include "ModelTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pellamy;
using namespace pellamy::test;

namespace {

const QString installedHd = QStringLiteral("installed hd");

// A data folder whose copy takes long: its "HD.BLB" is a 2 GiB hole, which
// takes no room in the source but is written out in full by a copy.
QString makeSlowFolder(const QString &root)
{
    writeTree(root, {{"DATA/I.BLB", "new i"}});
    QFile hd(root + QStringLiteral("/DATA/HD.BLB"));
    if (!hd.open(QIODevice::WriteOnly) || !hd.resize(qint64(2) << 30))
        ADD_FAILURE() << "cannot make " << qPrintable(hd.fileName());
    return root;
}

// The bytes of the file `name` in the open folder `folder`; empty if none.
QByteArray readAt(int folder, const char *name)
{
    const int fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char bytes[64];
    const ssize_t n = ::read(fd, bytes, sizeof bytes);
    ::close(fd);
    return n > 0 ? QByteArray(bytes, int(n)) : QByteArray();
}

// Processes events until `condition` holds; false when `timeoutMs` passed first.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 30000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(200);
    }
    return true;
}

class InterruptedImport : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        setDefault(Settings::hdComplete, true);
        writeTree(support(QStringLiteral("game")), {{"DATA/HD.BLB", installedHd.toUtf8()}, {"DATA/I.BLB", "i"}});
    }

    QString game(const QString &file) const { return support(QStringLiteral("game/DATA/") + file); }
    bool copyStarted() const { return QFileInfo::exists(support(QStringLiteral("game-copying/DATA/HD.BLB"))); }

    void expectInstalledGameKeptAndNothingLeft()
    {
        EXPECT_EQ(readFile(game(QStringLiteral("HD.BLB"))), installedHd.toUtf8());
        EXPECT_EQ(readFile(game(QStringLiteral("I.BLB"))), "i");
        EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("game-copying"))));
    }
};

} // namespace

TEST_F(InterruptedImport, QuittingStopsTheCopyAndNoThreadOutlivesTheModel)
{
    const QString slow = makeSlowFolder(scratch().file(QStringLiteral("slow")));
    {
        RecordingModel model;
        waitForImports(model); // the restore of the installed game
        model.open(QUrl::fromLocalFile(slow), false);
        ASSERT_TRUE(waitUntil([&] { return copyStarted(); }));
        model.shutdown();
    }
    // Whatever the import was doing ended with the model: nothing changes
    // in the support directory from here on.
    expectInstalledGameKeptAndNothingLeft();
    QThread::msleep(300);
    EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("game-copying"))));
}

TEST_F(InterruptedImport, TheCliStopsCleanlyOnCtrlCHangUpAndTerminate)
{
    // `import`, and `enhance PATH`, which imports first: a stop must not
    // outlive the tool inside the copy or the exchange.
    const QString slow = makeSlowFolder(scratch().file(QStringLiteral("slow")));
    for (const char *command : {"import", "enhance"}) {
        for (int signal : {SIGINT, SIGHUP, SIGTERM}) {
            SCOPED_TRACE(std::string(command) + " " + std::to_string(signal));
            const bool importing = qstrcmp(command, "import") == 0;
            QProcess cli;
            cli.start(QStringLiteral(PELLAMY_STAGE_DIR "/bin/pellamy-cli"), {QString::fromLatin1(command), slow});
            ASSERT_TRUE(cli.waitForStarted());
            ASSERT_TRUE(waitUntil([&] { return copyStarted(); }));
            ::kill(pid_t(cli.processId()), signal);
            ASSERT_TRUE(cli.waitForFinished(30000));
            EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(cli.exitCode(), importing ? 128 + signal : 130);
            if (importing)
                EXPECT_TRUE(cli.readAllStandardOutput().contains("Stopped."));
            expectInstalledGameKeptAndNothingLeft();
        }
    }
}

TEST_F(InterruptedImport, TheInstalledGameIsWholeAtEveryMomentOfAnImport)
{
    // The installed game has many files, so that taking it away is slow; the
    // new one is small. Whoever looks (or a kill -9 at that moment) must
    // find one whole game in "game", the old one or the new one.
    std::vector<std::pair<QString, QByteArray>> many;
    for (int i = 0; i < 6000; ++i)
        many.emplace_back(QStringLiteral("DATA/S%1.BLB").arg(i), QByteArray("s"));
    writeTree(support(QStringLiteral("game")), many);
    const QString fresh = scratch().file(QStringLiteral("fresh"));
    writeTree(fresh, {{"DATA/HD.BLB", "new hd"}, {"DATA/I.BLB", "new i"}});

    QProcess cli;
    cli.start(QStringLiteral(PELLAMY_STAGE_DIR "/bin/pellamy-cli"), {QStringLiteral("import"), fresh});
    ASSERT_TRUE(cli.waitForStarted());
    const QByteArray data = QFile::encodeName(support(QStringLiteral("game/DATA")));
    int looks = 0;
    while (cli.state() != QProcess::NotRunning) {
        // Both files are read from one folder; a look during which another
        // folder took the name "game" does not count.
        const int folder = ::open(data.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder, 0) << "after " << looks << " looks: no game";
        const QByteArray hd = readAt(folder, "HD.BLB");
        const QByteArray i = readAt(folder, "I.BLB");
        struct stat looked {};
        struct stat now {};
        const bool sameFolder = ::fstat(folder, &looked) == 0 && ::stat(data.constData(), &now) == 0
            && looked.st_ino == now.st_ino && looked.st_dev == now.st_dev;
        ::close(folder);
        const bool whole = (hd == installedHd.toUtf8() && i == "i") || (hd == "new hd" && i == "new i");
        ASSERT_TRUE(whole || !sameFolder)
            << "after " << looks << " looks: HD.BLB " << hd.toStdString() << ", I.BLB " << i.toStdString();
        ++looks;
        cli.waitForFinished(0);
    }
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    EXPECT_EQ(readFile(game(QStringLiteral("HD.BLB"))), "new hd");
    EXPECT_FALSE(QFileInfo::exists(game(QStringLiteral("S0.BLB"))));
    EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("game-copying"))));
}

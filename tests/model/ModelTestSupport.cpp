/*
 * Shared set-up and helpers for the model tests: per-test folders, waiting for background imports,
 * and builders for disc trees, ISO images and CLI runs. A static initializer makes a temporary
 * folder and points XDG_CONFIG_HOME at it before main, and removes it at exit. store() then lazily
 * opens one QSettings there, which ModelTest clears in SetUp and TearDown. SetUp also points
 * XDG_DATA_HOME at the test's own TempDir, and runCli inherits the environment, so the staged CLI
 * sees the same folders.
 */
#include "ModelTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QThread>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>

namespace pellamy::test {

namespace {

// Set before main() runs, so no QSettings can have read the variable yet.
const std::string configHome = [] {
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern has to be a writable array.
    char pattern[] = "/tmp/pellamy-config-XXXXXX";
    const std::string dir = ::mkdtemp(pattern);
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    // Reads the variable back at exit instead of capturing dir, because atexit takes only a
    // captureless function.
    std::atexit([] { std::filesystem::remove_all(std::getenv("XDG_CONFIG_HOME")); });
    return dir;
}();

QSettings &store()
{
    // Built on the first call, which comes after main starts and so after XDG_CONFIG_HOME is set.
    static QSettings settings(QStringLiteral("Pellamy"), QStringLiteral("Pellamy"));
    return settings;
}

} // namespace

void ModelTest::SetUp()
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
    // Clearing and syncing together removes from disk whatever an earlier test or CLI run left
    // behind.
    store().clear();
    store().sync();
}

void ModelTest::TearDown()
{
    store().clear();
    store().sync();
}

void ModelTest::setDefault(const char *key, const QVariant &value)
{
    store().setValue(QLatin1String(key), value);
    // Syncing writes the value to disk so that a separate process, such as the staged CLI, reads
    // it.
    store().sync();
}

QVariant ModelTest::storedDefault(const char *key)
{
    // Syncing first reloads values that another process, for example the CLI, wrote to disk.
    store().sync();
    return store().value(QLatin1String(key));
}

void waitForImports(const AppModel &model)
{
    // Polls for at most 60 s; the do-while makes at least one pass even if the model starts idle.
    const QDeadlineTimer deadline(60000);
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    } while (model.busy() && !deadline.hasExpired());
    // One more pass delivers signals queued after busy() turned false.
    QCoreApplication::processEvents();
    ASSERT_FALSE(model.busy()) << "import did not finish";
}

void importAndWait(AppModel &model, const QString &path)
{
    model.open(QUrl::fromLocalFile(path), false);
    waitForImports(model);
}

void writeTree(const QString &root, const std::vector<std::pair<QString, QByteArray>> &files)
{
    QDir().mkpath(root);
    for (const auto &[path, bytes] : files)
        writeFile(root + QLatin1Char('/') + path, bytes);
}

QByteArray archiveBytes(const QString &name, int size)
{
    // Example: name "hd.blb" starts as "hd.blb:" (7 bytes), the first append is 7 * 7919 % 251 =
    // 213, giving "hd.blb:213", and appending goes on until truncate cuts the result to exactly
    // size.
    QByteArray bytes = name.toUtf8() + QByteArrayLiteral(":");
    while (bytes.size() < size)
        bytes += QByteArray::number(bytes.size() * 7919 % 251);
    bytes.truncate(size);
    return bytes;
}

void makeIso(const QString &folder, const QString &iso, const QStringList &options)
{
    QProcess xorriso;
    xorriso.start(QStringLiteral("xorriso"), QStringList{QStringLiteral("-as"), QStringLiteral("mkisofs"),
                                                        QStringLiteral("-quiet"), QStringLiteral("-o"), iso}
                                                 + options + QStringList{folder});
    ASSERT_TRUE(xorriso.waitForFinished(60000));
    ASSERT_EQ(xorriso.exitCode(), 0) << xorriso.readAllStandardError().toStdString();
}

QString makeGameIso(const QString &folder, const QByteArray &hd, const QString &name)
{
    const QString cd = folder + QStringLiteral("/cd-") + name;
    writeTree(cd, {{"DATA/HD.BLB", hd}, {"DATA/I.BLB", "i"}});
    const QString iso = folder + QLatin1Char('/') + name;
    makeIso(cd, iso);
    return iso;
}

CliResult runCli(const QStringList &args)
{
    QProcess cli;
    // A run longer than 120 s gives a default CliResult (exit code -1, no output); a crash also
    // reports -1.
    cli.start(QStringLiteral(PELLAMY_STAGE_DIR "/bin/pellamy-cli"), args);
    if (!cli.waitForFinished(120000))
        return {};
    return {cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1,
            QString::fromUtf8(cli.readAllStandardOutput()), QString::fromUtf8(cli.readAllStandardError())};
}

unsigned modeOf(const QString &path)
{
    struct stat st {};
    // Keeps the permission, setuid, setgid and sticky bits; 0 if lstat fails, for example on a
    // missing path.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

unsigned linkCountOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_nlink) : 0;
}

} // namespace pellamy::test

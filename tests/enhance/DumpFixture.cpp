/*
 * Implements the shared pipeline-test helpers: setup for the fake engine and bundle, the default
 * play configuration, folder listings, parsing of the fake upscaler's call log, and CliRun, which
 * drives pellamy-cli through a QProcess. CliRun keeps collected standard output across
 * waitForOutput and finish, so text read while waiting survives the end of the run.
 */
#include "enhance/DumpFixture.h"

#include "enhance/EventLoop.h"
#include "support/TestSupport.h"
#include "tools/FakeTools.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace pellamy::test {

Bundle fakeBundleWithEngine(const QString &folder)
{
    const Bundle bundle = fakeBundle(folder);
    // QFile::link does not overwrite an existing path, so the expectation fails if the bundle
    // already holds an engine.
    EXPECT_TRUE(QFile::link(fakeEngine(), bundle.engine()));
    return bundle;
}

HeadlessEngine fakeHeadlessEngine(const QString &folder, const QString &configText)
{
    return {fakeEngine(), configText, folder + QStringLiteral("/engine.ini"), folder + QStringLiteral("/engine.log")};
}

QString defaultConfigText()
{
    return QStringLiteral("[scummvm]\ngfx_mode=opengl\nfullscreen=true\nfiltering=true\n\n[neverhood]\n"
                          "gameid=neverhood\npellamy_hd=false\npellamy_smooth=true\n\n");
}

QStringList sortedEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList DumpFolders::upscalerCalls() const
{
    // Empty lines, such as the one after the final newline, are dropped.
    return QString::fromUtf8(readFile(upscalerLog)).split(u'\n', Qt::SkipEmptyParts);
}

void CliRun::start(const QString &program, const QStringList &args)
{
    // Clearing both buffers lets one CliRun be started again.
    out.clear();
    err.clear();
    process.setProgram(program);
    process.setArguments(args);
    process.start();
    ASSERT_TRUE(process.waitForStarted());
}

int CliRun::finish(std::chrono::milliseconds timeout)
{
    // On timeout nothing is read and -1 is returned, the same value as a crash.
    if (!process.waitForFinished(int(timeout.count())))
        return -1;
    // Appended, because waitForOutput may already have drained part of standard output.
    out += QString::fromUtf8(process.readAllStandardOutput());
    err = QString::fromUtf8(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool CliRun::waitForOutput(const QString &text)
{
    return processEventsUntil(
        [&] {
            // Each poll blocks at most 20 ms, so processEventsUntil can check its 30 s limit
            // between reads.
            process.waitForReadyRead(20);
            out += QString::fromUtf8(process.readAllStandardOutput());
            return out.contains(text);
        },
        std::chrono::seconds(30));
}

} // namespace pellamy::test

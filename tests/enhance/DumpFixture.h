#pragma once

#include "engine/Bundle.h"
#include "engine/EngineProcess.h"
#include "enhance/HeadlessEngine.h"
#include "enhance/PipelineTestSupport.h"
#include "base/PellError.h"
#include "support/TestSupport.h"
#include "tools/FakeTools.h"

#include <QFile>

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace pellamy::test {

// The stand-in engine (tests/enhance/fake-engine) built beside the tests.
inline QString fakeEngine() { return QStringLiteral(PELLAMY_FAKE_ENGINE); }

// fakeBundle() with the stand-in engine as its pellamy-engine.
Bundle fakeBundleWithEngine(const QString &folder);

// A play configuration as the model makes it: full screen, OpenGL.
QString defaultConfigText();

// The stand-in engine with its files in `folder`: "engine.ini", "engine.log".
HeadlessEngine fakeHeadlessEngine(const QString &folder, const QString &configText = defaultConfigText());

// The names of `folder`'s entries, sorted; for comparing folder contents.
QStringList sortedEntries(const QString &folder);

// A pipeline test's folder with the stand-in tools in it, the run's work
// folder and the log of the upscaler's calls.
struct DumpFolders {
    TempDir dir;
    const Bundle bundle = fakeBundle(dir.file(QStringLiteral("bundle")));
    const HeadlessEngine engine = fakeHeadlessEngine(dir.path());
    const QString workDir = dir.file(QStringLiteral("work"));
    const QString upscalerLog = dir.file(QStringLiteral("upscaler.log"));
    const ScopedEnv logUpscaler{"FAKE_UPSCALER_LOG", QFile::encodeName(upscalerLog)};

    // One line per call, its arguments separated by tabs.
    QStringList upscalerCalls() const;
};

// The reports of a pipeline run on the test's own thread. `onUpdate` sees
// each report as it comes and may ask the run to stop through `stopper`.
template<typename Update>
struct RecordedRun {
    std::stop_source stopper;
    std::vector<Update> updates;
    std::function<void(const Update &)> onUpdate;

    std::function<void(const Update &)> progress()
    {
        return [this](const Update &update) {
            updates.push_back(update);
            if (onUpdate)
                onUpdate(update);
        };
    }
};

// The PellError that `run` throws, if any.
template<typename Run>
std::optional<PellError> failureOf(Run &&run)
{
    try {
        run();
    } catch (const PellError &error) {
        return error;
    }
    return std::nullopt;
}

// A pipeline's `pipelineRun` (SpriteEnhancer::run, VideoEnhancer::run) on the
// stand-in tools in a DumpFolders, its results in `outDir`, its reports recorded.
template<typename Update, auto pipelineRun>
struct EnhancerRun : DumpFolders, RecordedRun<Update> {
    const QString outDir;

    explicit EnhancerRun(const QString &outName) : outDir(dir.file(outName)) {}

    void run(std::chrono::milliseconds stallLimit = engineStallLimit)
    {
        pipelineRun(engine, workDir, outDir, bundle, this->progress(), this->stopper.get_token(), stallLimit);
    }

    std::optional<PellError> runFailing(std::chrono::milliseconds stallLimit = engineStallLimit)
    {
        return failureOf([&] { run(stallLimit); });
    }

    // A run with a one-second stall limit fails as bad data soon after that
    // second, its engine ended.
    void expectEndedAfterStall()
    {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(runFailing(std::chrono::seconds(1)), PellError::badData());
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GT(took, std::chrono::seconds(1));
        EXPECT_LT(took, std::chrono::seconds(5));
        EXPECT_TRUE(processesMentioning(dir.path()).isEmpty()) << "the engine still runs";
    }
};

// pellamy-cli run as a child, its output collected.
struct CliRun {
    QProcess process;
    QString out;
    QString err;

    void start(const QString &program, const QStringList &args);
    // The exit status, or -1 for a crash or a run longer than `timeout`.
    int finish(std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // Reads the output until it contains `text`; false after 30 s.
    bool waitForOutput(const QString &text);
};

} // namespace pellamy::test

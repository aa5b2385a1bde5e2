#pragma once

#include "model/AppModel.h"
#include "support/TestSupport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace pellamy::test {

// Every test gets a fresh support directory (XDG_DATA_HOME) and an empty
// defaults store. The store's folder (XDG_CONFIG_HOME) is one temporary
// folder per test program, because QSettings reads it only once.
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString supportDir() const { return m_data.path() + QStringLiteral("/Pellamy"); }
    QString support(const QString &entry) const { return supportDir() + QLatin1Char('/') + entry; }
    TempDir &scratch() { return m_scratch; }
    static void setDefault(const char *key, const QVariant &value);
    static QVariant storedDefault(const char *key);

private:
    TempDir m_data;
    TempDir m_scratch;
};

// A model whose hand-over to the background pipeline is recorded instead of
// run.
class RecordingModel : public AppModel {
public:
    RecordingModel() : AppModel(Bundle{}) {}
    void startEnhance(bool showScreen, bool redo) override { enhanceCalls.emplace_back(showScreen, redo); }
    std::vector<std::pair<bool, bool>> enhanceCalls;
};

// Runs the event loop until the model has no import under way (and at least
// once, so a queued start-up restore gets going).
void waitForImports(const AppModel &model);

// Imports `path` and waits for the outcome.
void importAndWait(AppModel &model, const QString &path);

// Writes the files of `files` (relative path -> bytes) below `root`.
void writeTree(const QString &root, const std::vector<std::pair<QString, QByteArray>> &files);

// Small stand-ins for the game's archives, different per name.
QByteArray archiveBytes(const QString &name, int size = 4096);

// Builds an ISO image of `folder` with xorriso; `options` go before the folder
// (for example "-J", "-R"). Fails the test if xorriso does.
void makeIso(const QString &folder, const QString &iso, const QStringList &options = {});

// A small game's image: "DATA/HD.BLB" holding `hd` and "DATA/I.BLB", made
// in `folder` + "/cd" and written to `folder` + "/" + `name` (".iso").
QString makeGameIso(const QString &folder, const QByteArray &hd = "h", const QString &name = QStringLiteral("game.iso"));

struct CliResult {
    int exitCode = -1;
    QString out;
    QString err;
};
// Runs the staged pellamy-cli with this test's XDG folders.
CliResult runCli(const QStringList &args);

// Mode bits (permissions only) and link count of a path, without following
// a link.
unsigned modeOf(const QString &path);
unsigned linkCountOf(const QString &path);

} // namespace pellamy::test

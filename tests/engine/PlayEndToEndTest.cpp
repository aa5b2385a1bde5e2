// The model's play() with the staged pellamy-engine on a synthetic game, on
// an X server of our own with the configuration the application writes: a
// game that runs shows its HD background in the frame it captures; a game
// that cannot start reaches the player as a message.
//
// The application writes no diagnostic keys, so the engine is reached
// through a two-line script that adds them to the configuration the model
// wrote (start at the first logo, capture a frame) and runs the staged
// engine with the model's arguments.

#include "model/AppModel.h"
#include "model/Settings.h"

#include "EngineProcess.h"
#include "EngineRunner.h"
#include "model/ModelTestSupport.h"
#include "support/SyntheticGame.h"
#include "support/VirtualDisplay.h"
#include "tools/FakeTools.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace pellamy {
namespace {

using namespace test;

class PlayEndToEnd : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        ASSERT_FALSE(display.name().isEmpty()) << "Xvfb did not start";
        environment.emplace_back(std::make_unique<ScopedEnv>("DISPLAY", display.name().toUtf8()));
        environment.emplace_back(std::make_unique<ScopedEnv>("SDL_VIDEODRIVER", "x11"));
        environment.emplace_back(std::make_unique<ScopedEnv>("SDL_AUDIODRIVER", "dummy"));
        // ScummVM keeps files of its own under the home folder: keep them here.
        environment.emplace_back(std::make_unique<ScopedEnv>("HOME", scratch().file("home").toUtf8()));

        setDefault(Settings::hdComplete, true); // no background run after the restore
        sceneGame(logoScene, logo).write(support("game/DATA"));

        bundle = {scratch().file("libexec"), stagedBundle().resourcesFolder};
        writeScript(bundle.engine(),
                    "#!/bin/sh\n"
                    "printf '\\n%s' '" + sceneKeys(logoScene).toUtf8()
                        + "pellamy_test_capture=" + capture.toUtf8() + "\n"
                        + "pellamy_test_capture_frame=40\n' >> \"${1#--config=}\"\n"
                          "exec '" + stagedBundle().engine().toUtf8() + "' \"$@\"\n");
    }

    // Plays once and returns the model's message when the game has ended.
    QString playToTheEnd()
    {
        auto model = std::make_unique<AppModel>(bundle);
        waitForImports(*model);
        EXPECT_TRUE(model->disc().has_value()) << "the synthetic game was not restored";
        QEventLoop loop;
        bool started = false, ended = false;
        QObject::connect(model.get(), &AppModel::isPlayingChanged, &loop, [&] {
            (model->isPlaying() ? started : ended) = true;
            if (ended)
                loop.quit();
        });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        model->play();
        loop.exec();
        EXPECT_TRUE(started && ended) << "the game did not start and end; log:\n"
                                      << readFile(support("engine.log")).constData();
        return model->errorMessage();
    }

    const IndexedPicture logo = testPattern(640, 480, 1);
    const QString capture = scratch().file("capture.png");
    VirtualDisplay display{QStringLiteral("1600x1200x24")};
    std::vector<std::unique_ptr<ScopedEnv>> environment;
    Bundle bundle;
};

TEST_F(PlayEndToEnd, aRunningGameShowsItsHdBackground)
{
    QImage hd(1280, 960, QImage::Format_RGB32);
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 1280; ++x)
            hd.setPixel(x, y, qRgb(x / 5, y / 4, (x + y) & 0xFF));
    ASSERT_TRUE(QDir().mkpath(support("hd")));
    ASSERT_TRUE(hd.save(support("hd/" + hdPictureName(logoScene.background))));

    EXPECT_EQ(playToTheEnd(), QString()) << "log:\n" << readFile(support("engine.log")).constData();
    const QImage captured = QImage(capture).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(captured.isNull()) << "no frame captured; log:\n" << readFile(support("engine.log")).constData();
    EXPECT_TRUE(samePixels(captured, hd));
}

TEST_F(PlayEndToEnd, aGameThatCannotStartReachesThePlayersMessage)
{
    ASSERT_TRUE(QFile::remove(support("game/DATA/t.blb")));
    const QString message = playToTheEnd();
    EXPECT_TRUE(message.startsWith("The game stopped unexpectedly. Error:")) << qPrintable(message);
    EXPECT_FALSE(QFile::exists(capture));
}

} // namespace
} // namespace pellamy

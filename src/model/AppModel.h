#pragma once

#include "engine/Bundle.h"
#include "engine/GameLauncher.h"
#include "enhance/BackgroundRun.h"
#include "enhance/SpriteRun.h"
#include "enhance/VideoRun.h"
#include "engine/GpuDevices.h"
#include "model/Disc.h"
#include "model/Importer.h"
#include "tasks/ImportProgress.h"
#include "tasks/WorkerTask.h"

#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <chrono>
#include <deque>
#include <vector>
#include <functional>
#include <vector>
#include <optional>
#include <stop_token>

class QProcess;

namespace pellamy {

class DriveWatcher;
class PellError;

// The one object holding the application's state. It lives on the main
// thread; every field is read and written there and every operation is
// entered there. Slow work (preparing and copying a disc, the pipelines) runs
// on worker threads that hand their results back to the main thread.
class AppModel : public QObject {
    Q_OBJECT

public:
    // QML only sees enum keys that start with a capital letter, hence the
    // capitalised aliases; C++ uses the lower-case names.
    enum class Screen {
        welcome,
        enhancing,
        ready,
        Welcome = welcome,
        Enhancing = enhancing,
        Ready = ready,
    };
    Q_ENUM(Screen)

private:
    // The views switch screens themselves ("Play now", the HD backgrounds card).
    Q_PROPERTY(Screen screen READ screen WRITE setScreen NOTIFY screenChanged)
    // A Disc, or undefined while no game is imported.
    Q_PROPERTY(QVariant disc READ discValue NOTIFY discChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // How far the unpacking of an image or the copying of the data folder
    // has got, in bytes, for the step under way while `busy`.
    Q_PROPERTY(qint64 importBytesDone READ importBytesDone NOTIFY importProgressChanged)
    Q_PROPERTY(qint64 importBytesTotal READ importBytesTotal NOTIFY importProgressChanged)

    Q_PROPERTY(QString stage READ stage NOTIFY stageChanged)
    Q_PROPERTY(qint64 done READ done NOTIFY doneChanged)
    Q_PROPERTY(qint64 total READ total NOTIFY totalChanged)
    // A number of seconds, or undefined while there is no estimate.
    Q_PROPERTY(QVariant secondsLeft READ secondsLeftValue NOTIFY secondsLeftChanged)
    // How much of the background being made is done, 0 to 1, as the
    // upscaler reports it; 0 between pictures.
    Q_PROPERTY(double pictureProgress READ pictureProgress NOTIFY pictureProgressChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(bool isEnhancing READ isEnhancing NOTIFY isEnhancingChanged)

    Q_PROPERTY(bool hdEnabled READ hdEnabled WRITE setHdEnabled NOTIFY hdEnabledChanged)
    Q_PROPERTY(bool smoothPicture READ smoothPicture WRITE setSmoothPicture NOTIFY smoothPictureChanged)
    Q_PROPERTY(bool fullScreen READ fullScreen WRITE setFullScreen NOTIFY fullScreenChanged)
    Q_PROPERTY(bool hdVideos READ hdVideos WRITE setHdVideos NOTIFY hdVideosChanged)

    Q_PROPERTY(bool isEnhancingVideos READ isEnhancingVideos NOTIFY isEnhancingVideosChanged)
    Q_PROPERTY(qint64 videoDone READ videoDone NOTIFY videoDoneChanged)
    Q_PROPERTY(qint64 videoTotal READ videoTotal NOTIFY videoTotalChanged)
    Q_PROPERTY(QVariant videoSecondsLeft READ videoSecondsLeftValue NOTIFY videoSecondsLeftChanged)

    Q_PROPERTY(bool hdSprites READ hdSprites WRITE setHdSprites NOTIFY hdSpritesChanged)
    Q_PROPERTY(bool isEnhancingSprites READ isEnhancingSprites NOTIFY isEnhancingSpritesChanged)
    Q_PROPERTY(QString spriteStage READ spriteStage NOTIFY spriteStageChanged)
    Q_PROPERTY(qint64 spriteDone READ spriteDone NOTIFY spriteDoneChanged)
    Q_PROPERTY(qint64 spriteTotal READ spriteTotal NOTIFY spriteTotalChanged)
    // The sprite pipeline waits for the other HD work to finish.
    Q_PROPERTY(bool spritesWaiting READ spritesWaiting NOTIFY spritesWaitingChanged)

    // The name of what the user imported last ("discName" in the defaults
    // store); empty when none is remembered.
    Q_PROPERTY(QString discName READ discName NOTIFY discNameChanged)
    // What the sprite and video runs recorded when they last finished
    // ("spritesComplete", "spritesVersion", "videoComplete" in the defaults
    // store). Sprite results of another version count as not made.
    Q_PROPERTY(bool videoComplete READ videoComplete NOTIFY videoCompleteChanged)
    Q_PROPERTY(bool spritesComplete READ spritesComplete NOTIFY spritesCompleteChanged)
    Q_PROPERTY(qint64 spritesVersion READ spritesVersion NOTIFY spritesVersionChanged)
    // The recorded sprites are of the version the engine uses: made, not to
    // be made again.
    Q_PROPERTY(bool spritesReady READ spritesReady NOTIFY spritesReadyChanged)
    // Character groups the last sprite run left out because no palette was
    // known for them yet: the game records one when it first shows them,
    // and the next run (switching HD characters off and on) makes them.
    Q_PROPERTY(qint64 spriteGroupsToCome READ spriteGroupsToCome NOTIFY spriteGroupsToComeChanged)
    // Finished HD backgrounds and videos in the support directory, counted
    // anew whenever the work that changes them moves on.
    Q_PROPERTY(int hdImageCount READ hdImageCount NOTIFY hdImageCountChanged)
    Q_PROPERTY(int hdVideoCount READ hdVideoCount NOTIFY hdVideoCountChanged)
    Q_PROPERTY(QString supportDir READ supportDir CONSTANT)
    // A disc drive holding a disc of the game, or empty; looked for only
    // after watchDrives().
    Q_PROPERTY(QString discInDrive READ discInDrive NOTIFY discInDriveChanged)
    // The devices the upscaler may run on, as lines for the settings:
    // "Automatic (…)" first, then one per device; empty until
    // setGpuDevices() is told them.
    Q_PROPERTY(QStringList gpuChoices READ gpuChoices NOTIFY gpuDevicesChanged)
    // The line of gpuChoices that is chosen; 0 is automatic. Stored as the
    // device's name ("gpuDevice" in the defaults store; empty: automatic).
    Q_PROPERTY(int gpuChoice READ gpuChoice WRITE setGpuChoice NOTIFY gpuDevicesChanged)
    // What the enhancing screen says about the device in use; empty when unknown.
    Q_PROPERTY(QString gpuInUse READ gpuInUse NOTIFY gpuDevicesChanged)
    // The only devices the upscaler can use are processors: a background
    // takes the better part of an hour.
    Q_PROPERTY(bool onlyCpu READ onlyCpu NOTIFY gpuDevicesChanged)

public:
    // Runs the start-up: reads the switches, creates the support folders and,
    // when an installed game is found, restores it from the event loop.
    explicit AppModel(Bundle bundle, QObject *parent = nullptr);
    ~AppModel() override;

    Screen screen() const { return m_screen; }
    void setScreen(Screen screen);
    const std::optional<Disc> &disc() const { return m_disc; }
    QString errorMessage() const { return m_errorMessage; }
    bool busy() const { return m_importer->busy(); }
    qint64 importBytesDone() const { return m_importer->bytesDone(); }
    qint64 importBytesTotal() const { return m_importer->bytesTotal(); }

    QString stage() const { return m_backgrounds->stage(); }
    qint64 done() const { return m_backgrounds->done(); }
    qint64 total() const { return m_backgrounds->total(); }
    std::optional<qint64> secondsLeft() const { return m_backgrounds->secondsLeft(); }
    double pictureProgress() const { return m_backgrounds->pictureProgress(); }
    bool isPlaying() const { return m_game->isPlaying(); }
    bool isEnhancing() const { return m_backgrounds->isRunning(); }

    bool hdEnabled() const { return m_hdEnabled; }
    bool smoothPicture() const { return m_smoothPicture; }
    bool fullScreen() const { return m_fullScreen; }
    bool hdVideos() const { return m_hdVideos; }
    void setHdEnabled(bool on);
    void setSmoothPicture(bool on);
    void setFullScreen(bool on);
    void setHdVideos(bool on);

    bool isEnhancingVideos() const { return m_videos->isRunning(); }
    qint64 videoDone() const { return m_videos->done(); }
    qint64 videoTotal() const { return m_videos->total(); }
    std::optional<qint64> videoSecondsLeft() const { return m_videos->secondsLeft(); }

    bool hdSprites() const { return m_hdSprites; }
    void setHdSprites(bool on);
    bool isEnhancingSprites() const { return m_sprites->isRunning(); }
    QString spriteStage() const { return m_sprites->stage(); }
    qint64 spriteDone() const { return m_sprites->done(); }
    qint64 spriteTotal() const { return m_sprites->total(); }
    bool spritesWaiting() const { return m_sprites->isWaiting(); }

    QString discName() const;
    bool videoComplete() const;
    bool spritesComplete() const;
    qint64 spritesVersion() const;
    // The recorded sprites are of the version the engine uses.
    bool spritesReady() const;
    qint64 spriteGroupsToCome() const;
    QSettings &defaults() { return m_defaults; }
    const QSettings &defaults() const { return m_defaults; }
    QString supportDir() const { return m_supportDir; }
    const Bundle &bundle() const { return m_bundle; }

    // Finished HD results in the support directory, counted on every call.
    int hdImageCount() const;
    int hdVideoCount() const;

    // Imports `url` (a disc image, a folder or a mounted CD) and installs its
    // data folder as "game/DATA" in the support directory. Never fails: a
    // failure ends in `errorMessage`, or in silence when `remembered` (the
    // start-up restore). A call made while another import runs waits for it.
    Q_INVOKABLE void open(const QUrl &url, bool remembered = false);
    // Whether an import that leaves the HD backgrounds to be made hands over
    // to their pipeline (on by default); a tool that only imports turns it off.
    void setEnhancesAfterImport(bool on) { m_enhancesAfterImport = on; }
    // Starts looking into `drives` (the machine's disc drives) every few
    // seconds for a disc of the game, while no import runs.
    void watchDrives(std::function<QStringList()> drives, std::chrono::milliseconds interval);
    QString discInDrive() const;
    // The Vulkan devices of this machine (GpuDevices::enumerate()); the
    // pipelines started from now on run on the chosen one.
    void setGpuDevices(std::vector<GpuDevice> devices);
    // Asks the Vulkan loader for them on a worker thread (it takes a moment)
    // and then sets them.
    void findGpuDevices();
    const std::vector<GpuDevice> &gpuDevices() const { return m_gpuDevices; }
    // The device the upscaler runs on: the chosen one, else the preferred one.
    std::optional<GpuDevice> gpuDevice() const;
    QStringList gpuChoices() const;
    int gpuChoice() const;
    void setGpuChoice(int choice);
    QString gpuInUse() const;
    bool onlyCpu() const;
    // Imports the disc in the drive that discInDrive names, read from the drive itself.
    Q_INVOKABLE void openDiscInDrive();
    // Asks the window for its "Choose your disc or ISO" panel; the window
    // answers with open().
    Q_INVOKABLE void chooseDisc();
    // Stops the pipelines, removes the installed game and returns to the
    // welcome screen with no error showing. The HD results, saved games and
    // completion flags stay.
    Q_INVOKABLE void forgetDisc();
    // At quit: stops an import (and drops the ones asked for after it), asks
    // the pipelines to stop and the game to end, detaches a mounted image,
    // waits for nothing.
    Q_INVOKABLE void shutdown();

    // Starts (or restarts) the background pipeline; `redo` discards its
    // results first.
    Q_INVOKABLE virtual void startEnhance(bool showScreen, bool redo);
    // "Skip HD for now": stops the background pipeline and shows the ready
    // screen. Finished pictures stay; the next import resumes.
    Q_INVOKABLE void skipEnhance();
    // Starts the game.
    Q_INVOKABLE virtual void play();
    // Starts the sprite pipeline now, or queues it (`spritesWaiting`) while
    // the background or video pipeline runs; nothing when the switch is off,
    // the sprites are complete or a sprite run is under way.
    void startSpriteEnhanceWhenFree();
    // Starts the video pipeline unless one runs or there is no game.
    void startVideoEnhance();
    // The engine's configuration text for the game in `gameFolder`, from the
    // switches, the finished HD results and the bundle.
    QString engineConfig(const QString &gameFolder, bool useHD) const;

signals:
    void screenChanged();
    void discChanged();
    void errorMessageChanged();
    void busyChanged();
    void importProgressChanged();
    void stageChanged();
    void doneChanged();
    void totalChanged();
    void secondsLeftChanged();
    void pictureProgressChanged();
    void isPlayingChanged();
    void isEnhancingChanged();
    void hdEnabledChanged();
    void smoothPictureChanged();
    void fullScreenChanged();
    void hdVideosChanged();
    void isEnhancingVideosChanged();
    void videoDoneChanged();
    void videoTotalChanged();
    void videoSecondsLeftChanged();
    void hdSpritesChanged();
    void isEnhancingSpritesChanged();
    void spriteStageChanged();
    void spriteDoneChanged();
    void spriteTotalChanged();
    void spritesWaitingChanged();
    void discNameChanged();
    void videoCompleteChanged();
    void spritesCompleteChanged();
    void spritesVersionChanged();
    void spritesReadyChanged();
    void spriteGroupsToComeChanged();
    void hdImageCountChanged();
    void hdVideoCountChanged();
    // The window shows its open panel and calls open() with the choice.
    void discChoiceRequested();
    void discInDriveChanged();
    void gpuDevicesChanged();

protected:
    // The import's hand-over to the background pipeline once a game is
    // installed and "hdComplete" is false.
    virtual void handOverToEnhancement();
    // What writing the two pipeline switches starts or stops, after the new
    // value has been stored.
    virtual void reactToHdSprites();
    virtual void reactToHdVideos();

    void setDisc(std::optional<Disc> disc);
    void setErrorMessage(const QString &message);

private:
    QVariant discValue() const;
    QVariant secondsLeftValue() const;
    QVariant videoSecondsLeftValue() const;
    void setSwitch(bool &field, bool on, const char *key, void (AppModel::*changed)());
    // Writes what a finished pipeline records (a completion flag, the sprite
    // version) and emits `changed` when the stored value differs.
    void setStoredFlag(const char *key, const QVariant &value, void (AppModel::*changed)());
    // Every pipeline run that may still work on the installed game.
    std::vector<WorkerTask::Ended> pipelineRuns() const;
    void finishOpen(const Importer::Request &request, const std::optional<Disc> &installed, const QString &error);
    // What the end of a background run means for the screens and the flags (BackgroundEnhancement.cpp).
    void finishEnhance(const RunEnd &end);
    // The sprite and video pipelines' side (SpriteEnhancement.cpp, VideoEnhancement.cpp).
    void startSpriteEnhance();
    void finishSpriteEnhance(const RunEnd &end);
    void finishVideoEnhance(const RunEnd &end);
    // Stores `value` and emits `changed` when it differs.
    template<typename T>
    void setField(T &field, const T &value, void (AppModel::*changed)())
    {
        if (field == value)
            return;
        field = value;
        emit(this->*changed)();
    }
    void playChecked();
    void launchGame(const Disc &disc);

    Bundle m_bundle;
    QSettings m_defaults;
    QString m_supportDir;

    // The parts, one per concern, each with its own worker, cancellation
    // and progress.
    Importer *m_importer; // imports one at a time, in the order asked for
    BackgroundRun *m_backgrounds = new BackgroundRun(this);
    SpriteRun *m_sprites = new SpriteRun(this);
    VideoRun *m_videos = new VideoRun(this);
    GameLauncher *m_game = new GameLauncher(this);

    Screen m_screen = Screen::welcome;
    std::optional<Disc> m_disc;
    QString m_errorMessage;
    bool m_hdEnabled = true;
    bool m_smoothPicture = true;
    bool m_fullScreen = false;
    bool m_hdVideos = false;
    bool m_hdSprites = false;
    // The player asked for the characters again, to add those left out.
    bool m_spritesAgain = false;
    bool m_playStarting = false; // from play() until the engine is asked to start
    TaskSlot m_prepareTask;      // a play() that prepares the disc again first
    bool m_enhancesAfterImport = true;
    DriveWatcher *m_driveWatcher = nullptr; // made by watchDrives()
    std::vector<GpuDevice> m_gpuDevices;
    TaskSlot m_gpuTask;
};

using Screen = AppModel::Screen;

} // namespace pellamy

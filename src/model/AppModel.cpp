#include "model/AppModel.h"

#include "model/DiscDrives.h"
#include "model/FileTree.h"
#include "model/GameDisc.h"
#include "model/PellError.h"
#include "model/Settings.h"
#include "model/SystemPath.h"
#include "tasks/Cancellation.h"
#include "tasks/MainThread.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QThread>
#include <QTimer>

namespace pellamy {

namespace {

// Held by an import while it works on the mount point and the staging folder,
// so that a second Pellamy (the window and the command-line tool, say) waits
// instead of unpacking into the same folders. Imports of one model are
// already run one after another.
class ImportLock {
public:
    ImportLock(const QString &supportDir, std::stop_token stop)
        : m_file(supportDir + QStringLiteral("/import.lock"))
    {
        FileTree::makePath(supportDir);
        // An import can take minutes: only a dead owner makes the lock stale.
        m_file.setStaleLockTime(0);
        while (!m_file.tryLock(200)) {
            if (m_file.error() != QLockFile::LockFailedError)
                throw PellError::system(QStringLiteral("Couldn’t lock ") + m_file.fileName() + QStringLiteral("."));
            throwIfCancelled(stop);
        }
    }

private:
    QLockFile m_file;
};

QVariant optionalValue(const std::optional<qint64> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

} // namespace

AppModel::AppModel(Bundle bundle, QObject *parent)
    : QObject(parent)
    , m_bundle(std::move(bundle))
    , m_defaults(QStringLiteral("Pellamy"), QStringLiteral("Pellamy"))
    , m_supportDir(supportDirectory())
{
    // Placed straight into the fields: storing them again or starting a
    // pipeline is what a user's change does, not the start-up.
    m_hdEnabled = Settings::storedSwitch(m_defaults, Settings::hdEnabled).value_or(true);
    m_smoothPicture = Settings::storedSwitch(m_defaults, Settings::smoothPicture).value_or(true);
    m_fullScreen = Settings::storedSwitch(m_defaults, Settings::fullScreen).value_or(false);
    m_hdVideos = Settings::storedSwitch(m_defaults, Settings::hdVideos).value_or(false);
    m_hdSprites = Settings::storedSwitch(m_defaults, Settings::hdSprites).value_or(false);

    // A folder that cannot be made here fails the operation that needs it.
    for (const char *name : {"", "/hd", "/saves", "/work"})
        QDir().mkpath(m_supportDir + QLatin1String(name));

    const QString game = m_supportDir + QStringLiteral("/game");
    if (GameDisc::dataFolder(game))
        QTimer::singleShot(0, this, [this, game] { open(QUrl::fromLocalFile(game), true); });
}

AppModel::~AppModel()
{
    // An import writes into the support directory: it must not go on once
    // the model (and, at quit, the process) is going away. It stops at its
    // next file or block.
    m_pendingOpens.clear();
    m_importTask.cancel();
    m_importTask.waitForAll();
}

QVariant AppModel::discValue() const { return m_disc ? QVariant::fromValue(*m_disc) : QVariant(); }
QVariant AppModel::secondsLeftValue() const { return optionalValue(m_secondsLeft); }
QVariant AppModel::videoSecondsLeftValue() const { return optionalValue(m_videoSecondsLeft); }

QString AppModel::discName() const { return m_defaults.value(QLatin1String(Settings::discName)).toString(); }
bool AppModel::videoComplete() const { return Settings::flag(m_defaults, Settings::videoComplete); }
bool AppModel::spritesComplete() const { return Settings::flag(m_defaults, Settings::spritesComplete); }
qint64 AppModel::spritesVersion() const { return m_defaults.value(QLatin1String(Settings::spritesVersion)).toLongLong(); }

void AppModel::setScreen(Screen screen) { setField(m_screen, screen, &AppModel::screenChanged); }

void AppModel::setDisc(std::optional<Disc> disc) { setField(m_disc, disc, &AppModel::discChanged); }

void AppModel::setErrorMessage(const QString &message) { setField(m_errorMessage, message, &AppModel::errorMessageChanged); }

void AppModel::setImportProgress(qint64 done, qint64 total)
{
    if (m_importBytesDone == done && m_importBytesTotal == total)
        return;
    m_importBytesDone = done;
    m_importBytesTotal = total;
    emit importProgressChanged();
}

void AppModel::setSwitch(bool &field, bool on, const char *key, void (AppModel::*changed)())
{
    const bool differs = field != on;
    field = on;
    m_defaults.setValue(QLatin1String(key), on);
    if (differs)
        emit(this->*changed)();
}

void AppModel::setStoredFlag(const char *key, const QVariant &value, void (AppModel::*changed)())
{
    // Compared as text: the INI store hands back "true" and "3" for true and 3.
    const bool differs = m_defaults.value(QLatin1String(key)).toString() != value.toString();
    m_defaults.setValue(QLatin1String(key), value);
    if (differs)
        emit(this->*changed)();
}

void AppModel::setHdEnabled(bool on) { setSwitch(m_hdEnabled, on, Settings::hdEnabled, &AppModel::hdEnabledChanged); }

void AppModel::setSmoothPicture(bool on)
{
    setSwitch(m_smoothPicture, on, Settings::smoothPicture, &AppModel::smoothPictureChanged);
}

void AppModel::setFullScreen(bool on) { setSwitch(m_fullScreen, on, Settings::fullScreen, &AppModel::fullScreenChanged); }

void AppModel::setHdVideos(bool on)
{
    setSwitch(m_hdVideos, on, Settings::hdVideos, &AppModel::hdVideosChanged);
    reactToHdVideos();
}

void AppModel::setHdSprites(bool on)
{
    setSwitch(m_hdSprites, on, Settings::hdSprites, &AppModel::hdSpritesChanged);
    reactToHdSprites();
}

void AppModel::open(const QUrl &url, bool remembered)
{
    m_pendingOpens.push_back({url.isLocalFile() ? SystemPath::fromUrl(url) : url.toString(), remembered});
    if (++m_runningOpens == 1)
        emit busyChanged();
    if (!m_importTask.isActive())
        startNextOpen();
}

void AppModel::startNextOpen()
{
    if (m_pendingOpens.empty())
        return;
    const PendingOpen request = m_pendingOpens.front();
    m_pendingOpens.pop_front();
    setErrorMessage({});
    setImportProgress(0, 0);

    const QString supportDir = m_supportDir;
    const QPointer<QObject> context(this);
    auto installed = std::make_shared<std::optional<Disc>>();
    m_importTask.start(
        this, TaskPriority::normal,
        [this, context, request, supportDir, installed](std::stop_token stop) {
            // Progress is handed over at most a few times a second.
            QElapsedTimer sincePosted;
            sincePosted.start();
            const ImportProgress progress = [&](qint64 done, qint64 total) {
                if (done != 0 && done != total && sincePosted.elapsed() < 100)
                    return;
                sincePosted.restart();
                postToMainThread(context, [this, done, total] { setImportProgress(done, total); });
            };
            const ImportLock lock(supportDir, stop);
            const Disc prepared = prepareDisc(request.path, progress, stop);
            *installed = install(prepared, supportDir + QStringLiteral("/game"), progress, stop);
            detach(prepared);
        },
        [this, request, installed](const TaskOutcome &outcome) {
            // A cancelled import ends in silence, like a restore.
            const bool cancelled = outcome.kind == TaskOutcome::Kind::cancelled;
            finishOpen(cancelled ? PendingOpen{request.path, true} : request, *installed, outcome.errorMessage);
        });
}

void AppModel::finishOpen(const PendingOpen &request, const std::optional<Disc> &installed, const QString &error)
{
    if (installed) {
        setDisc(installed);
        // Restoring the installed copy keeps the name of what the user chose.
        const QString home = QDir::cleanPath(m_supportDir + QStringLiteral("/game"));
        const QString chosen = QDir::cleanPath(request.path);
        if (chosen != home) {
            m_defaults.setValue(QLatin1String(Settings::discName), SystemPath::forMessage(DiscDrives::nameOf(chosen)));
            emit discNameChanged();
        }
        if (m_enhancesAfterImport && m_hdEnabled && !Settings::flag(m_defaults, Settings::hdComplete))
            handOverToEnhancement();
        else
            setScreen(Screen::ready);
    } else if (!request.remembered) {
        setErrorMessage(error);
    }
    if (--m_runningOpens == 0) {
        setImportProgress(0, 0);
        emit busyChanged();
    }
    startNextOpen();
}

void AppModel::handOverToEnhancement()
{
    // A first run shows the enhancing screen; a resumed one runs behind the
    // ready screen.
    const int made = hdImageCount();
    if (made > 0)
        setScreen(Screen::ready);
    startEnhance(made == 0, false);
}

void AppModel::chooseDisc() { emit discChoiceRequested(); }

void AppModel::forgetDisc()
{
    // The pipelines read this disc's copy: stop them before it goes. What
    // they finished stays; a failure they report on the way out is not the
    // player's concern any more.
    m_enhanceTask.cancel();
    m_videoTask.cancel();
    m_spriteTask.cancel();
    setIsEnhancing(false);
    setIsEnhancingVideos(false);
    setIsEnhancingSprites(false);
    setSpritesWaiting(false);
    // An error belongs to the disc it came from.
    setErrorMessage({});
    if (m_disc)
        detach(*m_disc);
    setDisc(std::nullopt);
    FileTree::remove(m_supportDir + QStringLiteral("/game"));
    m_defaults.remove(QLatin1String(Settings::discName));
    emit discNameChanged();
    setScreen(Screen::welcome);
}

void AppModel::shutdown()
{
    // The imports asked for after the running one end unstarted, and it
    // ends as soon as it sees the cancellation.
    if (!m_pendingOpens.empty()) {
        m_runningOpens -= int(m_pendingOpens.size());
        m_pendingOpens.clear();
    }
    m_importTask.cancel();
    m_enhanceTask.cancel();
    m_videoTask.cancel();
    m_spriteTask.cancel();
    if (m_gameProcess)
        m_gameProcess->terminate();
    if (m_disc)
        detach(*m_disc);
}

} // namespace pellamy

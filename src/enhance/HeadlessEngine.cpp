#include "enhance/HeadlessEngine.h"

#include "base/PellError.h"

#include <QSaveFile>

namespace pellamy {

QString HeadlessEngine::dumpConfig(const QString &configText, const QString &dumpKey, const QString &dumpFolder)
{
    QString text = configText;
    // A dump needs no window: a full-screen OpenGL one would only flash up.
    text.replace(QStringLiteral("fullscreen=true"), QStringLiteral("fullscreen=false"));
    text.replace(QStringLiteral("gfx_mode=opengl"), QStringLiteral("gfx_mode=surfacesdl"));
    return text + u'\n' + dumpKey + u'=' + dumpFolder + u'\n';
}

std::unique_ptr<ChildProcess> HeadlessEngine::start(const QString &dumpKey, const QString &dumpFolder) const
{
    QSaveFile config(configFile);
    if (!config.open(QIODevice::WriteOnly) || config.write(dumpConfig(configText, dumpKey, dumpFolder).toUtf8()) < 0
        || !config.commit())
        throw PellError::system(configFile + QStringLiteral(": ") + config.errorString());

    // ChildProcess creates or empties the log, hands it to the engine as
    // both outputs and closes its own descriptor at once, whatever follows.
    return std::make_unique<ChildProcess>(ChildProcess::Options{
        engine,
        {QStringLiteral("--config=") + configFile, QStringLiteral("neverhood")},
        logFile,
        {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}},
    });
}

} // namespace pellamy

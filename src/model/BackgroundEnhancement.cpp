// The model's side of the background pipeline: starting a run and what its
// end means for the screens and the "hdComplete" flag. The run itself, with
// its worker and progress, is the BackgroundRun.
#include "model/AppModel.h"

#include "model/Settings.h"

namespace pellamy {

void AppModel::startEnhance(bool showScreen, bool redo)
{
    if (!m_disc)
        return;
    if (showScreen)
        setScreen(Screen::enhancing);
    if (redo)
        m_defaults.setValue(QLatin1String(Settings::hdComplete), false);
    m_backgrounds->start(m_disc->dataFolder, m_supportDir, m_bundle, redo);
    if (redo)
        emit hdImageCountChanged();
}

void AppModel::skipEnhance()
{
    m_backgrounds->stop();
    setScreen(Screen::ready);
}

void AppModel::finishEnhance(const RunEnd &end)
{
    if (end.kind == RunEnd::Kind::complete) {
        m_defaults.setValue(QLatin1String(Settings::hdComplete), true);
        setErrorMessage({}); // whatever failed before, this run has mended it
    } else if (!end.message.isEmpty()) {
        setErrorMessage(end.message);
    }
    if (end.kind != RunEnd::Kind::cancelled && m_screen == Screen::enhancing)
        setScreen(Screen::ready);
    if (end.wentThrough() && spritesWaiting())
        startSpriteEnhanceWhenFree();
}

} // namespace pellamy

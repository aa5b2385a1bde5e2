#pragma once

#include <QByteArray>
#include <functional>

namespace pellamy::ui {

// The platform theme that gives the desktop's own file and folder choosers
// through the desktop portal: "xdgdesktopportal" when the session has a
// portal and nothing else was asked for, else empty (Qt's own choice stands).
// The portal theme keeps the desktop's look for everything else. Plasma's own
// theme already shows its native choosers, so it is left alone.
//
// `env` reads an environment variable; `exists` tells whether a file exists.
QByteArray portalTheme(const std::function<QByteArray(const char *)> &env,
                       const std::function<bool(const QString &)> &exists);

// Sets QT_QPA_PLATFORMTHEME from portalTheme() for this process; call it
// before the application object is made.
void useDesktopChoosers();

} // namespace pellamy::ui

// Stands in for the window in tests of what outlives it: the application
// model over the installed game (the XDG folders come from the environment),
// which starts the game as soon as the game is restored, as a press on Play
// would, then runs until it is killed.
//
//   window-stand-in EXECUTABLES-FOLDER RESOURCES-FOLDER

#include "engine/Bundle.h"
#include "model/AppModel.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: window-stand-in EXECUTABLES-FOLDER RESOURCES-FOLDER\n", stderr);
        return 2;
    }
    pellamy::AppModel model(pellamy::Bundle{QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2])});
    const auto playWhenRestored = [&] {
        if (!model.busy() && model.disc())
            model.play();
    };
    QObject::connect(&model, &pellamy::AppModel::busyChanged, &app, playWhenRestored);
    playWhenRestored();
    return app.exec();
}

// One of the two windows that bench/window_cpu_bench.sh compares:
//   enhancing  Pellamy's own window on its enhancing screen (the anniversary
//              scene running), drawn as the application draws it, over the
//              real model with a scratch support folder;
//   minimal    a window of the same size whose only content is one rotating
//              rectangle, with Qt Quick's defaults: the peer.
// Runs until it is terminated.
#include "engine/Bundle.h"
#include "model/AppModel.h"
#include "ui/Graphics.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>

#include <cstdio>
#include <cstring>
#include <memory>

Q_IMPORT_QML_PLUGIN(PellamyPlugin)

namespace {

const char *const minimalWindow = R"(
import QtQuick
Window {
    width: 1100; height: 748; visible: true; color: "#241812"
    Rectangle {
        anchors.centerIn: parent
        width: 120; height: 120; color: "#c8643b"
        RotationAnimation on rotation { from: 0; to: 360; duration: 5000; loops: Animation.Infinite }
    }
}
)";

} // namespace

int main(int argc, char *argv[])
{
    const bool enhancing = argc > 1 && std::strcmp(argv[1], "enhancing") == 0;
    const bool minimal = argc > 1 && std::strcmp(argv[1], "minimal") == 0;
    if (!enhancing && !minimal) {
        std::fputs("usage: pellamy-bench-window enhancing|minimal\n", stderr);
        return 2;
    }
    // The model's settings and support folder stay out of the user's own.
    QTemporaryDir scratch;
    qputenv("XDG_DATA_HOME", scratch.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", scratch.filePath(QStringLiteral("config")).toLocal8Bit());

    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    std::unique_ptr<pellamy::AppModel> model;
    if (enhancing) {
        pellamy::ui::chooseRenderer();
        model = std::make_unique<pellamy::AppModel>(pellamy::Bundle{});
        model->setScreen(pellamy::Screen::enhancing);
        engine.setInitialProperties({{QStringLiteral("model"), QVariant::fromValue<QObject *>(model.get())}});
        engine.load(QUrl(QStringLiteral("qrc:/Pellamy/MainWindow.qml")));
    } else {
        engine.loadData(minimalWindow);
    }
    if (engine.rootObjects().isEmpty())
        return 1;
    std::printf("%s: %s\n", enhancing ? "enhancing" : "minimal",
                QQuickWindow::graphicsApi() == QSGRendererInterface::Software ? "Qt Quick software renderer"
                                                                              : "OpenGL");
    std::fflush(stdout);
    return app.exec();
}

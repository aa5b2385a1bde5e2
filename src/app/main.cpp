#include "AppDelegate.h"
#include "QuitOnSignal.h"

#include "Version.h"
#include "engine/Bundle.h"
#include "model/AppModel.h"
#include "model/DiscDrives.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>

#include <string_view>

Q_IMPORT_QML_PLUGIN(PellamyPlugin)

int main(int argc, char *argv[])
{
    // --help and --version answer in a terminal, with or without a display.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "--help" || arg == "-h" || arg == "--version" || arg == "-v")
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Pellamy"));
    QGuiApplication::setApplicationName(QStringLiteral("Pellamy"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Pellamy"));
    QGuiApplication::setApplicationVersion(QStringLiteral(PELLAMY_VERSION));
    // Lets the desktop match the window with the installed launcher and icon;
    // the installed icon theme holds our icon under the same id.
    const QString appId = QStringLiteral("io.github.pellamy.Pellamy");
    QGuiApplication::setDesktopFileName(appId);
    QGuiApplication::setWindowIcon(QIcon::fromTheme(appId));

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Plays The Neverhood from your own disc, with HD pictures."));
    options.addHelpOption();
    options.addVersionOption();
    options.process(app);

    QuitOnSignal quitOnSignal;
    AppDelegate delegate;
    pellamy::AppModel model(pellamy::Bundle::besideApplication());
    model.watchDrives(pellamy::DiscDrives::readable, std::chrono::seconds(3));
    model.findGpuDevices();

    QQmlApplicationEngine engine;
    engine.setInitialProperties({{QStringLiteral("model"), QVariant::fromValue<QObject *>(&model)}});
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &app,
                     [&](QObject *object, const QUrl &) {
                         auto *window = qobject_cast<QQuickWindow *>(object);
                         if (!window)
                             return;
                         delegate.setModel(&model);
                         delegate.setWindow(window);
                         // Shown by its own `visible`; a window mapped just now is on top already.
                         window->requestActivate();
                     });
    engine.load(QUrl(QStringLiteral("qrc:/Pellamy/MainWindow.qml")));
    return app.exec();
}

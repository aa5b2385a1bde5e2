#include "AppDelegate.h"
#include "CommandLine.h"
#include "QuitOnSignal.h"
#include "SingleInstance.h"

#include "Version.h"
#include "engine/Bundle.h"
#include "model/AppModel.h"
#include "model/DiscDrives.h"
#include "tasks/WorkerTask.h"
#include "ui/DesktopChoosers.h"
#include "ui/Graphics.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(PellamyPlugin)

int main(int argc, char *argv[])
{
    if (const auto answer = commandLineAnswer(argc, argv)) {
        std::fputs(answer->c_str(), stdout);
        return 0;
    }

    pellamy::ui::useDesktopChoosers();
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Pellamy"));
    QGuiApplication::setApplicationName(QStringLiteral("Pellamy"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Pellamy"));
    QGuiApplication::setApplicationVersion(QStringLiteral(PELLAMY_VERSION));
    // Lets the desktop match the window with the installed launcher and icon;
    // the installed icon theme holds our icon under the same id.
    const QString appId = QStringLiteral("io.github.pellamy.Pellamy");
    QGuiApplication::setDesktopFileName(appId);
    // The icon theme has it when Pellamy is installed for the desktop; a tree
    // run where it was unpacked or built has it beside the program.
    const QString besideProgram = QCoreApplication::applicationDirPath()
        + QStringLiteral("/../share/icons/hicolor/scalable/apps/") + appId + QStringLiteral(".svg");
    QGuiApplication::setWindowIcon(QIcon::fromTheme(appId, QIcon(besideProgram)));

    SingleInstance instance(appId);
    if (instance.handOverToRunning())
        return 0;
    instance.listen();
    pellamy::ui::chooseRenderer();

    int status = 0;
    {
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
        QObject::connect(&instance, &SingleInstance::activationRequested, &delegate, &AppDelegate::activate);
        engine.load(QUrl(QStringLiteral("qrc:/Pellamy/MainWindow.qml")));
        status = app.exec();
    }
    // Quitting asked the pipelines to stop; their threads end within moments,
    // waited for here all at once, after the window has gone.
    pellamy::WorkerTask::waitForAllThreads(std::chrono::seconds(2));
    return status;
}

/*
 * Probes OpenGL once at startup to choose between hardware drawing and Qt Quick's software
 * renderer. The result is kept in a file-level flag that drawnOnCpu() reports. Until
 * chooseRenderer() has run, that flag reads false.
 */
#include "Graphics.h"

#include <QByteArray>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSurfaceFormat>
#include <QtGlobal>

namespace pellamy::ui {

namespace {

bool g_drawnOnCpu = false;

// The OpenGL renderer's name, or empty when there is no OpenGL at all.
QByteArray openGlRenderer()
{
    // The context is made without a window; the offscreen surface lets it be made current so the
    // renderer string can be read.
    QOpenGLContext context;
    if (!context.create())
        return {};
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface))
        return {};
    const auto *name = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    // A null renderer string becomes "unknown", so a working context is never taken for no OpenGL
    // at all.
    QByteArray renderer = name ? QByteArray(name) : QByteArray("unknown");
    context.doneCurrent();
    return renderer;
}

bool isSoftwareRasteriser(const QByteArray &renderer)
{
    const QByteArray name = renderer.toLower();
    return name.contains("llvmpipe") || name.contains("softpipe") || name.contains("swrast")
        || name.contains("software rasterizer");
}

} // namespace

void chooseRenderer()
{
    const bool userChoice = qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND");
    const QByteArray renderer = openGlRenderer();
    // The flag follows the probe even when the user's backend choice is kept.
    g_drawnOnCpu = renderer.isEmpty() || isSoftwareRasteriser(renderer);
    if (!userChoice && g_drawnOnCpu)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // The API is read back after the choice, so a software backend the user asked for also counts
    // as CPU drawing.
    if (QQuickWindow::graphicsApi() == QSGRendererInterface::Software) {
        g_drawnOnCpu = true;
        return;
    }
    // Only the hardware path asks for 4 samples in the default format, which must be set before
    // any window is made.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSamples(4);
    QSurfaceFormat::setDefaultFormat(format);
}

bool drawnOnCpu()
{
    return g_drawnOnCpu;
}

} // namespace pellamy::ui

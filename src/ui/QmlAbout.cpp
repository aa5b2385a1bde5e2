/*
 * Constant texts for the About window, exposed to QML as a singleton. The version and the source
 * address come from macros in Version.h, so they are fixed for each build.
 */
#include "QmlAbout.h"

#include "Version.h"

#include <QVariantMap>

QString QmlAbout::version() const
{
    // The adjacent string literals are joined at compile time, so PELLAMY_VERSION must expand to a
    // string literal.
    return QStringLiteral("Version " PELLAMY_VERSION);
}

QString QmlAbout::licence() const
{
    return QStringLiteral("Pellamy is free software: you can share and change it under the terms of the "
                          "GNU General Public License, version 3 or later. It comes with no warranty.");
}

QVariantList QmlAbout::parts() const
{
    // Each part becomes a map with the keys name, role and licence, decoded as UTF-8 so that the
    // curly apostrophe in a role survives.
    const auto part = [](const char *name, const char *role, const char *licence) {
        return QVariantMap{{QStringLiteral("name"), QString::fromUtf8(name)},
                           {QStringLiteral("role"), QString::fromUtf8(role)},
                           {QStringLiteral("licence"), QString::fromUtf8(licence)}};
    };
    // The parts are listed in this order.
    return {
        part("ScummVM", "runs the game (its Neverhood engine, with Pellamy’s HD pictures)", "GPL 2.0 or later"),
        part("Real-ESRGAN ncnn Vulkan", "the upscaler that re-makes the pictures", "MIT"),
        part("Real-ESRGAN models", "realesrgan-x4plus and realesr-animevideov3", "BSD 3-Clause"),
        part("ncnn", "the neural network library inside the upscaler", "BSD 3-Clause"),
        part("Qt 6", "the window and everything in it", "LGPL 3.0"),
        part("libarchive", "reads disc images", "BSD 2-Clause"),
    };
}

QUrl QmlAbout::sourceUrl() const
{
    return QUrl(QStringLiteral(PELLAMY_SOURCE_URL));
}

#include "ui/SceneClock.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <gtest/gtest.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(PellamyPlugin)

namespace {

// One of the module's views, made from a line of QML, in a window of its own.
class Controls : public testing::Test {
protected:
    static void SetUpTestSuite() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    Controls()
    {
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        m_window.setColor(Qt::black);
    }

    QQuickItem *make(const QByteArray &qml)
    {
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nimport Pellamy\n" + qml, QUrl());
        auto *item = qobject_cast<QQuickItem *>(component.create());
        EXPECT_NE(item, nullptr) << component.errorString().toStdString();
        if (!item)
            return nullptr;
        m_item.reset(item);
        item->setParentItem(m_window.contentItem());
        m_window.resize(400, 300);
        m_window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        return item;
    }

    QImage picture() { return m_window.grabWindow(); }
    QQuickWindow &window() { return m_window; }

private:
    QQmlEngine m_engine;
    QQuickWindow m_window;
    std::unique_ptr<QQuickItem> m_item;
};

// Pixels that differ from the window's plain background.
QRect paintedArea(const QImage &image, QRgb background)
{
    QRect area;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                area |= QRect(x, y, 1, 1);
    return area;
}

} // namespace

TEST_F(Controls, RotatedBlobTurnsItsAreaAndItsHighlight)
{
    QQuickItem *blob = make("PellBlob { x: 100; y: 50; width: 120; height: 80; rotation: 90; color: \"#c8643b\" }");
    ASSERT_NE(blob, nullptr);
    const QImage image = picture().convertToFormat(QImage::Format_RGB32);
    const QRect area = paintedArea(image, image.pixel(0, 0));
    // A 120 x 80 ellipse turned a quarter stands 80 wide and 120 tall.
    EXPECT_NEAR(area.width(), 80, 2);
    EXPECT_NEAR(area.height(), 120, 2);
    EXPECT_NEAR(area.center().x(), 160, 2);
    EXPECT_NEAR(area.center().y(), 90, 2);

    // The highlight sits at the shape's own upper left, so after a clockwise
    // quarter turn it is on screen to the right of the centre and above it.
    QPoint brightest;
    int best = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (const int light = qGray(image.pixel(x, y)); light > best) {
                best = light;
                brightest = {x, y};
            }
    EXPECT_GT(brightest.x(), area.center().x());
    EXPECT_LT(brightest.y(), area.center().y());
}

TEST_F(Controls, PressedButtonsShrinkOrFade)
{
    const struct {
        const char *qml;
        const char *property;
        double pressed;
    } rows[] = {
        {"PellButton { text: \"Play\" }", "scale", 0.97},
        {"OutlineButton { text: \"Play now\" }", "opacity", 0.7},
        {"PlainTextButton { text: \"Skip HD for now\" }", "opacity", 0.6},
    };
    for (const auto &row : rows) {
        QQuickItem *button = make(row.qml);
        ASSERT_NE(button, nullptr);
        const QPoint centre = button->mapToScene({button->width() / 2, button->height() / 2}).toPoint();
        EXPECT_GE(button->height(), 44) << row.qml;
        QTest::mousePress(&window(), Qt::LeftButton, {}, centre);
        EXPECT_TRUE(QTest::qWaitFor([&] { return qAbs(button->property(row.property).toDouble() - row.pressed) < 1e-6; }))
            << row.qml << " " << button->property(row.property).toDouble();
        QTest::mouseRelease(&window(), Qt::LeftButton, {}, centre);
        EXPECT_TRUE(QTest::qWaitFor([&] { return button->property(row.property).toDouble() == 1.0; })) << row.qml;
    }
}

// Pixels drawn in the focus ring's colour (the theme's accentText).
int focusColourPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == qRgb(232, 165, 126))
                ++count;
    return count;
}

// Every control shows where the keyboard is: a ring in the accent colour
// once Tab reaches it, none while it is only clicked or left alone.
TEST_F(Controls, KeyboardFocusShowsARing)
{
    const char *rows[] = {
        "PellButton { x: 60; y: 60; text: \"Play\"; large: true }",
        "OutlineButton { x: 60; y: 60; text: \"Play now\" }",
        "PlainTextButton { x: 60; y: 60; text: \"Change\"; color: \"#a8917e\" }",
        "Card { x: 60; y: 60; width: 200; height: 80; text: \"Saved games\"; subtitle: \"Load\" }",
        "SettingsRow { x: 20; y: 60; width: 300; title: \"Full screen\" }",
        "Footer { y: 100; width: 760 }",
    };
    for (const char *qml : rows) {
        QQuickItem *control = make(qml);
        ASSERT_NE(control, nullptr);
        window().resize(800, 300);
        window().requestActivate();
        EXPECT_EQ(focusColourPixels(picture().convertToFormat(QImage::Format_RGB32)), 0) << qml;
        QTest::keyClick(&window(), Qt::Key_Tab);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window().activeFocusItem() != window().contentItem(); })) << qml;
        EXPECT_GT(focusColourPixels(picture().convertToFormat(QImage::Format_RGB32)), 40)
            << qml;
    }
}

TEST_F(Controls, OnlyALargeMainButtonCastsAShadow)
{
    window().setColor(Qt::white); // a shadow shows on a light ground
    for (const bool large : {false, true}) {
        QQuickItem *button = make(large ? "PellButton { x: 60; y: 60; text: \"Play\"; large: true }"
                                        : "PellButton { x: 60; y: 60; text: \"Play\" }");
        ASSERT_NE(button, nullptr);
        const QImage image = picture().convertToFormat(QImage::Format_RGB32);
        // Just below the capsule, where only a shadow can paint.
        const QPoint below = button->mapToScene({button->width() / 2, button->height() + 4}).toPoint();
        EXPECT_EQ(image.pixel(below) != image.pixel(0, 0), large) << large;
    }
}

TEST_F(Controls, ProgressBarShowsAPillAtZeroAndSpeaksPercent)
{
    QQuickItem *bar = make("PellProgressBar { width: 300; fraction: 0 }");
    ASSERT_NE(bar, nullptr);
    QQuickItem *fill = bar->childItems().at(1);
    EXPECT_EQ(fill->width(), 18);
    EXPECT_EQ(bar->height(), 18);

    bar->setProperty("fraction", 0.999);
    EXPECT_TRUE(QTest::qWaitFor([&] { return qAbs(fill->width() - 299.7) < 0.01; }));
    QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(bar);
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(spoken->role(), QAccessible::ProgressBar);
    EXPECT_EQ(spoken->text(QAccessible::Name), QStringLiteral("Backgrounds upscaled"));
    EXPECT_EQ(spoken->text(QAccessible::Description), QStringLiteral("99 percent"));
    EXPECT_EQ(spoken->childCount(), 0); // its parts are hidden
}

TEST_F(Controls, SceneIsOneLabelledPicture)
{
    QQuickItem *scene = make("BirthdayScene {}");
    ASSERT_NE(scene, nullptr);
    QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(scene);
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(spoken->text(QAccessible::Name),
              QStringLiteral("A little dovi character blowing out a 30th birthday candle"));
    EXPECT_EQ(spoken->childCount(), 0);

    // The scene moves by itself with the display's frames.
    auto *clock = scene->findChild<SceneClock *>();
    ASSERT_NE(clock, nullptr);
    const double start = clock->seconds();
    EXPECT_TRUE(QTest::qWaitFor([&] { return clock->seconds() > start + 0.2; }, 3000));
}

TEST_F(Controls, PebbleCutToARoundedFrame)
{
    // A frame at (20, 20), 200 x 100, with a pebble much larger than it.
    QQuickItem *panel = make("PellBlob { x: -80; y: -40; width: 400; height: 300; color: \"#7c8f5a\";"
                             " clipRect: Qt.rect(100, 60, 200, 100); clipRadius: 28 }");
    ASSERT_NE(panel, nullptr);
    const QImage image = picture().convertToFormat(QImage::Format_RGB32);
    const QRgb ground = image.pixel(0, 0);
    // The pebble covers the whole frame, yet not its corners, and nothing
    // outside it.
    for (const QPoint corner : {QPoint(22, 22), QPoint(217, 22), QPoint(22, 117), QPoint(217, 117)})
        EXPECT_EQ(image.pixel(corner), ground) << corner.x() << "," << corner.y();
    EXPECT_NE(image.pixel(120, 115), ground);
    EXPECT_NE(image.pixel(21 + 28, 117), ground); // the straight bottom edge is filled
}

import QtQuick
import QtQuick.Shapes
import Pellamy

// The 30th-anniversary loop: a little dovi blows out the "30" candles every
// five seconds. Every position comes from the clock, so the same moment
// always gives the same picture. What does not move between two frames (the
// shadow, the cake, the candles, the figure in each of its poses, each
// flame's shape) is drawn once into a cached picture; a frame only moves,
// turns and fades those.
Item {
    id: scene
    width: 420
    height: 340
    property alias clock: clock

    Accessible.role: Accessible.Graphic
    Accessible.name: "A little dovi character blowing out a 30th birthday candle"

    SceneClock { id: clock }

    // Places an item by its centre, as the scene's coordinates are given.
    component Centred: Item {
        property real cx
        property real cy
        x: cx - width / 2
        y: cy - height / 2
        Accessible.ignored: true
    }
    // A still part, drawn once and then reused as a picture (smooth edges
    // where the window is drawn with multisampling).
    component Still: Centred {
        layer.enabled: true
        layer.smooth: true
        layer.samples: 4
    }

    Still {
        cx: 215; cy: 318; width: 380; height: 46
        Shape {
            ShapePath {
                strokeWidth: -1
                fillColor: Qt.rgba(0, 0, 0, 0.35)
                startX: 0; startY: 23
                PathArc { x: 380; y: 23; radiusX: 190; radiusY: 23 }
                PathArc { x: 0; y: 23; radiusX: 190; radiusY: 23 }
            }
        }
    }

    // The cake: a lower and an upper tier with a mustard band between them,
    // icing drips hanging from the band and a row of sugar dots.
    Still {
        cx: 290; cy: 250; width: 190; height: 150
        Rectangle { id: lowerTier; x: 0; y: 60; width: 190; height: 90; radius: 18; color: Theme.earth }
        Rectangle {
            anchors { left: lowerTier.left; right: lowerTier.right; bottom: lowerTier.bottom; leftMargin: 14; rightMargin: 14; bottomMargin: 6 }
            height: 12; radius: 6; color: Qt.rgba(0, 0, 0, 0.22)
        }
        Repeater {
            model: 7
            Rectangle {
                x: 22 + index * 23; y: 112
                width: 9; height: 9; radius: 4.5
                color: Qt.rgba(247 / 255, 233 / 255, 215 / 255, 0.85)
            }
        }
        Rectangle { id: upperTier; x: 20; y: 0; width: 150; height: 70; radius: 16; color: Theme.dovi }
        Rectangle {
            anchors { left: upperTier.left; right: upperTier.right; top: upperTier.top; leftMargin: 14; rightMargin: 14; topMargin: 6 }
            height: 10; radius: 5; color: Qt.rgba(1, 1, 1, 0.12)
        }
        Repeater {
            model: 6
            Rectangle {
                x: 27 + index * 24; y: 62
                width: 18; height: index % 2 === 0 ? 18 : 26; radius: 9
                color: Theme.mustard
            }
        }
        Rectangle { x: 18; y: 56; width: 154; height: 14; radius: 10; color: Theme.mustard }
    }

    // The candles: the digits "30", with a crisp drop shadow.
    Still {
        cx: 290; cy: 165; width: digits.implicitWidth; height: digits.implicitHeight
        layer.sourceRect: Qt.rect(0, 0, width + 3, height + 4) // with the shadow
        Text {
            x: 3; y: 4
            text: digits.text; font: digits.font
            color: Qt.rgba(0, 0, 0, 0.35)
        }
        Text {
            id: digits
            text: "30"
            font.family: "serif"
            font.weight: Font.ExtraBold
            font.pixelSize: 64
            color: Theme.cream
        }
    }

    Repeater {
        model: [272, 310]
        Centred {
            cx: modelData; cy: 116; width: 18; height: 30
            opacity: clock.flameOpacity
            transform: [
                Scale { origin.x: 9; origin.y: 30; xScale: clock.flameScaleX; yScale: clock.flameScaleY },
                Rotation { origin.x: 9; origin.y: 30; angle: clock.flameRotation }
            ]
            Flame {
                layer.enabled: true
                layer.smooth: true
                layer.samples: 4
            }
        }
    }

    Repeater {
        model: 2
        Centred {
            visible: clock.out
            cx: clock.smoke[index].x; cy: clock.smoke[index].y; width: 10; height: 10
            Rectangle { anchors.fill: parent; radius: 5; color: Qt.rgba(1, 1, 1, 0.12) }
        }
    }

    Repeater {
        model: 3
        Centred {
            visible: clock.blowing
            cx: clock.breath[index].x; cy: clock.breath[index].y; width: 26; height: 5
            Rectangle { anchors.fill: parent; radius: 2.5; color: Theme.muted; opacity: 0.5 }
        }
    }

    Still {
        cx: 95; cy: 230; width: figure.width; height: figure.height
        // The poses lean and swell past the figure's box.
        layer.sourceRect: Qt.rect(-24, -24, width + 48, height + 48)
        Mascot { id: figure; inhale: clock.inhaling; blow: clock.blowing }
    }
}

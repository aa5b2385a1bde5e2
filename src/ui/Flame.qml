import QtQuick
import QtQuick.Shapes

// One candle flame: a glowing teardrop of light with a pale core.
Item {
    width: 18
    height: 30
    Accessible.ignored: true

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillGradient: RadialGradient {
                centerX: 9; centerY: 19.5
                focalX: 9; focalY: 19.5
                centerRadius: 18
                focalRadius: 1
                GradientStop { position: 0; color: Qt.rgba(255 / 255, 232 / 255, 163 / 255, 1) }
                GradientStop { position: 0.5; color: Qt.rgba(242 / 255, 160 / 255, 61 / 255, 1) }
                GradientStop { position: 1; color: Qt.rgba(200 / 255, 100 / 255, 59 / 255, 0) }
            }
            startX: 0; startY: 15
            PathArc { x: 18; y: 15; radiusX: 9; radiusY: 15 }
            PathArc { x: 0; y: 15; radiusX: 9; radiusY: 15 }
        }
    }
    Rectangle {
        x: 6; y: 16
        width: 6; height: 10
        radius: 3
        color: Qt.rgba(255 / 255, 246 / 255, 216 / 255, 1)
    }
}

import QtQuick
import QtQuick.Shapes

// A soft pebble: an ellipse with a highlight towards its upper left and a
// shade towards its lower right. Pure decoration.
Item {
    id: blob
    property color color: Theme.dovi
    readonly property real larger: Math.max(width, height)

    Accessible.ignored: true

    component Ellipse: ShapePath {
        strokeWidth: -1
        startX: 0
        startY: blob.height / 2
        PathArc { x: blob.width; y: blob.height / 2; radiusX: blob.width / 2; radiusY: blob.height / 2 }
        PathArc { x: 0; y: blob.height / 2; radiusX: blob.width / 2; radiusY: blob.height / 2 }
    }

    Shape {
        anchors.fill: parent
        Ellipse { fillColor: blob.color }
        Ellipse {
            fillGradient: RadialGradient {
                centerX: 0.3 * blob.width; centerY: 0.25 * blob.height
                focalX: centerX; focalY: centerY
                centerRadius: 0.45 * blob.larger
                focalRadius: 0
                GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0.22) }
                GradientStop { position: 1; color: Qt.rgba(1, 1, 1, 0) }
            }
        }
        Ellipse {
            fillGradient: RadialGradient {
                centerX: 0.35 * blob.width; centerY: 0.3 * blob.height
                focalX: centerX; focalY: centerY
                centerRadius: 0.7 * blob.larger
                focalRadius: 0.25 * blob.larger
                GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0) }
                GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.38) }
            }
        }
    }
}

import QtQuick
import QtQuick.Shapes
import Pellamy

// A soft pebble: an ellipse with a highlight towards its upper left and a
// shade towards its lower right, turned with the item. Pure decoration.
// `clipRect` (in the pebble's own coordinates) with `clipRadius` cuts it to a
// rounded frame.
Item {
    id: blob
    property color color: Theme.dovi
    property rect clipRect: Qt.rect(0, 0, 0, 0)
    property real clipRadius: 0
    readonly property real larger: Math.max(width, height)
    readonly property string outline: Outlines.ellipse(width, height, clipRect, clipRadius)

    Accessible.ignored: true

    component Fill: ShapePath {
        strokeWidth: -1
        PathSvg { path: blob.outline }
    }

    Shape {
        anchors.fill: parent
        Fill { fillColor: blob.color }
        Fill {
            fillGradient: RadialGradient {
                centerX: 0.3 * blob.width; centerY: 0.25 * blob.height
                focalX: centerX; focalY: centerY
                centerRadius: 0.45 * blob.larger
                focalRadius: 0
                GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0.22) }
                GradientStop { position: 1; color: Qt.rgba(1, 1, 1, 0) }
            }
        }
        Fill {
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

import QtQuick
import Pellamy

// A fat capsule bar. A small pill shows even at 0 so that the bar never looks
// broken; changes glide in.
Item {
    id: bar
    property real fraction: 0
    property real shownFraction: fraction
    Behavior on shownFraction { NumberAnimation { duration: 500; easing.type: Easing.OutCubic } }

    implicitHeight: 18
    height: 18

    Accessible.role: Accessible.ProgressBar
    Accessible.name: "Backgrounds upscaled"
    Accessible.description: Texts.progressAccessibleValue(fraction)

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Theme.line
        border.width: 2
        border.color: Qt.rgba(0, 0, 0, 0.35)
        Accessible.ignored: true
    }
    Rectangle {
        id: fill
        height: parent.height
        width: Math.max(18, bar.shownFraction * bar.width)
        radius: height / 2
        color: Theme.dovi
        Accessible.ignored: true
        Rectangle {
            anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 6; rightMargin: 6; topMargin: 2 }
            height: 4
            radius: 2
            color: Qt.rgba(1, 1, 1, 0.22)
        }
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom; leftMargin: 6; rightMargin: 6 }
            height: 4
            radius: 2
            color: Qt.rgba(0, 0, 0, 0.2)
        }
    }
}

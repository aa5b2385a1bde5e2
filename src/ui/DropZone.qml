import QtQuick
import Pellamy
import QtQuick.Layouts
import QtQuick.Shapes

// The panel that takes the player's disc: drop a disc image or folder on it,
// or choose one. Only the first dropped item counts; whether a drop can be
// used now is the model's decision, not this view's.
Item {
    id: zone
    required property QtObject model
    property bool dropTargeted: false

    implicitWidth: 560
    implicitHeight: content.implicitHeight + 2 * 34

    SoftShadow {
        anchors.fill: parent
        cornerRadius: 28
        blur: 14
        offsetY: 6
        strength: 0.35
    }

    Rectangle {
        anchors.fill: parent
        radius: 28
        color: zone.dropTargeted ? Qt.rgba(61 / 255, 42 / 255, 32 / 255, 1) : Theme.panel
        Accessible.ignored: true
    }

    // Dashed 2-point border inside the edge: dashes of 7, gaps of 6 (the
    // pattern counts in stroke widths).
    Shape {
        anchors.fill: parent
        Accessible.ignored: true
        ShapePath {
            id: edge
            readonly property real r: 27
            readonly property real w: zone.width - 1
            readonly property real h: zone.height - 1
            strokeColor: zone.dropTargeted ? Theme.dovi : Theme.dashed
            strokeWidth: 2
            strokeStyle: ShapePath.DashLine
            capStyle: ShapePath.FlatCap // square caps would lengthen each dash by the stroke width
            dashPattern: [3.5, 3]
            fillColor: "transparent"
            startX: 1 + r; startY: 1
            PathLine { x: 1 + edge.w - 1 - edge.r; y: 1 }
            PathArc { x: edge.w; y: 1 + edge.r; radiusX: edge.r; radiusY: edge.r }
            PathLine { x: edge.w; y: edge.h - edge.r }
            PathArc { x: edge.w - edge.r; y: edge.h; radiusX: edge.r; radiusY: edge.r }
            PathLine { x: 1 + edge.r; y: edge.h }
            PathArc { x: 1; y: edge.h - edge.r; radiusX: edge.r; radiusY: edge.r }
            PathLine { x: 1; y: 1 + edge.r }
            PathArc { x: 1 + edge.r; y: 1; radiusX: edge.r; radiusY: edge.r }
        }
    }

    ColumnLayout {
        id: content
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                  leftMargin: 32; rightMargin: 32 }
        spacing: 8

        Symbol {
            Layout.alignment: Qt.AlignHCenter
            name: "opticaldisc"
            size: 52
            lineWidth: 2.2
            color: Theme.accentText
        }
        // A longer title (while copying) shrinks to fit rather than running
        // past the zone's middle.
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: Texts.dropZoneTitle(zone.model.busy)
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 18
            font.pixelSize: 26
            font.weight: Font.DemiBold
            color: Theme.title
        }
        // The hint, or while the game is copied how far the copy has come, in
        // one place of one height, so that nothing moves when copying starts.
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(hint.implicitHeight, copying.implicitHeight)
            Text {
                id: hint
                anchors.centerIn: parent
                visible: !copying.visible
                text: "Insert the original CD, or drag in an .iso made from it"
                font.pixelSize: 15
                color: Qt.rgba(188 / 255, 165 / 255, 146 / 255, 1)
            }
            ColumnLayout {
                id: copying
                anchors.centerIn: parent
                visible: zone.model.busy && copyText.text !== ""
                spacing: 6
                Text {
                    id: copyText
                    Layout.alignment: Qt.AlignHCenter
                    text: Texts.copyProgress(zone.model.importBytesDone, zone.model.importBytesTotal)
                    font.pixelSize: 13
                    color: Theme.soft
                }
                PellProgressBar {
                    Layout.preferredWidth: 320
                    fraction: Texts.progressFraction(zone.model.importBytesDone, zone.model.importBytesTotal)
                    Accessible.name: "Game data copied"
                }
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 6
            spacing: 12
            PellButton {
                text: "Choose file…"
                enabled: !zone.model.busy
                onClicked: zone.model.chooseDisc()
            }
            // The game's CD in a drive: read straight from the drive, mounted or not.
            OutlineButton {
                visible: (zone.model.discInDrive ?? "") !== ""
                text: "Disc in drive"
                enabled: !zone.model.busy
                onClicked: zone.model.openDiscInDrive()
            }
        }
    }

    DropArea {
        anchors.fill: parent
        keys: ["text/uri-list"]
        onEntered: drag => {
            drag.accepted = drag.hasUrls && Places.firstLocalFile(drag.urls).toString() !== ""
            zone.dropTargeted = drag.accepted
        }
        onExited: zone.dropTargeted = false
        onDropped: drop => {
            zone.dropTargeted = false
            const first = drop.hasUrls ? Places.firstLocalFile(drop.urls) : Qt.url("")
            if (first.toString() === "") {
                drop.accepted = false
                return
            }
            drop.acceptProposedAction()
            // Hand over after the drop has finished, from the event loop.
            Qt.callLater(() => zone.model.open(first, false))
        }
    }
}

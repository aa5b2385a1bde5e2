import QtQuick
import QtQuick.Layouts

// The first screen: what Pellamy is, and the drop zone for the player's disc.
Item {
    id: view
    required property QtObject model

    // A decorative pebble placed by its centre in window coordinates.
    component Pebble: PellBlob {
        property real cx
        property real cy
        x: cx - width / 2
        y: cy - height / 2
    }
    Pebble { color: Theme.dovi; width: 380; height: 300; rotation: -12; opacity: 0.9; cx: 70; cy: 680 }
    Pebble { color: Theme.olive; width: 220; height: 190; rotation: 18; cx: 1150; cy: 165 }
    Pebble { color: Theme.mustard; width: 90; height: 80; rotation: -8; cx: 905; cy: 610 }

    ColumnLayout {
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: footer.top }
        spacing: 0

        Item { Layout.fillHeight: true }

        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "1996 — 2026 · THIRTY YEARS IN DOVI"
            font.pixelSize: 13
            font.weight: Font.DemiBold
            font.letterSpacing: 2.8
            color: Theme.accentText
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "Pellamy"
            font.pixelSize: 104
            font.weight: Font.ExtraBold
            color: Theme.title
            Accessible.role: Accessible.Heading
        }
        WrappedText {
            Layout.alignment: Qt.AlignHCenter
            maximumWidth: 520
            text: "Play The Neverhood on your computer — from your own disc, with backgrounds re-sculpted in HD."
            font.pixelSize: 19
            color: Theme.muted
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
        }

        DropZone {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 30
            Layout.preferredWidth: 560
            model: view.model
        }

        WrappedText {
            readonly property bool failed: (view.model.errorMessage ?? "") !== ""
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 20
            maximumWidth: 560
            text: failed ? view.model.errorMessage
                         : "Pellamy includes nothing from the game. You need your own original copy of The Neverhood."
            font.pixelSize: failed ? 14 : 13
            font.weight: failed ? Font.DemiBold : Font.Normal
            color: failed ? Theme.errorText : Theme.faint
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
        }

        Item { Layout.fillHeight: true }
    }

    Footer {
        id: footer
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
    }
}

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// One row of the settings panel: a title, maybe a subtitle, and a switch
// whose label is the title (read out, not drawn twice).
Item {
    id: row
    property string title
    property string subtitle
    property bool checked
    signal toggled(bool checked)

    implicitHeight: texts.implicitHeight + 24
    Layout.fillWidth: true

    ColumnLayout {
        id: texts
        anchors { left: parent.left; right: toggle.left; leftMargin: 18; rightMargin: 10; verticalCenter: parent.verticalCenter }
        spacing: 2
        Text {
            Layout.fillWidth: true
            text: row.title
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Theme.text
            Accessible.ignored: true
        }
        WrappedText {
            maximumWidth: texts.width
            visible: row.subtitle !== ""
            text: row.subtitle
            font.pixelSize: 12
            color: Theme.faint
            wrapMode: Text.WordWrap
        }
    }

    Switch {
        id: toggle
        anchors { right: parent.right; rightMargin: 18; verticalCenter: parent.verticalCenter }
        text: row.title // read out, not drawn: the title is beside it
        checked: row.checked
        onToggled: {
            row.toggled(checked)
            // The model holds the value: follow it again after the user's flip.
            checked = Qt.binding(() => row.checked)
        }
        padding: 0
        spacing: 0
        implicitWidth: 42
        implicitHeight: 24
        indicator: Rectangle {
            x: 0
            y: 0
            implicitWidth: 42
            implicitHeight: 24
            radius: 12
            color: toggle.checked ? Theme.dovi : Qt.rgba(1, 1, 1, 0.16)
            FocusRing { shown: toggle.visualFocus; radius: 12 + gap + border.width }
            Behavior on color { ColorAnimation { duration: 150 } }
            Rectangle {
                x: toggle.checked ? parent.width - width - 2 : 2
                y: 2
                width: 20; height: 20; radius: 10
                color: "white"
                Behavior on x { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }
            }
        }
        contentItem: Item {}
    }
}

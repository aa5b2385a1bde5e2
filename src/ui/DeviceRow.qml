import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The settings row that picks the graphics device the upscaler runs on: its
// title above a list as wide as the row, since device names are long.
Item {
    id: row
    required property var choices // texts from the model, "Automatic (…)" first
    required property int current
    signal chosen(int index)

    implicitHeight: column.implicitHeight + 24
    Layout.fillWidth: true

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; leftMargin: 18; rightMargin: 18
                  verticalCenter: parent.verticalCenter }
        spacing: 6

        Text {
            id: title
            text: "Upscale on"
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Theme.text
            Accessible.ignored: true
        }

        ComboBox {
            id: box
            Layout.fillWidth: true
            model: row.choices
            currentIndex: row.current
            onActivated: index => {
                row.chosen(index)
                // The model holds the choice: follow it again after the user's pick.
                currentIndex = Qt.binding(() => row.current)
            }
            font.pixelSize: 12
            Accessible.name: title.text
            contentItem: Text {
                leftPadding: 10
                rightPadding: box.indicator.width + 4
                text: box.displayText
                font: box.font
                color: Theme.text
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
            }
            indicator: Text {
                x: box.width - width - 10
                y: (box.height - height) / 2
                text: "▾"
                font.pixelSize: 14
                color: Theme.text
            }
            background: Rectangle {
                implicitHeight: 30
                radius: 8
                color: Qt.rgba(1, 1, 1, box.down ? 0.12 : 0.06)
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.16)
                FocusRing { shown: box.visualFocus; radius: 8 + gap + border.width }
            }
        }
    }
}

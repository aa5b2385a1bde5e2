import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The settings row that picks the graphics device the upscaler runs on.
Item {
    id: row
    required property var choices // texts from the model, "Automatic (…)" first
    required property int current
    signal chosen(int index)

    implicitHeight: Math.max(title.implicitHeight, box.implicitHeight) + 24
    Layout.fillWidth: true

    Text {
        id: title
        anchors { left: parent.left; leftMargin: 18; verticalCenter: parent.verticalCenter }
        text: "Upscale on"
        font.pixelSize: 15
        font.weight: Font.DemiBold
        color: Theme.text
        Accessible.ignored: true
    }

    ComboBox {
        id: box
        anchors { left: title.right; leftMargin: 12; right: parent.right; rightMargin: 18
                  verticalCenter: parent.verticalCenter }
        model: row.choices
        currentIndex: row.current
        onActivated: index => {
            row.chosen(index)
            currentIndex = Qt.binding(() => row.current)
        }
        font.pixelSize: 12
        Accessible.name: title.text
    }
}

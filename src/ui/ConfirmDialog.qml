import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pellamy

// Asks before an action that throws work away. The safe answer has the
// focus, so Return or Escape keep everything as it is.
Dialog {
    id: dialog
    // {title, message, confirm, cancel}, as the Texts rules give them.
    property var texts: ({})
    signal confirmed()

    title: texts.title ?? ""
    modal: true
    x: (parent.width - width) / 2
    y: (parent.height - height) / 2
    width: 460
    padding: 28
    topPadding: 24

    onOpened: keepButton.forceActiveFocus()

    background: Rectangle {
        radius: 18
        color: Theme.panel
        border.width: 1
        border.color: Theme.line
    }
    header: Item {}

    contentItem: ColumnLayout {
        spacing: 12
        Text {
            Layout.fillWidth: true
            text: dialog.title
            font.pixelSize: 20
            font.weight: Font.DemiBold
            color: Theme.title
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.Heading
        }
        Text {
            Layout.fillWidth: true
            text: dialog.texts.message ?? ""
            font.pixelSize: 15
            color: Theme.soft
            wrapMode: Text.WordWrap
        }
        RowLayout {
            Layout.topMargin: 8
            Layout.alignment: Qt.AlignRight
            spacing: 12
            PlainTextButton {
                text: dialog.texts.confirm ?? ""
                color: Theme.accentText
                onClicked: {
                    dialog.close()
                    dialog.confirmed()
                }
            }
            OutlineButton {
                id: keepButton
                text: dialog.texts.cancel ?? ""
                onClicked: dialog.close()
                Keys.onReturnPressed: dialog.close()
                Keys.onEnterPressed: dialog.close()
            }
        }
    }
}

import QtQuick
import QtQuick.Controls.Basic

// A button that is only its text. Fades while pressed.
Button {
    id: control
    property color color: Theme.text
    font.pixelSize: 16
    font.weight: Font.DemiBold
    leftPadding: 8
    rightPadding: 8
    topPadding: 0
    bottomPadding: 0
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(44, implicitContentHeight)
    opacity: down ? 0.6 : 1
    Behavior on opacity { NumberAnimation { duration: 120 } }

    Accessible.name: text

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.color
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Item {
        FocusRing { shown: control.visualFocus; gap: 0; radius: 10 }
    }
}

import QtQuick
import QtQuick.Controls.Basic

// The secondary button: a capsule outline. Fades while pressed.
Button {
    id: control
    font.pixelSize: 16
    font.weight: Font.DemiBold
    leftPadding: 22
    rightPadding: 22
    topPadding: 11
    bottomPadding: 11
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(44, implicitContentHeight + topPadding + bottomPadding)
    opacity: down ? 0.7 : 1
    Behavior on opacity { NumberAnimation { duration: 120 } }

    Accessible.name: text

    contentItem: Text {
        text: control.text
        font: control.font
        color: Theme.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: height / 2
        color: "transparent"
        border.width: 2
        border.color: Qt.rgba(90 / 255, 64 / 255, 51 / 255, 1)
        FocusRing { shown: control.visualFocus; radius: height / 2 }
    }
}

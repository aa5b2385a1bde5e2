import QtQuick
import QtQuick.Controls.Basic

// The main call to action: a dovi capsule with dark bold text; large buttons
// float on a shadow. Shrinks a little while pressed.
Button {
    id: control
    property bool large: false
    property string symbol: ""

    font.pixelSize: large ? 18 : 16
    font.bold: true
    leftPadding: large ? 30 : 26
    rightPadding: leftPadding
    topPadding: large ? 16 : 13
    bottomPadding: topPadding
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(44, implicitContentHeight + topPadding + bottomPadding)
    opacity: enabled ? 1 : 0.55
    scale: down ? 0.97 : 1
    Behavior on scale { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }

    Accessible.name: text

    contentItem: Row {
        spacing: 8
        Symbol {
            visible: control.symbol !== ""
            name: control.symbol
            size: control.font.pixelSize * 0.85
            color: Theme.ground
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: control.text
            font: control.font
            color: Theme.ground
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    background: Item {
        FocusRing { shown: control.visualFocus; radius: height / 2 }
        SoftShadow {
            anchors.fill: parent
            cornerRadius: height / 2
            blur: 12
            offsetY: 8
            strength: control.large ? 0.3 : 0
        }
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: Theme.dovi
            // The thin dark rim, as a multiply of black at 18 % over dovi.
            border.width: 1
            border.color: Qt.darker(Theme.dovi, 1 / 0.82)
        }
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom; leftMargin: 10; rightMargin: 10 }
            height: 4
            radius: 2
            color: Qt.rgba(0, 0, 0, 0.18)
        }
    }
}

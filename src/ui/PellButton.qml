import QtQuick
import QtQuick.Controls.Basic

// The main call to action: a dovi capsule with dark bold text; large buttons
// float on a shadow. Shrinks a little while pressed.
Button {
    id: control
    property bool large: false
    property string symbol: ""
    // Disabled, the capsule turns to the quiet panel colour with a faint
    // label: plainly out of use, yet still readable (a fade of the whole
    // button would drop its label's contrast below 3:1).
    readonly property color labelColor: enabled ? Theme.ground : Theme.faint

    font.pixelSize: large ? 18 : 16
    font.bold: true
    leftPadding: large ? 30 : 26
    rightPadding: leftPadding
    topPadding: large ? 16 : 13
    bottomPadding: topPadding
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(44, implicitContentHeight + topPadding + bottomPadding)
    scale: down ? 0.97 : 1
    Behavior on scale { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }

    Accessible.name: text

    contentItem: Row {
        spacing: 8
        Symbol {
            visible: control.symbol !== ""
            name: control.symbol
            size: control.font.pixelSize * 0.85
            color: control.labelColor
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: control.text
            font: control.font
            color: control.labelColor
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
            color: control.enabled ? Theme.dovi : Theme.line
            // The thin dark rim, as a multiply of black at 18 % over the fill.
            border.width: 1
            border.color: Qt.darker(color, 1 / 0.82)
        }
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom; leftMargin: 10; rightMargin: 10 }
            height: 4
            radius: 2
            color: Qt.rgba(0, 0, 0, 0.18)
        }
    }
}

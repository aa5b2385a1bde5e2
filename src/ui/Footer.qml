import QtQuick
import QtQuick.Layouts

// The bar along the bottom of every screen: who made it and what powers it.
Item {
    id: footer
    implicitHeight: 48
    height: 48

    // Its own ground, so that a pebble passing behind never dims its text.
    Rectangle {
        anchors.fill: parent
        color: Theme.ground
    }
    Rectangle {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 1
        color: Theme.line
    }

    RowLayout {
        anchors { fill: parent; leftMargin: 28; rightMargin: 28 }
        Text {
            textFormat: Text.StyledText
            text: "Made by <b><font color=\"" + Theme.soft + "\">Dravel Studio</font></b>"
            font.pixelSize: 13
            color: Theme.faint
            Accessible.name: "Made by Dravel Studio"
        }
        Item { Layout.fillWidth: true }
        Row {
            spacing: 4
            Text {
                text: "Free & open source · Powered by"
                font.pixelSize: 13
                color: Theme.faint
            }
            LinkButton {
                text: "ScummVM"
                target: Theme.engineSite
                color: Qt.rgba(240 / 255, 180 / 255, 142 / 255, 1)
            }
        }
    }
}

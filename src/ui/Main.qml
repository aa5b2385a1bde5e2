import QtQuick
import QtQuick.Controls

// Placeholder until the real screens land.
ApplicationWindow {
    width: 1100
    height: 720
    visible: true
    title: "Pellamy"
    color: "#14121a"

    Label {
        anchors.centerIn: parent
        text: "Pellamy"
        color: "white"
        font.pixelSize: 32
    }
}

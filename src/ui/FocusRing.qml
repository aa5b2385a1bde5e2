import QtQuick

// Where the keyboard is: a ring in the accent colour just outside the control
// that Tab reached (not shown for mouse clicks). Put it in the control's
// background, and set `shown` from the control's `visualFocus`.
Rectangle {
    property bool shown: false
    property real gap: 3

    anchors { fill: parent; margins: -gap - border.width }
    visible: shown
    color: "transparent"
    border.width: 2
    border.color: Theme.focus
    Accessible.ignored: true
}

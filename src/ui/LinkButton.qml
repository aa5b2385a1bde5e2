import QtQuick
import QtQuick.Controls.Basic

// A link in running text: opens `target` in the desktop's browser or file
// viewer. Underlined under the pointer; reached by Tab like any button.
AbstractButton {
    id: link
    property url target
    property color color: Theme.accentText

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    font.pixelSize: 13
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.role: Accessible.Link
    Accessible.name: text
    onClicked: Qt.openUrlExternally(target)
    HoverHandler { cursorShape: Qt.PointingHandCursor }

    contentItem: Text {
        text: link.text
        font.pixelSize: link.font.pixelSize
        font.underline: link.hovered
        color: link.color
    }
    background: Item {
        FocusRing { shown: link.visualFocus; gap: 2; radius: 4 }
    }
}

import QtQuick
import QtQuick.Layouts
import Pellamy

// Text wrapped within `maximumWidth` with its lines evened out, so that no
// single word is left alone on the last line in whatever font the desktop
// uses. Its width is the balanced one; place it by its own width (centred
// text centres the block).
Text {
    property real maximumWidth
    readonly property real balancedWidth: Texts.balancedWidth(text, font, maximumWidth)
    width: balancedWidth
    Layout.preferredWidth: balancedWidth
    wrapMode: Text.WordWrap
}

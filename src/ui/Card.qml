import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// A whole clickable panel with a title over a subtitle.
Button {
    id: card
    property string subtitle

    leftPadding: 16
    rightPadding: 16
    topPadding: 14
    bottomPadding: 14
    opacity: down ? 0.75 : 1
    Layout.fillHeight: true
    Accessible.name: text
    Accessible.description: subtitle

    contentItem: ColumnLayout {
        spacing: 3
        WrappedText {
            maximumWidth: card.availableWidth
            text: card.text
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Theme.text
            wrapMode: Text.WordWrap
        }
        WrappedText {
            maximumWidth: card.availableWidth
            text: card.subtitle
            font.pixelSize: 13
            color: Theme.faint
            wrapMode: Text.WordWrap
        }
        Item { Layout.fillHeight: true } // keeps the texts at the top of a taller card
    }
    background: Rectangle {
        radius: 16
        color: card.hovered ? Qt.lighter(Theme.panel, 1.12) : Theme.panel
        FocusRing { shown: card.visualFocus; radius: 16 + gap + border.width }
    }
}

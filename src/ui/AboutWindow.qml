import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pellamy

// About Pellamy: its version and licence, what it is built on with their
// licences, and where its source is. Escape or Close ends it.
Dialog {
    id: about
    title: "About Pellamy"
    modal: true
    x: (parent.width - width) / 2
    y: (parent.height - height) / 2
    width: 600
    padding: 28
    topPadding: 24

    onOpened: closeButton.forceActiveFocus()

    background: Rectangle {
        radius: 18
        color: Theme.panel
        border.width: 1
        border.color: Theme.line
    }

    contentItem: ColumnLayout {
        spacing: 14

        RowLayout {
            spacing: 14
            Image {
                source: "qrc:/Pellamy/pellamy.svg"
                sourceSize: Qt.size(64, 64)
                Accessible.ignored: true
            }
            ColumnLayout {
                spacing: 2
                Text {
                    text: "Pellamy"
                    font.pixelSize: 34
                    font.weight: Font.ExtraBold
                    color: Theme.title
                    Accessible.role: Accessible.Heading
                }
                Text {
                    text: About.version
                    font.pixelSize: 14
                    color: Theme.muted
                }
            }
        }

        Text {
            Layout.fillWidth: true
            text: "Play The Neverhood from your own disc, with its pictures re-made in HD on your own computer."
            font.pixelSize: 15
            color: Theme.soft
            wrapMode: Text.WordWrap
        }
        Text {
            Layout.fillWidth: true
            text: About.licence
            font.pixelSize: 13
            color: Theme.muted
            wrapMode: Text.WordWrap
        }

        Text {
            Layout.topMargin: 4
            text: "Pellamy uses"
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Theme.muted
        }
        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 16
            rowSpacing: 6
            Repeater {
                model: About.parts
                delegate: ColumnLayout {
                    required property var modelData
                    required property int index
                    Layout.row: index
                    Layout.column: 0
                    Layout.fillWidth: true
                    spacing: 0
                    Text {
                        text: modelData.name
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: Theme.text
                    }
                    Text {
                        Layout.fillWidth: true
                        text: modelData.role
                        font.pixelSize: 12
                        color: Theme.faint
                        wrapMode: Text.WordWrap
                    }
                }
            }
            Repeater {
                model: About.parts
                delegate: Text {
                    required property var modelData
                    required property int index
                    Layout.row: index
                    Layout.column: 1
                    Layout.alignment: Qt.AlignTop | Qt.AlignRight
                    text: modelData.licence
                    font.pixelSize: 13
                    color: Theme.muted
                }
            }
        }

        RowLayout {
            Layout.topMargin: 4
            spacing: 6
            Text {
                text: "Source code:"
                font.pixelSize: 13
                color: Theme.muted
            }
            LinkButton {
                text: About.sourceUrl.toString()
                target: About.sourceUrl
            }
        }

        RowLayout {
            Layout.topMargin: 6
            Layout.fillWidth: true
            spacing: 8
            LinkButton {
                text: "Read me"
                target: Places.aboutPage()
            }
            Item { Layout.fillWidth: true }
            OutlineButton {
                id: closeButton
                text: "Close"
                onClicked: about.close()
            }
        }
    }
}

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Qt.labs.folderlistmodel
import Pellamy

// The open panel: choose a disc image or a folder (a copied CD, or the
// mounted CD itself). Files of any type can be chosen; a folder is chosen
// with Open while it is selected, or by opening it and pressing Open with
// nothing selected.
Dialog {
    id: panel
    signal chosen(url location)

    property url folder: Places.home()
    readonly property url selection: list.currentIndex >= 0
                                     ? files.get(list.currentIndex, "fileUrl") : panel.folder

    title: "Choose your disc or ISO"
    modal: true
    x: (parent.width - width) / 2
    y: (parent.height - height) / 2
    width: 640
    height: 470
    padding: 16
    topPadding: 12

    function browse(location) {
        panel.folder = location
    }
    function choose() {
        const location = panel.selection
        panel.close()
        panel.chosen(location)
    }
    // Every visit starts with nothing selected.
    onFolderChanged: list.currentIndex = -1
    onAboutToShow: list.currentIndex = -1
    onOpened: list.forceActiveFocus()

    background: Rectangle {
        radius: 18
        color: Theme.panel
        border.width: 1
        border.color: Theme.line
    }
    header: Text {
        text: panel.title
        leftPadding: 18
        topPadding: 16
        font.pixelSize: 17
        font.weight: Font.DemiBold
        color: Theme.title
    }

    FolderListModel {
        id: files
        folder: panel.folder
        showDirsFirst: true
        showHidden: false
        showDotAndDotDot: false
        sortCaseSensitive: false
    }

    component PanelButton: Button {
        id: button
        font.pixelSize: 13
        contentItem: Text {
            text: button.text
            font: button.font
            color: button.enabled ? Theme.text : Theme.faint
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 8
            color: button.down ? Theme.ground : button.highlighted ? Theme.dovi : Theme.line
        }
    }

    contentItem: RowLayout {
        spacing: 12

        // Places: home, mounted discs and drives, the whole computer.
        ListView {
            Layout.preferredWidth: 140
            Layout.fillHeight: true
            model: Places.list()
            spacing: 2
            clip: true
            delegate: ItemDelegate {
                width: ListView.view.width
                text: modelData.name
                font.pixelSize: 13
                contentItem: Text {
                    text: modelData.name
                    font.pixelSize: 13
                    color: panel.folder.toString() === modelData.url.toString() ? Theme.accentText : Theme.text
                    elide: Text.ElideRight
                }
                background: Rectangle { radius: 6; color: parent.hovered ? Theme.line : "transparent" }
                onClicked: panel.browse(modelData.url)
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                PanelButton {
                    text: "Up"
                    onClicked: panel.browse(Places.parentOf(panel.folder))
                }
                Text {
                    Layout.fillWidth: true
                    text: decodeURIComponent(panel.folder.toString().replace(/^file:\/\//, ""))
                    font.pixelSize: 13
                    color: Theme.muted
                    elide: Text.ElideLeft
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                radius: 10
                color: Theme.ground

                ListView {
                    id: list
                    anchors { fill: parent; margins: 4 }
                    clip: true
                    model: files
                    currentIndex: -1
                    keyNavigationEnabled: true
                    ScrollBar.vertical: ScrollBar {}
                    Keys.onReturnPressed: panel.choose()
                    Keys.onEnterPressed: panel.choose()
                    delegate: ItemDelegate {
                        id: entry
                        required property int index
                        required property string fileName
                        required property url fileUrl
                        required property bool fileIsDir
                        width: ListView.view.width
                        height: 30
                        highlighted: ListView.isCurrentItem
                        contentItem: Text {
                            text: (entry.fileIsDir ? "▸  " : "    ") + entry.fileName
                            font.pixelSize: 13
                            color: entry.highlighted ? Theme.ground : Theme.text
                            elide: Text.ElideMiddle
                            verticalAlignment: Text.AlignVCenter
                        }
                        background: Rectangle { radius: 6; color: entry.highlighted ? Theme.dovi : "transparent" }
                        onClicked: list.currentIndex = index
                        onDoubleClicked: {
                            if (entry.fileIsDir)
                                panel.browse(entry.fileUrl)
                            else
                                panel.choose()
                        }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Text {
                    Layout.fillWidth: true
                    text: list.currentIndex >= 0 ? "" : "Nothing selected: Open takes this folder."
                    font.pixelSize: 12
                    color: Theme.faint
                    elide: Text.ElideRight
                }
                PanelButton {
                    text: "Cancel"
                    onClicked: panel.close()
                }
                PanelButton {
                    text: "Open"
                    highlighted: true
                    onClicked: panel.choose()
                }
            }
        }
    }
}

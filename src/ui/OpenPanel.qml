import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import Qt.labs.folderlistmodel
import Pellamy

// The open panel: choose a disc image or a folder (a copied CD, or the
// mounted CD itself). The mounted discs are listed on the left; the desktop's
// own choosers (through the desktop portal where there is one) are a button
// away. Everything works from the keyboard: Return opens a folder or takes a
// file, Backspace goes up, Ctrl+L goes to the path field, where a path can be
// typed or pasted. A folder is chosen with Open while it is selected, or by
// opening it and pressing Open with nothing selected.
Dialog {
    id: panel
    signal chosen(url location)

    property url folder: Places.home()
    readonly property url selection: list.currentIndex >= 0
                                     ? files.get(list.currentIndex, "fileUrl") : panel.folder
    property bool typedPathMissing: false

    title: "Choose your disc or ISO"
    modal: true
    x: (parent.width - width) / 2
    y: (parent.height - height) / 2
    width: 680
    height: 500
    padding: 16
    topPadding: 12

    function browse(location) {
        panel.folder = location
    }
    function choose() {
        take(panel.selection)
    }
    function take(location) {
        panel.close()
        panel.chosen(location)
    }
    // Return on an entry: into a folder, or take a file.
    function openCurrent() {
        if (list.currentIndex < 0) {
            panel.choose()
        } else if (files.get(list.currentIndex, "fileIsDir")) {
            panel.browse(files.get(list.currentIndex, "fileUrl"))
            list.forceActiveFocus()
        } else {
            panel.choose()
        }
    }
    // A typed or pasted path: a folder is shown, a file is taken.
    function go(text) {
        const place = Places.typedLocation(text, panel.folder)
        panel.typedPathMissing = !place.exists
        if (!place.exists)
            return
        if (place.isFolder) {
            panel.browse(place.url)
            list.forceActiveFocus()
        } else {
            panel.take(place.url)
        }
    }
    function up() {
        panel.browse(Places.parentOf(panel.folder))
    }

    // Every visit starts with nothing selected.
    onFolderChanged: {
        list.currentIndex = -1
        panel.typedPathMissing = false
        pathField.text = Places.pathOf(panel.folder)
    }
    onAboutToShow: {
        list.currentIndex = -1
        panel.typedPathMissing = false
        pathField.text = Places.pathOf(panel.folder)
    }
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

    Shortcut {
        sequence: "Ctrl+L"
        enabled: panel.opened
        onActivated: {
            pathField.forceActiveFocus()
            pathField.selectAll()
        }
    }

    FolderListModel {
        id: files
        folder: panel.folder
        showDirsFirst: true
        showHidden: false
        showDotAndDotDot: false
        sortCaseSensitive: false
    }

    // The desktop's own choosers: one for a disc image, one for a folder.
    FileDialog {
        id: imageChooser
        title: panel.title
        currentFolder: panel.folder
        nameFilters: ["Disc images (*.iso *.ISO *.img *.IMG *.bin *.BIN *.mdf *.nrg)", "All files (*)"]
        onAccepted: panel.take(selectedFile)
    }
    FolderDialog {
        id: folderChooser
        title: panel.title
        currentFolder: panel.folder
        onAccepted: panel.take(selectedFolder)
    }

    component PanelButton: Button {
        id: button
        font.pixelSize: 13
        contentItem: Text {
            text: button.text
            font: button.font
            color: button.highlighted ? Theme.ground : button.enabled ? Theme.text : Theme.faint
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 8
            color: button.down ? Theme.ground : button.highlighted ? Theme.dovi : Theme.line
            FocusRing { shown: button.visualFocus; gap: 2; radius: 8 + gap + border.width }
        }
    }

    contentItem: ColumnLayout {
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            PanelButton {
                text: "Up"
                Accessible.description: "The folder above (Backspace)"
                onClicked: panel.up()
            }
            TextField {
                id: pathField
                Layout.fillWidth: true
                font.pixelSize: 13
                color: Theme.text
                selectionColor: Theme.dovi
                selectedTextColor: Theme.ground
                placeholderText: "Type or paste a path"
                placeholderTextColor: Theme.faint
                Accessible.name: "Path"
                onAccepted: panel.go(text)
                Keys.onEscapePressed: event => {
                    // First Escape undoes the typing, the next one closes.
                    const shown = Places.pathOf(panel.folder)
                    if (text !== shown) {
                        text = shown
                        list.forceActiveFocus()
                    } else {
                        event.accepted = false
                    }
                }
                background: Rectangle {
                    radius: 8
                    color: Theme.ground
                    border.width: pathField.activeFocus ? 2 : 1
                    border.color: pathField.activeFocus ? Theme.focus : Theme.line
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 12

            // Places: home, mounted discs and drives, the whole computer.
            ListView {
                id: places
                Layout.preferredWidth: 150
                Layout.fillHeight: true
                model: Places.list()
                spacing: 2
                clip: true
                activeFocusOnTab: true
                keyNavigationEnabled: true
                Accessible.role: Accessible.List
                Accessible.name: "Places"
                Keys.onReturnPressed: panel.browse(model[currentIndex].url)
                Keys.onEnterPressed: panel.browse(model[currentIndex].url)
                Keys.onSpacePressed: panel.browse(model[currentIndex].url)
                delegate: ItemDelegate {
                    id: place
                    required property var modelData
                    required property int index
                    width: ListView.view.width
                    text: modelData.name
                    font.pixelSize: 13
                    focusPolicy: Qt.NoFocus
                    contentItem: Text {
                        text: place.modelData.name
                        font.pixelSize: 13
                        color: panel.folder.toString() === place.modelData.url.toString() ? Theme.accentText : Theme.text
                        elide: Text.ElideRight
                    }
                    background: Rectangle {
                        radius: 6
                        color: place.hovered ? Theme.line : "transparent"
                        FocusRing {
                            shown: places.activeFocus && place.ListView.isCurrentItem
                            gap: -2
                            radius: 6
                        }
                    }
                    onClicked: {
                        places.currentIndex = index
                        panel.browse(modelData.url)
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                radius: 10
                color: Theme.ground
                border.width: list.activeFocus ? 2 : 0
                border.color: Theme.focus

                ListView {
                    id: list
                    anchors { fill: parent; margins: 4 }
                    clip: true
                    model: files
                    currentIndex: -1
                    activeFocusOnTab: true
                    keyNavigationEnabled: true
                    Accessible.role: Accessible.List
                    Accessible.name: "Files and folders"
                    ScrollBar.vertical: ScrollBar {}
                    Keys.onReturnPressed: panel.openCurrent()
                    Keys.onEnterPressed: panel.openCurrent()
                    Keys.onPressed: event => {
                        const up = event.key === Qt.Key_Backspace
                                   || (event.key === Qt.Key_Up && (event.modifiers & Qt.AltModifier))
                        if (up) {
                            panel.up()
                            event.accepted = true
                        } else if (event.key === Qt.Key_Down && list.currentIndex < 0 && list.count > 0) {
                            list.currentIndex = 0 // the first step into the list
                            event.accepted = true
                        }
                    }
                    delegate: ItemDelegate {
                        id: entry
                        required property int index
                        required property string fileName
                        required property url fileUrl
                        required property bool fileIsDir
                        width: ListView.view.width
                        height: 30
                        focusPolicy: Qt.NoFocus
                        highlighted: ListView.isCurrentItem
                        Accessible.name: fileName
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
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            PanelButton {
                text: "Disc image…"
                Accessible.description: "Choose a disc image with the desktop's file chooser"
                onClicked: imageChooser.open()
            }
            PanelButton {
                text: "Folder…"
                Accessible.description: "Choose a folder with the desktop's folder chooser"
                onClicked: folderChooser.open()
            }
            Text {
                Layout.fillWidth: true
                text: Texts.openPanelHint(list.currentIndex >= 0, panel.typedPathMissing)
                font.pixelSize: 12
                color: panel.typedPathMissing ? Theme.errorText : Theme.faint
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignRight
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

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pellamy

// The one window: fixed size, always dark, with the File menu's one command.
ApplicationWindow {
    id: window
    required property QtObject model

    title: "Pellamy"
    visible: true
    color: Theme.ground
    width: 1100
    height: 720 + menuBar.height
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    palette.window: Theme.ground
    palette.windowText: Theme.text
    palette.base: Theme.panel
    palette.text: Theme.text
    palette.button: Theme.panel
    palette.buttonText: Theme.text
    palette.highlight: Theme.dovi
    palette.highlightedText: Theme.ground
    palette.toolTipBase: Theme.panel
    palette.toolTipText: Theme.text

    // F10 opens the first menu, as on every desktop; Alt+F by its mnemonic.
    Shortcut {
        sequence: "F10"
        onActivated: fileMenuItem.triggered()
    }

    menuBar: MenuBar {
        id: menuBar
        background: Rectangle { color: Theme.ground }
        delegate: MenuBarItem {
            id: menuItem
            contentItem: Text {
                text: Texts.withoutMnemonic(menuItem.text)
                font.pixelSize: 13
                color: Theme.text
                verticalAlignment: Text.AlignVCenter
            }
            // Lit while its menu is open or under the pointer; not left lit
            // after Escape closed the menu.
            background: Rectangle {
                color: menuItem.highlighted && (menuItem.menu.visible || menuItem.hovered) ? Theme.panel : "transparent"
            }
        }
        Menu {
            id: fileMenu
            title: qsTr("&File")
            background: Rectangle {
                implicitWidth: 240
                radius: 8
                color: Theme.panel
                border.width: 1
                border.color: Theme.line
            }
            delegate: MenuItem {
                id: command
                contentItem: RowLayout {
                    Text {
                        Layout.fillWidth: true
                        text: command.text
                        font.pixelSize: 13
                        color: command.highlighted ? Theme.ground : Theme.text
                    }
                    Text {
                        text: command.action ? Texts.keys(command.action.shortcut) : ""
                        font.pixelSize: 12
                        color: command.highlighted ? Theme.ground : Theme.faint
                    }
                }
                background: Rectangle {
                    radius: 6
                    color: command.highlighted ? Theme.dovi : "transparent"
                }
            }
            Action {
                text: "Open Disc or ISO…"
                shortcut: StandardKey.Open
                onTriggered: window.model.chooseDisc()
            }
            MenuSeparator {
                contentItem: Rectangle { implicitHeight: 1; color: Theme.line }
            }
            Action {
                text: qsTr("Quit")
                shortcut: StandardKey.Quit
                onTriggered: Qt.quit()
            }
        }
    }

    readonly property Item fileMenuItem: menuBar.itemAt(0)

    RootView {
        anchors.fill: parent
        model: window.model
    }

    // The model asks for the open panel; the chosen item goes back to it.
    OpenPanel {
        id: openPanel
        onChosen: location => window.model.open(location, false)
    }
    Connections {
        target: window.model
        ignoreUnknownSignals: true
        function onDiscChoiceRequested() { openPanel.open() }
    }
}

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pellamy

// The one window: fixed size, always dark, with the File menu's one command.
// On a screen whose free area (without panels and docks) is smaller than
// the design, everything is drawn smaller so that the whole window fits.
ApplicationWindow {
    id: window
    required property QtObject model
    // The share of the design size the content is drawn at; the room a
    // window manager's frame takes is left free.
    property real fit: {
        const free = Qt.size(Screen.desktopAvailableWidth - 16, Screen.desktopAvailableHeight - 48 - menuBar.height)
        if (free.width <= 0 || free.height <= 0)
            return 1
        return Math.min(1, free.width / content.width, free.height / content.height)
    }

    title: "Pellamy"
    visible: true
    color: Theme.ground
    width: Math.round(content.width * fit)
    height: Math.round(content.height * fit) + menuBar.height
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
        id: content
        width: 1100
        height: 720
        scale: window.fit
        transformOrigin: Item.TopLeft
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

import QtQuick
import Pellamy
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The main screen once a game is installed: play, the HD work, and settings.
Item {
    id: view
    required property QtObject model
    readonly property bool hasDisc: model.disc !== undefined && model.disc !== null
    // HD work on this disc is under way (or waiting to start).
    readonly property bool working: model.isEnhancing || model.isEnhancingSprites || model.isEnhancingVideos
                                    || model.spritesWaiting
    readonly property int hdImageCount: model.hdImageCount
    readonly property int hdVideoCount: model.hdVideoCount

    // Return presses Play wherever the focus is.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: view.visible && playButton.enabled
        onActivated: playButton.clicked()
    }

    Item {
        id: area
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: footer.top
                  leftMargin: 56; rightMargin: 56; topMargin: 24; bottomMargin: 36 }
    }

    RowLayout {
        anchors { left: area.left; right: area.right; verticalCenter: area.verticalCenter }
        spacing: 24

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 14

            Item {
                id: hero
                Layout.fillWidth: true
                Layout.preferredHeight: 360

                SoftShadow { anchors.fill: parent; cornerRadius: 28; blur: 18; strength: 0.35 }
                Rectangle {
                    anchors.fill: parent
                    radius: 28
                    color: Theme.line
                    Accessible.ignored: true
                }
                // Pebbles cut to the hero's rounded corners.
                component HeroPebble: PellBlob {
                    property real cx
                    property real cy
                    x: cx - width / 2
                    y: cy - height / 2
                    clipRect: Qt.rect(-x, -y, hero.width, hero.height)
                    clipRadius: 28
                }
                HeroPebble { color: Theme.olive; width: 380; height: 240; cx: 150; cy: 380 }
                HeroPebble { color: Theme.earth; width: 440; height: 260; cx: 520; cy: 400 }
                HeroPebble { color: Theme.mustard; width: 110; height: 100; cx: 330; cy: 250 }

                Column {
                    x: 36; y: 32
                    // Clear of the Play button; a wide system font shrinks
                    // the title rather than running under the button.
                    width: playButton.x - x - 16
                    spacing: 6
                    Text {
                        text: Texts.heroBadge(view.model.hdEnabled, view.hdImageCount)
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        font.letterSpacing: 2.6
                        color: Qt.rgba(240 / 255, 199 / 255, 168 / 255, 1)
                    }
                    Text {
                        width: parent.width
                        text: "The Neverhood"
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 36
                        font.pixelSize: 54
                        font.weight: Font.ExtraBold
                        color: Qt.rgba(251 / 255, 239 / 255, 226 / 255, 1)
                        Accessible.role: Accessible.Heading
                    }
                }

                PellButton {
                    id: playButton
                    anchors { top: parent.top; right: parent.right; topMargin: 32; rightMargin: 32 }
                    large: true
                    symbol: "play.fill"
                    text: Texts.playButton(view.model.isPlaying)
                    enabled: !view.model.isPlaying
                    onClicked: view.model.play()
                }
            }

            Text {
                text: "More"
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Theme.muted
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                Card {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: Texts.backgroundCardTitle(view.model.isEnhancing, view.model.done, view.model.total,
                                                    view.hdImageCount)
                    subtitle: Texts.backgroundCardSubtitle(view.model.isEnhancing, view.model.done,
                                                           view.model.total, view.hdImageCount)
                    onClicked: {
                        if (view.model.isEnhancing)
                            view.model.screen = RootView.Screen.Enhancing
                        else if (view.hdImageCount > 0)
                            redoQuestion.open() // hours of finished work
                        else
                            view.model.startEnhance(true, false)
                    }
                }
                Card {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: "Saved games"
                    subtitle: "Load from the game's menu"
                    onClicked: Qt.openUrlExternally(Texts.folderUrl(view.model.supportDir, "saves"))
                }
                Card {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: "About Pellamy"
                    subtitle: "Free tribute · open source"
                    onClicked: aboutWindow.open()
                }
            }
        }

        ColumnLayout {
            Layout.preferredWidth: 300
            Layout.maximumWidth: 300
            Layout.alignment: Qt.AlignTop
            spacing: 8

            Text {
                text: "Picture"
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Theme.muted
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: switches.implicitHeight
                radius: 18
                color: Theme.panel

                ColumnLayout {
                    id: switches
                    anchors { left: parent.left; right: parent.right }
                    spacing: 0

                    component Divider: Rectangle { Layout.fillWidth: true; height: 1; color: Theme.ground }

                    SettingsRow {
                        title: "HD backgrounds"
                        subtitle: Texts.hdBackgroundsSubtitle(view.hdImageCount)
                        checked: view.model.hdEnabled
                        onToggled: on => view.model.hdEnabled = on
                    }
                    Divider {}
                    SettingsRow {
                        title: "Smooth picture"
                        checked: view.model.smoothPicture
                        onToggled: on => view.model.smoothPicture = on
                    }
                    Divider {}
                    SettingsRow {
                        title: "HD videos"
                        subtitle: Texts.videoSubtitle(view.model.isEnhancingVideos, view.model.videoDone,
                                                      view.model.videoTotal, view.model.videoSecondsLeft,
                                                      view.model.hdVideos, view.model.videoComplete,
                                                      view.hdVideoCount)
                        checked: view.model.hdVideos
                        onToggled: on => view.model.hdVideos = on
                    }
                    Divider {}
                    SettingsRow {
                        title: "HD characters"
                        subtitle: Texts.spriteSubtitle(view.model.isEnhancingSprites, view.model.spriteStage,
                                                       view.model.spriteDone, view.model.spriteTotal,
                                                       view.model.hdSprites, view.model.spritesReady,
                                                       view.model.spriteGroupsToCome)
                        checked: view.model.hdSprites
                        onToggled: on => view.model.hdSprites = on
                    }
                    Divider {}
                    SettingsRow {
                        title: "Full screen"
                        checked: view.model.fullScreen
                        onToggled: on => view.model.fullScreen = on
                    }
                    Divider { visible: device.visible }
                    DeviceRow {
                        id: device
                        visible: choices.length > 0
                        choices: view.model.gpuChoices ?? []
                        current: view.model.gpuChoice ?? 0
                        onChosen: index => view.model.gpuChoice = index
                    }
                }
            }

            Text {
                Layout.topMargin: 8
                text: "Disc"
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Theme.muted
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: discRow.implicitHeight + 12
                radius: 18
                color: Theme.panel

                RowLayout {
                    id: discRow
                    anchors { fill: parent; leftMargin: 18; rightMargin: 10; topMargin: 6; bottomMargin: 6 }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            Layout.fillWidth: true
                            text: Texts.discName(view.hasDisc, view.model.discName, view.hasDisc ? view.model.disc.source : "")
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            color: Theme.text
                            elide: Text.ElideMiddle
                        }
                        Text {
                            text: "The Neverhood · Windows"
                            font.pixelSize: 12
                            color: Theme.faint
                        }
                    }
                    PlainTextButton {
                        text: "Change"
                        color: Theme.accentText
                        onClicked: {
                            if (view.working)
                                changeQuestion.open()
                            else
                                view.model.forgetDisc()
                        }
                    }
                }
            }

            Text {
                Layout.fillWidth: true
                visible: text !== ""
                text: view.model.errorMessage ?? ""
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: Theme.errorText
                wrapMode: Text.WordWrap
            }
        }
    }

    AboutWindow {
        id: aboutWindow
    }
    ConfirmDialog {
        id: redoQuestion
        texts: Texts.redoConfirmation(view.hdImageCount)
        onConfirmed: view.model.startEnhance(true, true)
    }
    ConfirmDialog {
        id: changeQuestion
        texts: Texts.changeConfirmation(view.model.isEnhancing, view.model.isEnhancingSprites,
                                        view.model.isEnhancingVideos)
        onConfirmed: view.model.forgetDisc()
    }

    Footer {
        id: footer
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
    }
}

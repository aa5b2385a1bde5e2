import QtQuick
import Pellamy
import QtQuick.Controls.Basic
import QtQuick.Layouts

// Shown while the backgrounds are re-made right after an import: progress,
// time left, and two ways out (play now, or leave it for later).
Item {
    id: view
    required property QtObject model
    readonly property real fraction: Texts.progressFraction(model.done, model.total)

    Item {
        id: area
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: footer.top
                  leftMargin: 64; rightMargin: 64; topMargin: 36 }
    }

    RowLayout {
        anchors { left: area.left; right: area.right; verticalCenter: area.verticalCenter }
        spacing: 24

        Column {
            id: column
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 14

            Row {
                spacing: 6
                Symbol { name: "checkmark"; size: 14; color: Theme.ok; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    text: "Your disc was recognized — The Neverhood"
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: Theme.ok
                }
            }
            Text {
                width: column.width
                text: "Re-sculpting the world in HD"
                font.pixelSize: 56
                font.weight: Font.Bold
                lineHeight: 0.95
                color: Theme.title
                wrapMode: Text.WordWrap
                Accessible.role: Accessible.Heading
            }
            WrappedText {
                maximumWidth: Math.min(440, column.width)
                text: "Pellamy is upscaling every background from your disc, right here on your computer. It only happens once — and you can start playing now: each scene turns HD as soon as it’s ready."
                font.pixelSize: 18
                color: Theme.muted
                wrapMode: Text.WordWrap
            }

            Column {
                width: column.width
                topPadding: 6
                spacing: 8
                Item {
                    width: parent.width
                    height: Math.max(counter.implicitHeight, timeLeft.implicitHeight)
                    Text {
                        id: counter
                        anchors { left: parent.left; right: timeLeft.left; rightMargin: 12 }
                        text: Texts.backgroundCounter(view.model.done, view.model.total, view.model.stage)
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: Theme.soft
                        elide: Text.ElideRight
                    }
                    Text {
                        id: timeLeft
                        anchors.right: parent.right
                        text: Texts.timeLeft(view.model.secondsLeft)
                        font.pixelSize: 15
                        color: Theme.faint
                    }
                }
                PellProgressBar {
                    width: parent.width
                    fraction: view.fraction
                }
                Text {
                    visible: text !== ""
                    text: view.model.gpuInUse ?? ""
                    font.pixelSize: 13
                    color: Theme.faint
                }
            }

            Row {
                topPadding: 10
                spacing: 12
                OutlineButton {
                    id: playNow
                    text: "Play now"
                    // Below the button: above it, it would hide the progress.
                    ToolTip {
                        parent: playNow
                        visible: playNow.hovered
                        delay: 600
                        y: playNow.height + 8
                        text: "Scenes switch to HD as soon as they’re ready"
                    }
                    onClicked: {
                        view.model.screen = RootView.Screen.Ready
                        view.model.play()
                    }
                }
                PlainTextButton {
                    text: "Skip HD for now"
                    color: Theme.muted
                    onClicked: view.model.skipEnhance()
                }
            }

            Row {
                spacing: 6
                Symbol { name: "lock"; size: 13; color: Theme.faint; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    text: "Everything stays on this computer. Nothing is uploaded."
                    font.pixelSize: 13
                    color: Theme.faint
                }
            }

            // What went wrong with the work this screen shows.
            Text {
                width: column.width
                visible: text !== ""
                text: view.model.errorMessage ?? ""
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: Theme.errorText
                wrapMode: Text.WordWrap
            }
        }

        BirthdayScene {
            Layout.preferredWidth: 420
            Layout.preferredHeight: 340
            Layout.alignment: Qt.AlignVCenter
            clock.running: view.visible
        }
    }

    Footer {
        id: footer
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
    }
}

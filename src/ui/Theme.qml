pragma Singleton
import QtQuick

// The one warm, dark, earth-toned palette of the application.
QtObject {
    readonly property color ground: Qt.rgba(36 / 255, 24 / 255, 18 / 255, 1)
    readonly property color panel: Qt.rgba(51 / 255, 35 / 255, 27 / 255, 1)
    readonly property color line: Qt.rgba(58 / 255, 41 / 255, 32 / 255, 1)
    readonly property color dashed: Qt.rgba(156 / 255, 106 / 255, 78 / 255, 1)
    readonly property color title: Qt.rgba(247 / 255, 233 / 255, 215 / 255, 1)
    readonly property color text: Qt.rgba(243 / 255, 230 / 255, 214 / 255, 1)
    readonly property color soft: Qt.rgba(232 / 255, 211 / 255, 191 / 255, 1)
    readonly property color muted: Qt.rgba(205 / 255, 184 / 255, 163 / 255, 1)
    readonly property color faint: Qt.rgba(168 / 255, 145 / 255, 126 / 255, 1)
    readonly property color accentText: Qt.rgba(232 / 255, 165 / 255, 126 / 255, 1)
    readonly property color ok: Qt.rgba(159 / 255, 194 / 255, 122 / 255, 1)
    readonly property color dovi: Qt.rgba(200 / 255, 100 / 255, 59 / 255, 1)
    readonly property color olive: Qt.rgba(124 / 255, 143 / 255, 90 / 255, 1)
    readonly property color mustard: Qt.rgba(217 / 255, 164 / 255, 65 / 255, 1)
    readonly property color earth: Qt.rgba(156 / 255, 106 / 255, 78 / 255, 1)

    // A few colours that belong to one place only but are shared by two screens.
    readonly property color errorText: Qt.rgba(240 / 255, 160 / 255, 138 / 255, 1)
    // The keyboard focus ring, bright enough to stand out on every surface.
    readonly property color focus: accentText
    readonly property color cream: Qt.rgba(247 / 255, 233 / 255, 215 / 255, 1)

    readonly property string engineSite: "https://www.scummvm.org/"
}

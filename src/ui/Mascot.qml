import QtQuick
import QtQuick.Shapes

// A little round dovi creature that faces right, towards the cake. Three
// poses: resting (a smile), inhaling (puffed up, leaning back, eyes shut) and
// blowing (leaning in, cheeks full, lips pursed).
Item {
    id: mascot
    property bool inhale: false
    property bool blow: false

    width: 150
    height: 180
    Accessible.ignored: true

    // Feet stay on the ground whatever the pose.
    Rectangle { x: 34; y: 158; width: 40; height: 18; radius: 9; color: Theme.earth }
    Rectangle { x: 80; y: 158; width: 40; height: 18; radius: 9; color: Theme.earth }

    Item {
        id: body
        anchors.fill: parent
        transformOrigin: Item.Bottom
        rotation: mascot.blow ? 7 : mascot.inhale ? -5 : 0
        transform: Scale {
            origin.x: 75; origin.y: 170
            xScale: mascot.inhale ? 1.06 : 1
            yScale: mascot.inhale ? 1.08 : mascot.blow ? 0.96 : 1
        }

        // Back arm, behind the body.
        Rectangle { x: 10; y: 92; width: 16; height: 42; radius: 8; color: Qt.darker(Theme.dovi, 1.25); rotation: 25 }

        PellBlob { x: 14; y: 24; width: 122; height: 142; color: Theme.dovi }
        // Belly.
        Rectangle { x: 46; y: 92; width: 64; height: 62; radius: 32; color: Qt.rgba(240 / 255, 199 / 255, 168 / 255, 0.55) }
        // A leaf of a tuft on top.
        PellBlob { x: 58; y: 10; width: 34; height: 22; color: Theme.olive; rotation: -24 }

        // Eyes: open and looking at the candles, shut while breathing in,
        // squeezed while blowing.
        Repeater {
            model: [82, 110]
            Item {
                x: modelData - 9; y: 58
                width: 18; height: 22
                Rectangle {
                    visible: !mascot.inhale && !mascot.blow
                    anchors.fill: parent
                    radius: 9
                    color: Theme.cream
                    Rectangle { x: 8; y: 7; width: 9; height: 11; radius: 4.5; color: Theme.ground }
                }
                Rectangle {
                    visible: mascot.inhale || mascot.blow
                    y: mascot.blow ? 8 : 12
                    width: 18; height: 4; radius: 2
                    color: Theme.ground
                    rotation: mascot.blow ? (index === 0 ? 12 : -12) : 0
                }
            }
        }

        // Cheek: a warm spot, round and full while blowing.
        Rectangle {
            width: mascot.blow ? 26 : 18; height: width; radius: width / 2
            x: 124 - width / 2; y: 104 - width / 2
            color: Qt.rgba(217 / 255, 164 / 255, 65 / 255, mascot.blow ? 0.75 : 0.5)
        }

        // Mouth: a smile at rest, a small open "o" while breathing in, pursed
        // lips at the right edge while blowing.
        Shape {
            visible: !mascot.inhale && !mascot.blow
            ShapePath {
                strokeColor: Theme.ground; strokeWidth: 3; fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                startX: 90; startY: 92
                PathQuad { x: 108; y: 92; controlX: 99; controlY: 101 }
            }
        }
        Rectangle {
            visible: mascot.inhale
            x: 94; y: 90; width: 12; height: 14; radius: 6
            color: Theme.ground
        }
        Rectangle {
            visible: mascot.blow
            x: 126; y: 88; width: 12; height: 10; radius: 5
            color: Theme.ground
            border.width: 2
            border.color: Qt.darker(Theme.dovi, 1.4)
        }

        // Front arm.
        Rectangle {
            x: 118; y: 100; width: 16; height: 40; radius: 8
            color: Qt.lighter(Theme.dovi, 1.08)
            transformOrigin: Item.Top
            rotation: mascot.blow ? -35 : mascot.inhale ? -10 : -20
        }
    }
}

import QtQuick
import QtQuick.Shapes

// The few small pictograms the screens use, drawn as shapes so that they
// scale with the text beside them: "opticaldisc", "checkmark", "lock",
// "play.fill". Decoration only: the text next to it says what it means.
Item {
    id: symbol
    property string name
    property color color: "white"
    property real size: 16
    property real lineWidth: Math.max(1.5, size / 11)

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Shape {
        anchors.fill: parent
        visible: symbol.name === "opticaldisc"
        ShapePath {
            strokeColor: symbol.color; strokeWidth: symbol.lineWidth; fillColor: "transparent"
            PathAngleArc { centerX: symbol.size / 2; centerY: symbol.size / 2
                radiusX: symbol.size / 2 - symbol.lineWidth; radiusY: radiusX; startAngle: 0; sweepAngle: 360 }
        }
        ShapePath {
            strokeColor: symbol.color; strokeWidth: symbol.lineWidth; fillColor: "transparent"
            PathAngleArc { centerX: symbol.size / 2; centerY: symbol.size / 2
                radiusX: symbol.size * 0.12; radiusY: radiusX; startAngle: 0; sweepAngle: 360 }
        }
        ShapePath {
            strokeColor: symbol.color; strokeWidth: symbol.lineWidth * 0.8; fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc { centerX: symbol.size / 2; centerY: symbol.size / 2
                radiusX: symbol.size * 0.3; radiusY: radiusX; startAngle: 200; sweepAngle: 60 }
        }
    }

    Shape {
        anchors.fill: parent
        visible: symbol.name === "checkmark"
        ShapePath {
            strokeColor: symbol.color; strokeWidth: symbol.lineWidth * 1.3; fillColor: "transparent"
            capStyle: ShapePath.RoundCap; joinStyle: ShapePath.RoundJoin
            startX: symbol.size * 0.12; startY: symbol.size * 0.55
            PathLine { x: symbol.size * 0.4; y: symbol.size * 0.82 }
            PathLine { x: symbol.size * 0.9; y: symbol.size * 0.2 }
        }
    }

    Item {
        anchors.fill: parent
        visible: symbol.name === "lock"
        Shape {
            anchors.fill: parent
            ShapePath {
                strokeColor: symbol.color; strokeWidth: symbol.lineWidth; fillColor: "transparent"
                startX: symbol.size * 0.3; startY: symbol.size * 0.5
                PathLine { x: symbol.size * 0.3; y: symbol.size * 0.32 }
                PathArc { x: symbol.size * 0.7; y: symbol.size * 0.32; radiusX: symbol.size * 0.2; radiusY: radiusX }
                PathLine { x: symbol.size * 0.7; y: symbol.size * 0.5 }
            }
        }
        Rectangle {
            x: symbol.size * 0.16; y: symbol.size * 0.46
            width: symbol.size * 0.68; height: symbol.size * 0.5
            radius: symbol.size * 0.1
            color: symbol.color
        }
    }

    Shape {
        id: play
        anchors.fill: parent
        visible: symbol.name === "play.fill"
        // One closed outline, filled, then stroked with round joins for soft
        // corners (filled on its own: a shared fill and stroke came out as an
        // outline only under OpenGL).
        readonly property string triangle: "M %1 %2 L %3 %4 L %1 %5 Z"
            .arg(symbol.size * 0.22).arg(symbol.size * 0.1).arg(symbol.size * 0.9)
            .arg(symbol.size * 0.5).arg(symbol.size * 0.9)
        ShapePath {
            strokeWidth: -1
            fillColor: symbol.color
            PathSvg { path: play.triangle }
        }
        ShapePath {
            strokeColor: symbol.color; strokeWidth: symbol.lineWidth; fillColor: "transparent"
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: play.triangle }
        }
    }
}

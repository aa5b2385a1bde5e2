import QtQuick

// A soft shadow behind a rounded shape, made of a few widening, faint copies of
// it. Fill the shape's area with it and put it below the shape.
Item {
    id: shadow
    property real cornerRadius: 0
    property real blur: 12         // how far the shadow spreads
    property real strength: 0.35   // opacity where all layers overlap
    property real offsetY: 0
    readonly property int layers: 6

    Accessible.ignored: true

    Repeater {
        model: shadow.strength > 0 ? shadow.layers : 0
        Rectangle {
            readonly property real grow: shadow.blur * (index + 1) / shadow.layers
            x: -grow
            y: -grow + shadow.offsetY
            width: shadow.width + 2 * grow
            height: shadow.height + 2 * grow
            radius: shadow.cornerRadius + grow
            color: "black"
            opacity: shadow.strength / shadow.layers
        }
    }
}

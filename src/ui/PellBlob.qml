import QtQuick
import Pellamy

// A soft pebble: an ellipse with a highlight towards its upper left and a
// shade towards its lower right, turned with the item. Pure decoration.
Item {
    id: blob
    property color color: Theme.dovi
    Accessible.ignored: true

    BlobPicture {
        // Room for the pebble at any angle. The item's own turn is undone
        // here and painted instead.
        readonly property real side: Math.ceil(Math.hypot(blob.width, blob.height))
        width: side
        height: side
        x: (blob.width - side) / 2
        y: (blob.height - side) / 2
        rotation: -blob.rotation
        angle: blob.rotation
        blobWidth: blob.width
        blobHeight: blob.height
        color: blob.color
    }
}

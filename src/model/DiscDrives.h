#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The machine's CD and DVD drives, and what is in them. A disc that the
// desktop has not mounted (or that the player does not want to look for) is
// read straight from the drive's block device, which a member of the
// "cdrom" group may read without root.
namespace pellamy::DiscDrives {

// The optical drives that this user may read, as device paths ("/dev/sr0").
QStringList readable();

// Whether a disc with data tracks is in `device`, asked without reading the
// disc (an audio CD is not looked into: reading it would only bring read
// errors). A path that is no drive (an image file, a loop device standing
// in for a drive) counts as holding a disc when it holds any bytes.
bool hasDisc(const QString &device);

// Whether the disc (or image) at `device` holds the game: its file system
// has both archives at its root or in a first-level folder named "data", as
// GameDisc recognises a folder. Only the directory is read; nothing is
// unpacked. Any read failure counts as no.
bool holdsTheGame(const QString &device);

// The volume label of the ISO 9660 file system at `device` ("NEVERHOOD"),
// trimmed; nothing when there is none or it cannot be read.
std::optional<QString> volumeLabel(const QString &device);

// The name to remember for an imported `source`: a drive's disc by its
// volume label, anything else by its file name.
QString nameOf(const QString &source);

} // namespace pellamy::DiscDrives

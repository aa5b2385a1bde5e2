#pragma once

#include <QByteArray>
#include <QString>

// Which image an unpacked mount point came from: the image's path, size and
// modification time, kept in a small file beside the mount point. A mount
// point that an interrupted import left behind is re-used only for the very
// image that filled it.
namespace pellamy::MountStamp {

// Records `image` in `stampFile`; failures are ignored (the mount point is
// then simply not re-used).
void write(const QString &stampFile, const QString &image);

// True when `stampFile` records `image` as it is now. A disc drive, whose
// disc may have changed, never matches.
bool matches(const QString &stampFile, const QString &image);

} // namespace pellamy::MountStamp

#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace pellamy::ui {

// A disc or drive that the desktop mounted for the user.
struct MountedMedium {
    QString name; // the last part of where it is mounted, as the desktop names it after its label
    QString path;

    friend bool operator==(const MountedMedium &, const MountedMedium &) = default;
};

// The user's media (mounted under /media, /run/media or /mnt) listed in
// `mountInfo`, the text of /proc/self/mountinfo, in its order. Read from the
// kernel's table alone: nothing asks a mounted file system anything, so a
// slow or hung drive (a CD spinning up, a dead network share) cannot stall
// the window that lists them.
std::vector<MountedMedium> mountedMedia(const QByteArray &mountInfo);

// mountedMedia() of this process's mount table.
std::vector<MountedMedium> mountedMedia();

} // namespace pellamy::ui

#pragma once

#include "model/Disc.h"
#include "tasks/ImportProgress.h"

#include <QString>

#include <stop_token>

// The steps of an import: preparing a disc, unpacking an image at the mount
// point, installing the data folder, detaching. They touch no model field and
// run on any thread; `progress` receives the bytes moved by the slow steps,
// and once `stop` is requested they throw Cancelled at the next file or
// block, leaving nothing half-made behind.
namespace pellamy::DiscImport {

// The Disc of `url`: a folder is searched for the data folder, anything
// else is unpacked as an image at the mount point first.
Disc prepareDisc(const QString &url, const ImportProgress &progress = {}, std::stop_token stop = {});
// Unpacks the data folder of `image` read-only at supportDirectory() +
// "/disc" and returns that folder; a mount point that holds the game is
// re-used only when it was filled from this very image (its path, size
// and modification time).
QString mountImage(const QString &image, const ImportProgress &progress = {}, std::stop_token stop = {});
// Copies the data folder of `disc` to `dest` + "/DATA" through the staging
// folder "game-copying" next to `dest`, owner-writable. The copy takes the
// place of a previous installation in one step; a failed or cancelled
// copy is removed and leaves the previous installation as it was.
Disc install(const Disc &disc, const QString &dest, const ImportProgress &progress = {},
             std::stop_token stop = {});
// Removes the unpacked image of `disc`, if it has one; never fails.
void detach(const Disc &disc);

// Where everything of Pellamy's lives: the generic data location
// (XDG_DATA_HOME, usually ~/.local/share) + "Pellamy".
QString supportDirectory();

} // namespace pellamy::DiscImport

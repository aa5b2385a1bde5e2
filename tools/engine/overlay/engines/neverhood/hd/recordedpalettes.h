/* ScummVM - Graphic Adventure Engine
 *
 * ScummVM is the legal property of its developers, whose names
 * are too numerous to list here. Please refer to the COPYRIGHT
 * file distributed with this source distribution.
 *
 * This program is free software: you can redistribute it and/or modify
 * it under the terms of the GNU General Public License as published by
 * the Free Software Foundation, either version 3 of the License, or
 * (at your option) any later version.
 *
 * This program is distributed in the hope that it will be useful,
 * but WITHOUT ANY WARRANTY; without even the implied warranty of
 * MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.  See the
 * GNU General Public License for more details.
 *
 * You should have received a copy of the GNU General Public License
 * along with this program.  If not, see <http://www.gnu.org/licenses/>.
 *
 */

#ifndef NEVERHOOD_HD_RECORDEDPALETTES_H
#define NEVERHOOD_HD_RECORDEDPALETTES_H

#include "common/hashmap.h"
#include "common/str.h"

namespace Neverhood {
namespace Hd {

// Most sprites carry no palette: the game shows them in the palette of the
// scene. To make their HD pictures, the sprite dump needs that palette, and
// the only honest source of it is the game itself: while it is played, the
// palette in force when it shows such a sprite is recorded, one file per
// group (<GROUP>.bin, 1024 bytes, r g b x per index), in the folder
// sprite-palettes beside the HD backgrounds' folder.

/** The folder of recorded palettes for the HD backgrounds' folder `hdPath`; empty for an empty path. */
Common::String recordedPalettesFolder(const Common::String &hdPath);

/** The recorded palette file of `group` in `folder`. */
Common::String recordedPalettePath(const Common::String &folder, uint32 group);

/**
 * Records the palettes sprites without their own are shown in. A palette is
 * recorded only once it is stable (not during a fade), written atomically,
 * and only when it differs from what is stored.
 */
class PaletteRecorder {
public:
	explicit PaletteRecorder(const Common::String &folder);
	~PaletteRecorder();

	/** The game draws `group`, which has no palette of its own. */
	void shown(uint32 group);

	/** A frame was shown with `palette` (256 x 4 bytes) in force. */
	void frameShown(const byte *palette);

private:
	struct Pending {
		uint32 since; // the frame it was first shown at
	};
	typedef Common::HashMap<uint32, Pending> PendingMap;
	typedef Common::HashMap<uint32, byte *> StoredMap;

	bool stored(uint32 group, const byte *palette);
	void record(uint32 group, const byte *palette);

	Common::String _folder;
	PendingMap _pending;
	StoredMap _stored; // what the folder holds, as far as this session knows
	byte _last[1024];
	uint32 _frames;
	uint32 _unchangedFrames;
	bool _folderMade;
};

} // End of namespace Hd
} // End of namespace Neverhood

#endif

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

#include "common/str.h"

namespace Neverhood {
namespace Hd {

/**
 * Most sprites carry no palette: the game shows them in the palette in
 * force. The palette in force when the game shows such a sprite group is
 * recorded in play, so that the next sprite dump can give the group its
 * colours. Each group's is kept as "<GROUP>.bin" (the group's hash as 8
 * upper-case hex digits; 1024 bytes, r g b unused per index) in the folder
 * "sprite-palettes" beside the HD backgrounds' folder (pellamy_hd_path),
 * which both play and dump configurations name.
 */

/** The folder of recorded palettes; empty when pellamy_hd_path is not set. */
Common::String recordedPalettesFolder();

/** The file of `group`'s recorded palette; empty when there is no folder. */
Common::String recordedPaletteFile(uint32 group);

} // End of namespace Hd
} // End of namespace Neverhood

#endif

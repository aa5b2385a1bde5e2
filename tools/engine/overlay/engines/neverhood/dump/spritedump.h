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

#ifndef NEVERHOOD_DUMP_SPRITEDUMP_H
#define NEVERHOOD_DUMP_SPRITEDUMP_H

#include "common/error.h"
#include "common/str.h"

namespace Neverhood {

class NeverhoodEngine;

namespace Dump {

/**
 * pellamy_dump_sprites=DIR: every frame of every animation and every small
 * picture (a bitmap below 640x480) of the game, for the sprite pipeline.
 * A group is a resource, named by its hash as 8 upper-case hex digits: an
 * animation by the hash the game asks for it by (an alias is a group of its
 * own: it picks its animation out of the resource it stands for), a bitmap
 * by the entry it is read from (aliases resolved, as the game knows it).
 * Frames are numbered from 0; a bitmap is frame 0.
 *   DIR/rgb/<GROUP>_<frame>.png   the frame in its palette's colours,
 *                                 transparent pixels filled from their
 *                                 visible neighbours
 *   DIR/mask/<GROUP>_<frame>.png  grey: 255 where visible (index not 0)
 *   DIR/pal/<GROUP>.bin           the group's palette, 1024 bytes
 *   DIR/palettes.txt              "own N\nrecorded N\nleft-out N\n"
 *   DIR/done                      empty, written last
 * A group's palette is its own when the resource has one, else the one
 * recorded in play (hd/recordedpalettes.h); a group with neither is left
 * out, as no honest colours are known for it, and counted. Resources go one
 * by one and are let go at once, so memory stays small and files keep
 * coming. A resource that cannot be read as what it says it is, is left out
 * with a warning.
 */
Common::Error dumpSprites(NeverhoodEngine *vm, const Common::String &folder);

} // End of namespace Dump
} // End of namespace Neverhood

#endif

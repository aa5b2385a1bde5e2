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

#ifndef NEVERHOOD_DUMP_DUMPMODES_H
#define NEVERHOOD_DUMP_DUMPMODES_H

#include "common/error.h"

namespace Neverhood {

class NeverhoodEngine;

namespace Dump {

/**
 * The dump modes: instead of playing, the engine writes the game's pictures
 * into a folder for the HD pipelines, and ends.
 *   pellamy_dump_sprites=DIR  every animation frame and every small picture
 *                             (see spritedump.h)
 *   pellamy_dump_videos=DIR   every frame of every video (see videodump.h)
 */

/** Whether the configuration asks for a dump. */
bool isRequested();

/**
 * Makes the dump asked for from the archives `vm` has opened; no game logic
 * runs. An error (for the "Error:" line and status 1) when it cannot be
 * completed.
 */
Common::Error run(NeverhoodEngine *vm);

} // End of namespace Dump
} // End of namespace Neverhood

#endif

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

#ifndef NEVERHOOD_DUMP_VIDEODUMP_H
#define NEVERHOOD_DUMP_VIDEODUMP_H

#include "common/error.h"
#include "common/str.h"

namespace Neverhood {

class NeverhoodEngine;

namespace Dump {

/**
 * pellamy_dump_videos=DIR: every frame of every video of the game, for the
 * video pipeline, decoded as fast as the machine goes (not in real time).
 * A video is named by the hash the game asks for it by, as 8 upper-case hex
 * digits.
 *   DIR/total.txt                  the number of videos, written first
 *   DIR/<VIDEO>/<frame>.png        "%05u.png" from 0, each frame in the
 *                                  decoder's palette at that frame
 *   DIR/<VIDEO>/done               empty, written when the video is complete
 * A video that pellamy_video_path already holds (the pipeline finished it
 * in an earlier run) is counted but not decoded again. One that cannot be
 * opened as a video is left out with a warning.
 */
Common::Error dumpVideos(NeverhoodEngine *vm, const Common::String &folder);

} // End of namespace Dump
} // End of namespace Neverhood

#endif

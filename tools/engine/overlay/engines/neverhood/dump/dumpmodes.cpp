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

#include "neverhood/dump/dumpmodes.h"
#include "neverhood/dump/spritedump.h"
#include "neverhood/dump/videodump.h"

#include "common/config-manager.h"

namespace Neverhood {
namespace Dump {

static const char kSpritesKey[] = "pellamy_dump_sprites";
static const char kVideosKey[] = "pellamy_dump_videos";

bool isRequested() {
	return ConfMan.hasKey(kSpritesKey) || ConfMan.hasKey(kVideosKey);
}

Common::Error run(NeverhoodEngine *vm) {
	if (ConfMan.hasKey(kSpritesKey) && ConfMan.hasKey(kVideosKey))
		return Common::Error(Common::kUnknownError, "one dump a run: pellamy_dump_sprites or pellamy_dump_videos");
	const bool sprites = ConfMan.hasKey(kSpritesKey);
	const Common::String folder = ConfMan.get(sprites ? kSpritesKey : kVideosKey);
	if (folder.empty())
		return Common::Error(Common::kUnknownError, Common::String::format("%s names no folder", sprites ? kSpritesKey : kVideosKey));
	return sprites ? dumpSprites(vm, folder) : dumpVideos(vm, folder);
}

} // End of namespace Dump
} // End of namespace Neverhood

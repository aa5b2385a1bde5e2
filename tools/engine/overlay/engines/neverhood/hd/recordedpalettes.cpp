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

#include "neverhood/hd/recordedpalettes.h"

namespace Neverhood {
namespace Hd {

Common::String recordedPalettesFolder(const Common::String &hdPath) {
	Common::String path = hdPath;
	while (path.size() > 1 && path.hasSuffix("/"))
		path.deleteLastChar();
	if (path.empty())
		return Common::String();
	const size_t slash = path.findLastOf('/');
	if (slash == Common::String::npos)
		return "sprite-palettes";
	return Common::String(path.c_str(), slash + 1) + "sprite-palettes";
}

Common::String recordedPalettePath(const Common::String &folder, uint32 group) {
	return folder + Common::String::format("/%08X.bin", group);
}

} // End of namespace Hd
} // End of namespace Neverhood

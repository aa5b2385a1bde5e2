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

#include "common/config-manager.h"

namespace Neverhood {
namespace Hd {

Common::String recordedPalettesFolder() {
	if (!ConfMan.hasKey("pellamy_hd_path"))
		return Common::String();
	Common::String hd = ConfMan.get("pellamy_hd_path");
	while (hd.size() > 1 && hd.lastChar() == '/')
		hd.deleteLastChar();
	if (hd.empty())
		return Common::String();
	// The parent by name: the HD folder itself need not exist yet
	const size_t slash = hd.findLastOf('/');
	const Common::String parent = slash == Common::String::npos ? Common::String(".") : Common::String(hd.c_str(), slash);
	return parent + "/sprite-palettes";
}

Common::String recordedPaletteFile(uint32 group) {
	const Common::String folder = recordedPalettesFolder();
	return folder.empty() ? folder : folder + Common::String::format("/%08X.bin", group);
}

} // End of namespace Hd
} // End of namespace Neverhood

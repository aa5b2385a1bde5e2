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

// POSIX mkdir and rename, for a folder and an atomic replacement.
#define FORBIDDEN_SYMBOL_ALLOW_ALL

#include "neverhood/hd/recordedpalettes.h"
#include "neverhood/hd/picturefile.h"

#include "common/array.h"
#include "common/debug.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace Neverhood {
namespace Hd {

// A palette that has not changed for this many frames is not fading.
static const uint32 kStableFrames = 3;
// A group shown this many frames ago without a stable palette since is let
// go: the scene it was shown in is over.
static const uint32 kPendingFrames = 24 * 5;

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

PaletteRecorder::PaletteRecorder(const Common::String &folder)
	: _folder(folder), _frames(0), _unchangedFrames(0), _folderMade(false) {
	memset(_last, 0, sizeof(_last));
}

PaletteRecorder::~PaletteRecorder() {
	for (StoredMap::iterator it = _stored.begin(); it != _stored.end(); ++it)
		delete[] it->_value;
}

void PaletteRecorder::shown(uint32 group) {
	if (_folder.empty() || _pending.contains(group))
		return;
	Pending pending = { _frames };
	_pending[group] = pending;
}

void PaletteRecorder::frameShown(const byte *palette) {
	if (!palette)
		return;
	_frames++;
	if (memcmp(_last, palette, sizeof(_last)) == 0) {
		_unchangedFrames++;
	} else {
		memcpy(_last, palette, sizeof(_last));
		_unchangedFrames = 0;
	}
	if (_pending.empty())
		return;
	Common::Array<uint32> done;
	for (PendingMap::iterator it = _pending.begin(); it != _pending.end(); ++it) {
		if (_unchangedFrames >= kStableFrames) {
			if (!stored(it->_key, palette))
				record(it->_key, palette);
			done.push_back(it->_key);
		} else if (_frames - it->_value.since > kPendingFrames) {
			done.push_back(it->_key);
		}
	}
	for (uint i = 0; i < done.size(); i++)
		_pending.erase(done[i]);
}

// Whether the folder holds `palette` for `group` (read from the file the
// first time in a session).
bool PaletteRecorder::stored(uint32 group, const byte *palette) {
	if (!_stored.contains(group)) {
		byte *bytes;
		uint32 size;
		byte *known = nullptr;
		if (readWholeFile(recordedPalettePath(_folder, group), bytes, size)) {
			if (size == 1024)
				known = bytes;
			else
				delete[] bytes;
		}
		_stored[group] = known;
	}
	const byte *known = _stored[group];
	return known && memcmp(known, palette, 1024) == 0;
}

void PaletteRecorder::record(uint32 group, const byte *palette) {
	if (!_folderMade) {
		if (mkdir(_folder.c_str(), 0755) != 0 && errno != EEXIST) {
			warning("Cannot make the folder %s for recorded palettes: %s", _folder.c_str(), strerror(errno));
			return;
		}
		_folderMade = true;
	}
	const Common::String path = recordedPalettePath(_folder, group);
	const Common::String part = path + ".part";
	FILE *file = fopen(part.c_str(), "wb");
	bool written = file && fwrite(palette, 1, 1024, file) == 1024;
	if (file)
		written = fclose(file) == 0 && written;
	written = written && rename(part.c_str(), path.c_str()) == 0;
	if (!written) {
		remove(part.c_str());
		warning("Cannot record the palette of %08X in %s", group, path.c_str());
		return;
	}
	byte *&known = _stored[group];
	if (!known)
		known = new byte[1024];
	memcpy(known, palette, 1024);
	debug(1, "Recorded the palette of %08X", group);
}

} // End of namespace Hd
} // End of namespace Neverhood

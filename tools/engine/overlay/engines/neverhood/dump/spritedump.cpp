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

#include "neverhood/dump/spritedump.h"
#include "neverhood/dump/dumpfiles.h"
#include "neverhood/dump/spriteframes.h"
#include "neverhood/hd/recordedpalettes.h"
#include "neverhood/neverhood.h"
#include "neverhood/resource.h"
#include "neverhood/resourceman.h"

#include "common/config-manager.h"

namespace Neverhood {
namespace Dump {

namespace {

const int kPaletteBytes = 1024;

// Pictures this large are backgrounds, which their own pipeline reads
bool isSmall(int width, int height) {
	return width < 640 || height < 480;
}

class SpriteDump {
public:
	SpriteDump(NeverhoodEngine *vm, const Common::String &folder)
		: _vm(vm), _folder(folder), _recordedFolder(Hd::recordedPalettesFolder(ConfMan.get("pellamy_hd_path"))),
		_own(0), _recorded(0), _leftOut(0), _unreadable(0), _frames(0) {}

	Common::Error run();

private:
	// A group's palette by the rule: its own, else the recorded one; null
	// when it has neither (the group is left out and counted).
	const byte *choosePalette(uint32 group, const byte *own);
	bool dumpAnimation(uint32 hash, const byte *data, uint32 size);
	bool dumpBitmap(uint32 hash, const byte *data, uint32 size);
	bool writePalette(uint32 group, const byte *palette);
	bool writeFrame(uint32 group, int frame, const byte *indices, int width, int height, const byte *palette);
	void skipUnreadable(const char *what, uint32 hash);
	Common::Error cannotWrite(const Common::String &path) const;

	NeverhoodEngine *_vm;
	Common::String _folder;
	Common::String _recordedFolder; // palettes recorded in play; empty for none
	byte _recordedPalette[kPaletteBytes];
	Common::String _failedPath;
	int _own, _recorded, _leftOut, _unreadable, _frames;
};

Common::Error SpriteDump::run() {
	for (const char *sub : { "", "/rgb", "/mask", "/pal" })
		if (!makeFolder(_folder + sub))
			return cannotWrite(_folder + sub);

	const Common::Array<uint32> hashes = _vm->_res->getFileHashes();
	for (uint i = 0; i < hashes.size(); i++) {
		const uint32 hash = hashes[i];
		ResourceHandle handle;
		_vm->_res->queryResource(hash, handle);
		const bool animation = handle.isValid() && handle.type() == kResTypeAnimation;
		// A bitmap's alias is the bitmap it stands for, dumped under its own hash
		const bool bitmap = handle.isValid() && handle.type() == kResTypeBitmap && handle.fileHash() == hash;
		if (!animation && !bitmap)
			continue;
		_vm->_res->loadResource(handle, _vm->applyResourceFixes());
		const bool dumped = animation ? dumpAnimation(hash, handle.data(), handle.size())
			: dumpBitmap(hash, handle.data(), handle.size());
		// One resource in memory at a time
		_vm->_res->unloadResource(handle);
		_vm->_res->purgeResources();
		if (!dumped)
			return cannotWrite(_failedPath);
	}

	debug("Sprite dump: %d frames; groups with their own palette %d, with a recorded palette %d, left out %d (no palette known until the game has shown them)",
		_frames, _own, _recorded, _leftOut);
	if (_unreadable > 0)
		warning("Sprite dump: %d resources could not be read and were left out", _unreadable);
	const Common::String counts = Common::String::format("own %d\nrecorded %d\nleft-out %d\n", _own, _recorded, _leftOut);
	if (!writeFile(_folder + "/palettes.txt", counts.c_str(), counts.size()))
		return cannotWrite(_folder + "/palettes.txt");
	if (!writeFile(_folder + "/done", "", 0))
		return cannotWrite(_folder + "/done");
	return Common::kNoError;
}

const byte *SpriteDump::choosePalette(uint32 group, const byte *own) {
	if (own) {
		_own++;
		return own;
	}
	if (!_recordedFolder.empty()
		&& readExactly(Hd::recordedPalettePath(_recordedFolder, group), _recordedPalette, kPaletteBytes)) {
		_recorded++;
		return _recordedPalette;
	}
	_leftOut++;
	return nullptr;
}

bool SpriteDump::dumpAnimation(uint32 hash, const byte *data, uint32 size) {
	AnimationReader animation;
	const AnimationReader::Result opened = data ? animation.open(data, size, hash) : AnimationReader::kMalformed;
	// A resource need not list an animation by its own hash: then the game
	// never shows one by that name
	if (opened != AnimationReader::kOpened) {
		if (opened == AnimationReader::kMalformed)
			skipUnreadable("animation", hash);
		return true;
	}
	const byte *palette = choosePalette(hash, animation.palette());
	if (!palette)
		return true;
	if (!writePalette(hash, palette))
		return false;
	for (int frame = 0; frame < animation.frameCount(); frame++) {
		int width, height;
		if (!animation.frameSize(frame, width, height)) {
			skipUnreadable("animation frame of", hash);
			continue;
		}
		if (width == 0)
			continue; // nothing to see
		byte *indices = new byte[width * height];
		const bool decoded = animation.decodeFrame(frame, indices);
		const bool written = !decoded || writeFrame(hash, frame, indices, width, height, palette);
		delete[] indices;
		if (!decoded)
			skipUnreadable("animation frame of", hash);
		if (!written)
			return false;
	}
	return true;
}

bool SpriteDump::dumpBitmap(uint32 hash, const byte *data, uint32 size) {
	BitmapInfo bitmap;
	if (!data || !parseBitmap(data, size, bitmap)) {
		skipUnreadable("bitmap", hash);
		return true;
	}
	if (!bitmap.pixels || bitmap.width <= 0 || bitmap.height <= 0 || !isSmall(bitmap.width, bitmap.height))
		return true;
	byte *indices = new byte[bitmap.width * bitmap.height];
	const bool decoded = decodeBitmap(bitmap, indices);
	const byte *palette = decoded ? choosePalette(hash, bitmap.palette) : nullptr;
	const bool written = !palette
		|| (writePalette(hash, palette) && writeFrame(hash, 0, indices, bitmap.width, bitmap.height, palette));
	delete[] indices;
	if (!decoded)
		skipUnreadable("bitmap", hash);
	return written;
}

bool SpriteDump::writePalette(uint32 group, const byte *palette) {
	const Common::String path = _folder + "/pal/" + hashName(group) + ".bin";
	if (writeFile(path, palette, kPaletteBytes))
		return true;
	_failedPath = path;
	return false;
}

bool SpriteDump::writeFrame(uint32 group, int frame, const byte *indices, int width, int height, const byte *palette) {
	const Common::String name = Common::String::format("%s_%d.png", hashName(group).c_str(), frame);
	byte *rgb = new byte[width * height * 3];
	byte *mask = new byte[width * height];
	colourAndMask(indices, width, height, palette, rgb, mask);
	// The mask first: a colour picture in the folder always has its mask
	const Common::String maskPath = _folder + "/mask/" + name, rgbPath = _folder + "/rgb/" + name;
	const bool maskWritten = writePng(maskPath, mask, width, height, 1);
	const bool written = maskWritten && writePng(rgbPath, rgb, width, height, 3);
	delete[] rgb;
	delete[] mask;
	if (!written) {
		_failedPath = maskWritten ? rgbPath : maskPath;
		return false;
	}
	_frames++;
	return true;
}

void SpriteDump::skipUnreadable(const char *what, uint32 hash) {
	warning("Sprite dump: the %s %08X is malformed; left out", what, hash);
	_unreadable++;
}

Common::Error SpriteDump::cannotWrite(const Common::String &path) const {
	return Common::Error(Common::kWritingFailed, "the sprite dump cannot write " + path);
}

} // End of anonymous namespace

Common::Error dumpSprites(NeverhoodEngine *vm, const Common::String &folder) {
	return SpriteDump(vm, folder).run();
}

} // End of namespace Dump
} // End of namespace Neverhood

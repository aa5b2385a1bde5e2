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

#include "neverhood/hd/picturestore.h"
#include "neverhood/hd/picturefile.h"

#include "common/system.h"
#include "common/timer.h"

namespace Neverhood {
namespace Hd {

// How often the timer thread looks for pictures (videos want theirs a few
// frames ahead), and how long a missing picture waits before it is looked
// for again.
static const int32 kTimerMicroseconds = 100 * 1000;
static const int32 kVideoTimerMicroseconds = 20 * 1000;
static const uint32 kLookAgainMillis = 2000;

static uint64 keyOf(uint32 hash, uint32 frame) {
	return (uint64)hash << 32 | frame;
}

// The timer manager tells its procedures apart by their address: one per kind
// of store.
template<int kind>
static void onTimerOf(void *store) {
	static_cast<PictureStore *>(store)->lookAgain();
}

static Common::TimerManager::TimerProc timerProcOf(PictureKind kind) {
	switch (kind) {
	case kSpritePictures:
		return &onTimerOf<kSpritePictures>;
	case kVideoFrames:
		return &onTimerOf<kVideoFrames>;
	default:
		return &onTimerOf<kBackgroundPictures>;
	}
}

PictureStore::PictureStore(const Common::String &folder, const PixelLayout &layout, PictureKind kind)
	: _folder(folder), _layout(layout), _kind(kind) {
	if (!_folder.empty())
		g_system->getTimerManager()->installTimerProc(timerProcOf(kind),
			kind == kVideoFrames ? kVideoTimerMicroseconds : kTimerMicroseconds, this,
			Common::String::format("neverhoodHdPictures%d", kind));
}

PictureStore::~PictureStore() {
	if (!_folder.empty())
		g_system->getTimerManager()->removeTimerProc(timerProcOf(_kind));
	for (EntryMap::iterator it = _entries.begin(); it != _entries.end(); ++it) {
		drop(it->_value->shown);
		delete[] it->_value->arrived;
		delete[] it->_value->arrivedPalette;
		delete it->_value;
	}
}

void PictureStore::drop(StoredPicture &picture) {
	delete[] picture.picture.pixels;
	picture.picture.pixels = nullptr;
	delete[] picture.palette;
	picture.palette = nullptr;
}

Common::String PictureStore::pathOf(uint32 hash, uint32 frame) const {
	// Joined as text, not through FSNode::getChild(): the folder may not exist
	// yet (it is made when the first picture is), and a child of a missing
	// folder is a node without a path.
	Common::String path = _folder;
	if (!path.hasSuffix("/"))
		path += '/';
	switch (_kind) {
	case kSpritePictures:
		return path + Common::String::format("%08X/%u.png", hash, frame);
	case kVideoFrames:
		return path + Common::String::format("%08X/%05u.jpg", hash, frame);
	default:
		return path + Common::String::format("%08X.png", hash);
	}
}

bool PictureStore::read(uint32 hash, uint32 frame, int width, int height, uint32 *&pixels, byte *&palette) const {
	pixels = nullptr;
	palette = nullptr;
	const Common::String path = pathOf(hash, frame);
	switch (_kind) {
	case kSpritePictures: {
		byte *bytes;
		uint32 size;
		const Common::String palettePath = _folder + (_folder.hasSuffix("/") ? "" : "/") + Common::String::format("%08X/palette.bin", hash);
		if (!readWholeFile(palettePath, bytes, size))
			return false;
		if (size != 1024) {
			delete[] bytes;
			return false;
		}
		pixels = readPremultipliedPng(path, width, height, _layout);
		if (!pixels) {
			delete[] bytes;
			return false;
		}
		palette = bytes;
		return true;
	}
	case kVideoFrames:
		pixels = readJpeg(path, width, height, _layout);
		return pixels != nullptr;
	default:
		pixels = readOpaquePng(path, width, height, _layout);
		return pixels != nullptr;
	}
}

const StoredPicture *PictureStore::want(uint32 hash, uint32 frame, int width, int height, bool now) {
	Common::StackLock lock(_mutex);
	Entry *&entry = _entries[keyOf(hash, frame)];
	if (!entry) {
		entry = new Entry();
		entry->hash = hash;
		entry->frame = frame;
		entry->width = 2 * width;
		entry->height = 2 * height;
		entry->shown.picture.width = entry->width;
		entry->shown.picture.height = entry->height;
		entry->shown.picture.pitch = entry->width;
		entry->shown.picture.transparent = _kind == kSpritePictures;
	}
	if (entry->wanted++ == 0 && !entry->shown.picture.pixels && !_folder.empty()) {
		if (now) {
			// Shown from the first frame when it is there already; this runs
			// when the game first draws it, not on every frame.
			uint32 *pixels;
			byte *palette;
			if (read(hash, frame, entry->width, entry->height, pixels, palette)) {
				entry->shown.picture.pixels = pixels;
				entry->shown.palette = palette;
			}
			entry->nextLook = g_system->getMillis() + kLookAgainMillis;
		} else {
			entry->nextLook = g_system->getMillis();
		}
	}
	return &entry->shown;
}

void PictureStore::release(uint32 hash, uint32 frame) {
	Common::StackLock lock(_mutex);
	EntryMap::iterator it = _entries.find(keyOf(hash, frame));
	if (it == _entries.end() || it->_value->wanted == 0)
		return;
	Entry *entry = it->_value;
	if (--entry->wanted == 0) {
		drop(entry->shown);
		delete[] entry->arrived;
		entry->arrived = nullptr;
		delete[] entry->arrivedPalette;
		entry->arrivedPalette = nullptr;
	}
}

bool PictureStore::publish() {
	Common::StackLock lock(_mutex);
	bool any = false;
	for (EntryMap::iterator it = _entries.begin(); it != _entries.end(); ++it) {
		Entry *entry = it->_value;
		if (entry->arrived) {
			drop(entry->shown);
			entry->shown.picture.pixels = entry->arrived;
			entry->shown.palette = entry->arrivedPalette;
			entry->arrived = nullptr;
			entry->arrivedPalette = nullptr;
			any = true;
		}
	}
	return any;
}

// On the timer thread: reads, without holding the lock, the pictures that
// are wanted, not there, and due for another look, in frame order.
void PictureStore::lookAgain() {
	struct Due {
		uint32 hash, frame;
		int width, height;
	};
	Common::Array<Due> due;
	const uint32 now = g_system->getMillis();
	{
		Common::StackLock lock(_mutex);
		for (EntryMap::iterator it = _entries.begin(); it != _entries.end(); ++it) {
			Entry *entry = it->_value;
			if (entry->wanted > 0 && !entry->shown.picture.pixels && !entry->arrived && (int32)(now - entry->nextLook) >= 0) {
				entry->nextLook = now + kLookAgainMillis;
				Due d = { entry->hash, entry->frame, entry->width, entry->height };
				uint i = due.size();
				due.push_back(d);
				for (; i > 0 && due[i - 1].frame > d.frame; i--)
					due[i] = due[i - 1];
				due[i] = d;
			}
		}
	}
	for (uint i = 0; i < due.size(); i++) {
		uint32 *pixels;
		byte *palette;
		if (!read(due[i].hash, due[i].frame, due[i].width, due[i].height, pixels, palette))
			continue;
		Common::StackLock lock(_mutex);
		EntryMap::iterator it = _entries.find(keyOf(due[i].hash, due[i].frame));
		if (it != _entries.end() && it->_value->wanted > 0 && !it->_value->arrived && !it->_value->shown.picture.pixels) {
			it->_value->arrived = pixels;
			it->_value->arrivedPalette = palette;
		} else {
			delete[] pixels;
			delete[] palette;
		}
	}
}

} // End of namespace Hd
} // End of namespace Neverhood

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

// libpng's own header, and its simplified API that reports errors instead of
// jumping out of the caller.
#define FORBIDDEN_SYMBOL_ALLOW_ALL

#include "neverhood/hd/picturestore.h"

#include "common/file.h"
#include "common/fs.h"
#include "common/system.h"
#include "common/timer.h"

#include <png.h>
#include <string.h>

namespace Neverhood {
namespace Hd {

// How often the timer thread runs, and how long a missing picture waits
// before it is looked for again.
static const int32 kTimerMicroseconds = 250 * 1000;
static const uint32 kLookAgainMillis = 2000;

PictureStore::PictureStore(const Common::String &folder, const PixelLayout &layout)
	: _folder(folder), _layout(layout) {
	if (!_folder.empty())
		g_system->getTimerManager()->installTimerProc(&PictureStore::onTimer, kTimerMicroseconds, this, "neverhoodHdPictures");
}

PictureStore::~PictureStore() {
	if (!_folder.empty())
		g_system->getTimerManager()->removeTimerProc(&PictureStore::onTimer);
	for (Common::HashMap<uint32, Entry *>::iterator it = _entries.begin(); it != _entries.end(); ++it) {
		delete[] it->_value->picture.pixels;
		delete[] it->_value->arrived;
		delete it->_value;
	}
}

Common::String PictureStore::pathOf(uint32 hash) const {
	// Joined as text, not through FSNode::getChild(): the folder may not exist
	// yet (it is made when the first picture is), and a child of a missing
	// folder is a node without a path.
	Common::String path = _folder;
	if (!path.hasSuffix("/"))
		path += '/';
	return path + Common::String::format("%08X.png", hash);
}

const Picture *PictureStore::want(uint32 hash, int width, int height) {
	Common::StackLock lock(_mutex);
	Entry *&entry = _entries[hash];
	if (!entry) {
		entry = new Entry();
		entry->hash = hash;
		entry->width = 2 * width;
		entry->height = 2 * height;
		entry->picture.width = entry->width;
		entry->picture.height = entry->height;
		entry->picture.pitch = entry->width;
	}
	if (entry->wanted++ == 0 && !entry->picture.pixels && !_folder.empty()) {
		// Shown from the first frame when it is there already; this runs
		// while a scene is being set up, not on every frame.
		entry->picture.pixels = readPicture(pathOf(hash), entry->width, entry->height, _layout);
		entry->nextLook = g_system->getMillis() + kLookAgainMillis;
	}
	return &entry->picture;
}

void PictureStore::release(uint32 hash) {
	Common::StackLock lock(_mutex);
	Common::HashMap<uint32, Entry *>::iterator it = _entries.find(hash);
	if (it == _entries.end() || it->_value->wanted == 0)
		return;
	Entry *entry = it->_value;
	if (--entry->wanted == 0) {
		delete[] entry->picture.pixels;
		entry->picture.pixels = nullptr;
		delete[] entry->arrived;
		entry->arrived = nullptr;
	}
}

bool PictureStore::publish() {
	Common::StackLock lock(_mutex);
	bool any = false;
	for (Common::HashMap<uint32, Entry *>::iterator it = _entries.begin(); it != _entries.end(); ++it) {
		Entry *entry = it->_value;
		if (entry->arrived) {
			delete[] entry->picture.pixels;
			entry->picture.pixels = entry->arrived;
			entry->arrived = nullptr;
			any = true;
		}
	}
	return any;
}

void PictureStore::onTimer(void *store) {
	static_cast<PictureStore *>(store)->lookAgain();
}

// On the timer thread: reads, without holding the lock, the pictures that
// are wanted, not there, and due for another look.
void PictureStore::lookAgain() {
	struct Due {
		uint32 hash;
		int width, height;
	};
	Common::Array<Due> due;
	const uint32 now = g_system->getMillis();
	{
		Common::StackLock lock(_mutex);
		for (Common::HashMap<uint32, Entry *>::iterator it = _entries.begin(); it != _entries.end(); ++it) {
			Entry *entry = it->_value;
			if (entry->wanted > 0 && !entry->picture.pixels && !entry->arrived && (int32)(now - entry->nextLook) >= 0) {
				entry->nextLook = now + kLookAgainMillis;
				Due d = { entry->hash, entry->width, entry->height };
				due.push_back(d);
			}
		}
	}
	for (uint i = 0; i < due.size(); i++) {
		uint32 *pixels = readPicture(pathOf(due[i].hash), due[i].width, due[i].height, _layout);
		if (!pixels)
			continue;
		Common::StackLock lock(_mutex);
		Common::HashMap<uint32, Entry *>::iterator it = _entries.find(due[i].hash);
		if (it != _entries.end() && it->_value->wanted > 0 && !it->_value->arrived && !it->_value->picture.pixels)
			it->_value->arrived = pixels;
		else
			delete[] pixels;
	}
}

uint32 *PictureStore::readPicture(const Common::String &path, int width, int height, const PixelLayout &layout) {
	Common::FSNode node(path);
	if (!node.exists() || node.isDirectory())
		return nullptr;
	Common::SeekableReadStream *stream = node.createReadStream();
	if (!stream)
		return nullptr;
	const int64 size = stream->size();
	byte *file = size > 0 && size < (256 << 20) ? new byte[size] : nullptr;
	const bool read = file && stream->read(file, size) == (uint32)size;
	delete stream;
	uint32 *pixels = nullptr;
	png_image image;
	memset(&image, 0, sizeof(image));
	image.version = PNG_IMAGE_VERSION;
	if (read && png_image_begin_read_from_memory(&image, file, size)) {
		if ((int)image.width == width && (int)image.height == height) {
			image.format = PNG_FORMAT_RGBA;
			byte *rgba = new byte[(size_t)width * height * 4];
			if (png_image_finish_read(&image, nullptr, rgba, 0, nullptr)) {
				pixels = new uint32[(size_t)width * height];
				for (size_t i = 0; i < (size_t)width * height; i++)
					pixels[i] = layout.pack(rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]);
			}
			delete[] rgba;
		}
		png_image_free(&image);
	}
	delete[] file;
	return pixels;
}

} // End of namespace Hd
} // End of namespace Neverhood

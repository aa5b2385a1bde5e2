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

#ifndef NEVERHOOD_HD_PICTURESTORE_H
#define NEVERHOOD_HD_PICTURESTORE_H

#include "common/array.h"
#include "common/hashmap.h"
#include "common/mutex.h"
#include "common/str.h"

#include "neverhood/hd/compositor.h"

namespace Neverhood {
namespace Hd {

/**
 * The HD pictures of a folder: <folder>/<HASH>.png, HASH in 8 upper-case hex
 * digits, used only when exactly twice the size of the original picture.
 *
 * A picture is read when it is first wanted; one that is missing, unreadable
 * or of the wrong size is looked for again every few seconds on the timer
 * thread (it may be made while the game runs) and handed over to the game's
 * thread by publish(). A picture nobody wants any more is let go.
 */
class PictureStore {
public:
	PictureStore(const Common::String &folder, const PixelLayout &layout);
	~PictureStore();

	/**
	 * The picture for `hash`, whose original is width x height. The result
	 * stays valid for the store's lifetime; its pixels are null until the
	 * picture is there. Each call is to be matched by a release().
	 */
	const Picture *want(uint32 hash, int width, int height);
	void release(uint32 hash);

	/** Hands over pictures read since the last call; true when any arrived. */
	bool publish();

	/**
	 * Reads a PNG file as a picture of exactly width x height in `layout`.
	 * Null for a missing, unreadable, corrupt or wrongly sized file.
	 */
	static uint32 *readPicture(const Common::String &path, int width, int height, const PixelLayout &layout);

private:
	struct Entry {
		uint32 hash;
		int width, height; // of the HD picture
		int wanted;        // how many want it
		Picture picture;   // what the game's thread shows
		uint32 *arrived;   // read on the timer thread, not yet published
		uint32 nextLook;   // when to look for it again
	};

	static void onTimer(void *store);
	void lookAgain();
	Common::String pathOf(uint32 hash) const;

	Common::String _folder;
	PixelLayout _layout;
	Common::Mutex _mutex;
	Common::HashMap<uint32, Entry *> _entries;
};

} // End of namespace Hd
} // End of namespace Neverhood

#endif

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

/** The kinds of HD picture folder, and how each names and stores its pictures. */
enum PictureKind {
	/** <folder>/<HASH>.png, opaque. */
	kBackgroundPictures,
	/**
	 * <folder>/<GROUP>/<frame>.png, colours premultiplied by alpha, with the
	 * palette they were made from in <folder>/<GROUP>/palette.bin (1024
	 * bytes); a picture without that palette is not used.
	 */
	kSpritePictures,
	/** <folder>/<VIDEO>/<frame, 5 digits>.jpg, opaque. */
	kVideoFrames
};

/** An HD picture as the store hands it out. */
struct StoredPicture {
	Picture picture;     // pixels null until it is there
	const byte *palette; // sprites: the palette it was made from, once there
};

/**
 * The HD pictures of one folder, each used only when exactly twice the size
 * of its original. Hash and frame name a picture (the frame is 0 for
 * backgrounds).
 *
 * A picture is read when it is first wanted (or, when wanted for later, on
 * the timer thread); one that is missing, unreadable or of the wrong size is
 * looked for again every few seconds on the timer thread (it may be made
 * while the game runs) and handed over to the game's thread by publish(). A
 * picture nobody wants any more is let go.
 */
class PictureStore {
public:
	PictureStore(const Common::String &folder, const PixelLayout &layout, PictureKind kind);
	~PictureStore();

	/**
	 * The picture for `hash` and `frame`, whose original is width x height.
	 * Read at once when `now`, else on the timer thread. The result stays
	 * valid for the store's lifetime. Each call is to be matched by a
	 * release().
	 */
	const StoredPicture *want(uint32 hash, uint32 frame, int width, int height, bool now);
	void release(uint32 hash, uint32 frame);

	/** Hands over pictures read since the last call; true when any arrived. */
	bool publish();

	/** On the timer thread: reads the pictures due. */
	void lookAgain();

	/** Where the picture for `hash` and `frame` is looked for. */
	Common::String pathOf(uint32 hash, uint32 frame) const;

private:
	struct Entry {
		uint32 hash, frame;
		int width, height; // of the HD picture
		int wanted;        // how many want it
		StoredPicture shown; // what the game's thread shows
		uint32 *arrived;   // read on the timer thread, not yet published
		byte *arrivedPalette;
		uint32 nextLook;   // when to look for it again
	};

	struct KeyHash {
		uint operator()(uint64 key) const { return (uint)(key >> 32) ^ (uint)key * 2654435761u; }
	};
	typedef Common::HashMap<uint64, Entry *, KeyHash> EntryMap;

	/** Reads a picture and, for sprites, its palette; false when it is not usable. */
	bool read(uint32 hash, uint32 frame, int width, int height, uint32 *&pixels, byte *&palette) const;
	static void drop(StoredPicture &picture);

	Common::String _folder;
	PixelLayout _layout;
	PictureKind _kind;
	Common::Mutex _mutex;
	EntryMap _entries;
};

} // End of namespace Hd
} // End of namespace Neverhood

#endif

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

#ifndef NEVERHOOD_DUMP_SPRITEFRAMES_H
#define NEVERHOOD_DUMP_SPRITEFRAMES_H

// The game's sprite pictures read straight from their resources, for the
// sprite dump: animations (a resource holds a list of animations, each known
// by its own hash, with 32-byte frame records and run-length coded frames)
// and bitmaps. Unlike the engine's own readers, which trust the game's data,
// every offset is checked: a malformed resource is refused, never read past.
// Free of the engine, so that it can be tested on its own.

#include <stddef.h>
#include <stdint.h>

namespace Neverhood {
namespace Dump {

// More pixels than any picture of the game holds (its largest backgrounds
// are a few times 640 x 480): a size field beyond this is malformed.
const int kLargestPicture = 2048 * 2048;

// One animation of an animation resource, as AnimResource::load finds it.
class AnimationReader {
public:
	AnimationReader();

	enum Result {
		kOpened,
		kNotListed, // the resource's list holds no animation `hash`
		kMalformed  // its tables or its palette do not fit in the resource
	};
	Result open(const uint8_t *data, size_t size, uint32_t hash);

	int frameCount() const { return _frameCount; }
	// The animation's own palette (1024 bytes: r, g, b, unused), or null.
	const uint8_t *palette() const { return _palette; }
	// The size of frame `index` (0 x 0 for an empty frame); false for a
	// frame larger than any picture of the game (kLargestPicture).
	bool frameSize(int index, int &width, int &height) const;
	// Frame `index` as palette indices (width x height, 0 transparent);
	// false when its pixel data is malformed.
	bool decodeFrame(int index, uint8_t *indices) const;

private:
	const uint8_t *frameRecord(int index) const;

	const uint8_t *_data;
	size_t _size;
	uint32_t _spriteData;
	const uint8_t *_frameList;
	int _frameCount;
	const uint8_t *_palette;
};

// A bitmap resource: flags, then its size, position, palette and pixels as
// the flags say.
struct BitmapInfo {
	int width, height;
	bool runLength;
	const uint8_t *palette; // 1024 bytes, or null when it has none
	const uint8_t *pixels;  // null when it has none
	size_t pixelBytes;
};

// False when the header or the palette does not fit, or the size is beyond
// kLargestPicture.
bool parseBitmap(const uint8_t *data, size_t size, BitmapInfo &info);

// The bitmap's pixels as palette indices (width x height); false when they
// are malformed.
bool decodeBitmap(const BitmapInfo &info, uint8_t *indices);

// Run-length coded pixels as the game stores them (groups of rows, each row
// a number of skip/copy chunks) into `indices` (width x height, zero where
// nothing is drawn). False when they run past `size` or out of the picture.
bool decodeRunLength(const uint8_t *data, size_t size, int width, int height, uint8_t *indices);

// What the upscaler is given for one frame: `rgb` (3 bytes a pixel) in the
// palette's colours, every transparent pixel (index 0) filled from its
// nearest visible pixels, so that no dark fringe bleeds into the edges of
// the enlarged picture; `mask` (1 byte a pixel) 255 where the frame is
// visible, 0 elsewhere. A frame without a visible pixel is black.
void colourAndMask(const uint8_t *indices, int width, int height, const uint8_t *palette, uint8_t *rgb, uint8_t *mask);

} // End of namespace Dump
} // End of namespace Neverhood

#endif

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

#ifndef NEVERHOOD_HD_COMPOSITOR_H
#define NEVERHOOD_HD_COMPOSITOR_H

// The HD compositor: turns the game's own 8-bit composition into a frame at
// twice its size, taking each pixel from the HD picture of whatever drew it
// where one exists. A pure function of its inputs, free of the engine, so
// that it can be tested and measured on its own.

#include <stddef.h>
#include <stdint.h>

namespace Neverhood {
namespace Hd {

// Where the 8 bits of each channel sit in a 32-bit output pixel; `opaque`
// holds the bits that are always set (the alpha channel, if any). Pictures
// with transparency keep their alpha in the fourth byte, at `alphaShift`.
struct PixelLayout {
	uint8_t rShift, gShift, bShift;
	uint32_t opaque;
	uint8_t alphaShift;

	uint32_t pack(uint8_t r, uint8_t g, uint8_t b) const {
		return opaque | (uint32_t)r << rShift | (uint32_t)g << gShift | (uint32_t)b << bShift;
	}
};

// An HD picture in the output layout: twice the size of the original.
struct Picture {
	const uint32_t *pixels; // null while there is none
	int width, height;
	int pitch; // in pixels
	// Colours premultiplied by an alpha at the layout's alphaShift (a
	// sprite's edges), rather than opaque.
	bool transparent;
};

// How the colours of an HD picture follow the game's palette effects. For
// each palette index and channel, given the colour o the picture was made
// from and the colour k in force now, an HD value h becomes
//   h                                  when k = o,
//   h * k / o                          when k < o (towards black),
//   255 - (255 - h)(255 - k)/(255 - o)  when k > o (towards white).
// So a pixel whose index is at its original colour shows the HD picture
// unchanged, and one faded to black or white ends at black or white.
struct FadeTable {
	bool identity[256];          // k = o on all three channels
	uint8_t channel[256][3][256]; // [index][r, g, b][h]
};

// Palettes are 256 entries of 4 bytes (r, g, b, unused), as the game keeps them.
void buildFadeTable(const uint8_t *originalPalette, const uint8_t *currentPalette, FadeTable &table);

// One source of screen pixels: an original picture drawn at some position.
struct Layer {
	// The picture's pixels as the game drew them (1x), to tell its own
	// pixels from those the game later drew over them.
	const uint8_t *original;
	int originalWidth, originalHeight, originalPitch;
	// Screen pixel (x, y) came from original pixel (x + offsetX, y + offsetY).
	int offsetX, offsetY;
	// Its HD picture (twice the original's size), or null for none.
	const Picture *picture;
	// Its palette effect, or null while the palette is the original one.
	const FadeTable *fade;
	// The original was drawn mirrored: the picture is read mirrored too.
	bool flipX, flipY;
	// Each original pixel covers 2x2 screen pixels (a doubled video frame);
	// its picture's pixels then cover 2x2 output pixels.
	bool doubled;
};

struct Frame {
	// The game's composition: palette indices, and for each pixel the
	// layer it came from (an index into `layers`, 0 for none).
	const uint8_t *indices;
	const uint16_t *sources;
	int width, height;
	int indexPitch, sourcePitch;
	const Layer *layers;
	size_t layerCount;
	// The palette in force, in the output layout.
	const uint32_t *colors;
	PixelLayout layout;
	// Smooth (bilinear) rather than sharp doubling of pixels without HD.
	bool smooth;
	// For each pixel the layer it covered, if any: what the transparent
	// edges of an HD picture on top blend over. Null for none.
	const uint16_t *below;
};

struct Rect {
	int left, top, right, bottom; // right and bottom exclusive
};

// Composes `area` (in original pixels) of the frame into `out`, a buffer of
// twice the frame's size with `outPitch` pixels a row.
void compose(const Frame &frame, const Rect &area, uint32_t *out, int outPitch);

// Doubles `area` of the frame's palette indices, every pixel as a 2x2 block
// of its palette colour: the plain doubling, without HD.
void doubleSharp(const Frame &frame, const Rect &area, uint32_t *out, int outPitch);

} // End of namespace Hd
} // End of namespace Neverhood

#endif

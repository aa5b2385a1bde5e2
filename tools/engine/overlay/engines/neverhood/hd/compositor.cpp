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

#include "neverhood/hd/compositor.h"

namespace Neverhood {
namespace Hd {

void buildFadeTable(const uint8_t *originalPalette, const uint8_t *currentPalette, FadeTable &table) {
	for (int index = 0; index < 256; index++) {
		const uint8_t *from = originalPalette + 4 * index;
		const uint8_t *to = currentPalette + 4 * index;
		table.identity[index] = from[0] == to[0] && from[1] == to[1] && from[2] == to[2];
		for (int c = 0; c < 3; c++) {
			const int o = from[c], k = to[c];
			uint8_t *map = table.channel[index][c];
			for (int h = 0; h < 256; h++) {
				if (k == o)
					map[h] = (uint8_t)h;
				else if (k < o)
					map[h] = (uint8_t)(h * k / o);
				else
					map[h] = (uint8_t)(255 - (255 - h) * (255 - k) / (255 - o));
			}
		}
	}
}

namespace {

// Output rows 2y and 2y + 1.
struct RowPair {
	uint32_t *top, *bottom;
};

inline uint32_t colorAt(const Frame &frame, int x, int y) {
	return frame.colors[frame.indices[y * frame.indexPitch + x]];
}

// (9a + 3b + 3c + d) / 16 on each byte, rounded: the bilinear weights of an
// output pixel that lies a quarter of a pixel from a's centre.
inline uint32_t blend(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
	const uint32_t even = 0x00FF00FFu;
	const uint32_t low = ((a & even) * 9 + (b & even) * 3 + (c & even) * 3 + (d & even) + 0x00080008u) >> 4;
	const uint32_t high = (((a >> 8) & even) * 9 + ((b >> 8) & even) * 3 + ((c >> 8) & even) * 3 + ((d >> 8) & even) + 0x00080008u) >> 4;
	return (low & even) | (high & even) << 8;
}

// The 2x2 block of original pixel (x, y) without HD.
inline void writeOriginal(const Frame &frame, int x, int y, const RowPair &out) {
	if (!frame.smooth) {
		const uint32_t c = colorAt(frame, x, y);
		out.top[2 * x] = out.top[2 * x + 1] = out.bottom[2 * x] = out.bottom[2 * x + 1] = c;
		return;
	}
	const int left = x > 0 ? x - 1 : x, right = x + 1 < frame.width ? x + 1 : x;
	const int up = y > 0 ? y - 1 : y, down = y + 1 < frame.height ? y + 1 : y;
	const uint32_t c = colorAt(frame, x, y);
	const uint32_t l = colorAt(frame, left, y), r = colorAt(frame, right, y);
	const uint32_t u = colorAt(frame, x, up), d = colorAt(frame, x, down);
	out.top[2 * x] = blend(c, l, u, colorAt(frame, left, up));
	out.top[2 * x + 1] = blend(c, r, u, colorAt(frame, right, up));
	out.bottom[2 * x] = blend(c, l, d, colorAt(frame, left, down));
	out.bottom[2 * x + 1] = blend(c, r, d, colorAt(frame, right, down));
}

void writeOriginalRun(const Frame &frame, int y, int x0, int x1, const RowPair &out) {
	if (frame.smooth) {
		for (int x = x0; x < x1; x++)
			writeOriginal(frame, x, y, out);
		return;
	}
	const uint8_t *indices = frame.indices + y * frame.indexPitch;
	for (int x = x0; x < x1; x++) {
		const uint32_t c = frame.colors[indices[x]];
		out.top[2 * x] = out.top[2 * x + 1] = out.bottom[2 * x] = out.bottom[2 * x + 1] = c;
	}
}


// Whether `layer` has a picture of the right size to show.
inline bool hasPicture(const Layer &layer) {
	const Picture *picture = layer.picture;
	return picture && picture->pixels && layer.original
		&& picture->width == 2 * layer.originalWidth && picture->height == 2 * layer.originalHeight;
}

// The original pixel of `layer` under screen pixel (x, y), or false when the
// layer does not reach there.
inline bool originalAt(const Layer &layer, int x, int y, int &ox, int &oy) {
	int sx = x + layer.offsetX, sy = y + layer.offsetY;
	if (sx < 0 || sy < 0)
		return false;
	if (layer.doubled) {
		sx >>= 1;
		sy >>= 1;
	}
	if (sx >= layer.originalWidth || sy >= layer.originalHeight)
		return false;
	ox = sx;
	oy = sy;
	return true;
}

// The picture's pixel for output pixel (2x + dx, 2y + dy), as stored.
inline uint32_t pictureAt(const Layer &layer, int x, int y, int dx, int dy) {
	const Picture &picture = *layer.picture;
	int hx = 2 * (x + layer.offsetX) + dx, hy = 2 * (y + layer.offsetY) + dy;
	if (layer.doubled) {
		hx >>= 1;
		hy >>= 1;
	}
	if (layer.flipX)
		hx = picture.width - 1 - hx;
	if (layer.flipY)
		hy = picture.height - 1 - hy;
	return picture.pixels[hy * picture.pitch + hx];
}

inline uint32_t faded(uint32_t pixel, const uint8_t (*map)[256], const PixelLayout &layout) {
	return layout.opaque
		| (uint32_t)map[0][(pixel >> layout.rShift) & 0xFF] << layout.rShift
		| (uint32_t)map[1][(pixel >> layout.gShift) & 0xFF] << layout.gShift
		| (uint32_t)map[2][(pixel >> layout.bShift) & 0xFF] << layout.bShift;
}

// What lies beneath output pixel (2x + dx, 2y + dy) of a pixel showing
// `index`: the layer below's HD picture or original colour there, or the
// pixel's own colour when nothing is known of it.
uint32_t beneath(const Frame &frame, int x, int y, int dx, int dy, uint8_t index) {
	const uint16_t id = frame.below ? frame.below[y * frame.sourcePitch + x] : 0;
	if (id != 0 && id < frame.layerCount) {
		const Layer &layer = frame.layers[id];
		int ox, oy;
		if (layer.original && originalAt(layer, x, y, ox, oy)) {
			const uint8_t own = layer.original[oy * layer.originalPitch + ox];
			if (!hasPicture(layer) || layer.picture->transparent)
				return frame.colors[own];
			const uint32_t pixel = pictureAt(layer, x, y, dx, dy);
			if (layer.fade && !layer.fade->identity[own])
				return faded(pixel, layer.fade->channel[own], frame.layout);
			return pixel | frame.layout.opaque;
		}
	}
	return frame.colors[index];
}

// A premultiplied pixel with alpha `a` over the opaque `under`.
inline uint32_t over(uint32_t pixel, uint32_t a, uint32_t under, const PixelLayout &layout) {
	const uint8_t shifts[3] = { layout.rShift, layout.gShift, layout.bShift };
	uint32_t out = layout.opaque;
	for (int c = 0; c < 3; c++) {
		const uint32_t top = (pixel >> shifts[c]) & 0xFF;
		const uint32_t bottom = (under >> shifts[c]) & 0xFF;
		uint32_t value = top + (bottom * (255 - a) + 127) / 255;
		if (value > 255)
			value = 255;
		out |= value << shifts[c];
	}
	return out;
}

// Pixels x0..x1 of row y from a layer whose picture is mirrored, doubled or
// transparent: pixel by pixel.
void writeLayerRunGeneral(const Frame &frame, const Layer &layer, int y, int x0, int x1, const RowPair &out) {
	const uint8_t *indices = frame.indices + y * frame.indexPitch;
	const PixelLayout &layout = frame.layout;
	for (int x = x0; x < x1; x++) {
		const uint8_t index = indices[x];
		int ox, oy;
		if (!originalAt(layer, x, y, ox, oy) || layer.original[oy * layer.originalPitch + ox] != index) {
			writeOriginal(frame, x, y, out);
			continue;
		}
		const bool fades = layer.fade && !layer.fade->identity[index];
		uint32_t *targets[4] = { &out.top[2 * x], &out.top[2 * x + 1], &out.bottom[2 * x], &out.bottom[2 * x + 1] };
		for (int i = 0; i < 4; i++) {
			const int dx = i & 1, dy = i >> 1;
			uint32_t pixel = pictureAt(layer, x, y, dx, dy);
			if (layer.picture->transparent) {
				const uint32_t a = (pixel >> layout.alphaShift) & 0xFF;
				pixel = a == 255 ? pixel | layout.opaque : over(pixel, a, beneath(frame, x, y, dx, dy, index), layout);
			}
			*targets[i] = fades ? faded(pixel, layer.fade->channel[index], layout) : pixel | layout.opaque;
		}
	}
}

// Pixels x0..x1 of row y from a doubled opaque layer (a video frame shown
// doubled, every frame in full): each pixel's 2x2 output block is one pixel
// of the picture.
void writeDoubledRun(const Frame &frame, const Layer &layer, int y, int x0, int x1, const RowPair &out) {
	const int sy = y + layer.offsetY;
	if (sy < 0 || (sy >> 1) >= layer.originalHeight) {
		writeOriginalRun(frame, y, x0, x1, out);
		return;
	}
	const uint8_t *indices = frame.indices + y * frame.indexPitch;
	const uint8_t *original = layer.original + (sy >> 1) * layer.originalPitch;
	const uint32_t *hd = layer.picture->pixels + sy * layer.picture->pitch;
	const uint32_t opaque = frame.layout.opaque;
	for (int x = x0; x < x1; x++) {
		const int sx = x + layer.offsetX;
		const uint8_t index = indices[x];
		if (sx < 0 || (sx >> 1) >= layer.originalWidth || original[sx >> 1] != index) {
			writeOriginal(frame, x, y, out);
			continue;
		}
		out.top[2 * x] = out.top[2 * x + 1] = out.bottom[2 * x] = out.bottom[2 * x + 1] = hd[sx] | opaque;
	}
}

// Pixels x0..x1 of row y, all from `layer`: the HD picture where the screen
// still shows the layer's own pixel, the original elsewhere.
void writeLayerRun(const Frame &frame, const Layer &layer, int y, int x0, int x1, const RowPair &out) {
	if (!hasPicture(layer)) {
		writeOriginalRun(frame, y, x0, x1, out);
		return;
	}
	if (layer.doubled && !layer.flipX && !layer.flipY && !layer.picture->transparent && !layer.fade) {
		writeDoubledRun(frame, layer, y, x0, x1, out);
		return;
	}
	if (layer.flipX || layer.flipY || layer.doubled || layer.picture->transparent) {
		writeLayerRunGeneral(frame, layer, y, x0, x1, out);
		return;
	}
	const Picture *picture = layer.picture;
	const int oy = y + layer.offsetY;
	if (oy < 0 || oy >= layer.originalHeight) {
		writeOriginalRun(frame, y, x0, x1, out);
		return;
	}
	const uint8_t *indices = frame.indices + y * frame.indexPitch;
	const uint8_t *original = layer.original + oy * layer.originalPitch;
	const uint32_t *hdTop = picture->pixels + 2 * oy * picture->pitch;
	const uint32_t *hdBottom = hdTop + picture->pitch;
	const uint32_t opaque = frame.layout.opaque;
	for (int x = x0; x < x1; x++) {
		const int ox = x + layer.offsetX;
		const uint8_t index = indices[x];
		if (ox < 0 || ox >= layer.originalWidth || original[ox] != index) {
			writeOriginal(frame, x, y, out);
			continue;
		}
		if (!layer.fade || layer.fade->identity[index]) {
			out.top[2 * x] = hdTop[2 * ox] | opaque;
			out.top[2 * x + 1] = hdTop[2 * ox + 1] | opaque;
			out.bottom[2 * x] = hdBottom[2 * ox] | opaque;
			out.bottom[2 * x + 1] = hdBottom[2 * ox + 1] | opaque;
		} else {
			const uint8_t (*map)[256] = layer.fade->channel[index];
			out.top[2 * x] = faded(hdTop[2 * ox], map, frame.layout);
			out.top[2 * x + 1] = faded(hdTop[2 * ox + 1], map, frame.layout);
			out.bottom[2 * x] = faded(hdBottom[2 * ox], map, frame.layout);
			out.bottom[2 * x + 1] = faded(hdBottom[2 * ox + 1], map, frame.layout);
		}
	}
}

Rect clipped(const Frame &frame, const Rect &area) {
	Rect r = area;
	if (r.left < 0)
		r.left = 0;
	if (r.top < 0)
		r.top = 0;
	if (r.right > frame.width)
		r.right = frame.width;
	if (r.bottom > frame.height)
		r.bottom = frame.height;
	return r;
}

} // End of anonymous namespace

void compose(const Frame &frame, const Rect &area, uint32_t *out, int outPitch) {
	const Rect r = clipped(frame, area);
	for (int y = r.top; y < r.bottom; y++) {
		const RowPair rows = { out + 2 * y * outPitch, out + (2 * y + 1) * outPitch };
		const uint16_t *sources = frame.sources + y * frame.sourcePitch;
		int x = r.left;
		while (x < r.right) {
			const uint16_t source = sources[x];
			int end = x + 1;
			while (end < r.right && sources[end] == source)
				end++;
			if (source != 0 && source < frame.layerCount)
				writeLayerRun(frame, frame.layers[source], y, x, end, rows);
			else
				writeOriginalRun(frame, y, x, end, rows);
			x = end;
		}
	}
}

void doubleSharp(const Frame &frame, const Rect &area, uint32_t *out, int outPitch) {
	const Rect r = clipped(frame, area);
	for (int y = r.top; y < r.bottom; y++) {
		const uint8_t *indices = frame.indices + y * frame.indexPitch;
		uint32_t *top = out + 2 * y * outPitch;
		uint32_t *bottom = top + outPitch;
		for (int x = r.left; x < r.right; x++) {
			const uint32_t c = frame.colors[indices[x]];
			top[2 * x] = top[2 * x + 1] = bottom[2 * x] = bottom[2 * x + 1] = c;
		}
	}
}

} // End of namespace Hd
} // End of namespace Neverhood

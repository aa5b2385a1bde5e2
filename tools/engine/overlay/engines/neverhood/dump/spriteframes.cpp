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

#include "neverhood/dump/spriteframes.h"

#include <string.h>

namespace Neverhood {
namespace Dump {

namespace {

const size_t kPaletteBytes = 1024;
const size_t kFrameRecordBytes = 32;
const size_t kAnimListEntryBytes = 8;

uint16_t u16(const uint8_t *p) {
	return (uint16_t)(p[0] | p[1] << 8);
}

uint32_t u32(const uint8_t *p) {
	return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// Whether `length` bytes from `offset` lie within `size`, without overflow.
bool fits(size_t offset, size_t length, size_t size) {
	return offset <= size && length <= size - offset;
}

// Calls `visit` with the index of each of the (up to eight) pixels around
// pixel `i` of a `width` x `height` picture.
template<typename Visit>
void forNeighbours(size_t i, int width, int height, Visit visit) {
	const int x = (int)(i % width), y = (int)(i / width);
	for (int dy = -1; dy <= 1; dy++)
		for (int dx = -1; dx <= 1; dx++) {
			const int nx = x + dx, ny = y + dy;
			if ((dx || dy) && nx >= 0 && ny >= 0 && nx < width && ny < height)
				visit((size_t)ny * width + nx);
		}
}

enum BitmapFlags {
	kRunLength = 1,
	kHasDimensions = 2,
	kHasPosition = 4,
	kHasPalette = 8,
	kHasImage = 16
};

} // End of anonymous namespace

AnimationReader::AnimationReader()
	: _data(nullptr), _size(0), _spriteData(0), _frameList(nullptr), _frameCount(0), _palette(nullptr) {
}

AnimationReader::Result AnimationReader::open(const uint8_t *data, size_t size, uint32_t hash) {
	*this = AnimationReader();
	if (!fits(0, 12, size))
		return kMalformed;
	const uint16_t animCount = u16(data);
	const uint16_t animInfoStart = u16(data + 2);
	const uint32_t spriteData = u32(data + 4);
	const uint32_t paletteData = u32(data + 8);
	if (!fits(12, animCount * kAnimListEntryBytes, size))
		return kMalformed;
	const uint8_t *entry = nullptr;
	for (uint16_t i = 0; i < animCount && !entry; i++)
		if (u32(data + 12 + i * kAnimListEntryBytes) == hash)
			entry = data + 12 + i * kAnimListEntryBytes;
	if (!entry)
		return kNotListed;
	const uint16_t frameCount = u16(entry + 4);
	const size_t frameList = (size_t)animInfoStart + u16(entry + 6);
	if (!fits(frameList, frameCount * kFrameRecordBytes, size))
		return kMalformed;
	if (paletteData > 0 && !fits(paletteData, kPaletteBytes, size))
		return kMalformed;
	_data = data;
	_size = size;
	_spriteData = spriteData;
	_frameList = data + frameList;
	_frameCount = frameCount;
	_palette = paletteData > 0 ? data + paletteData : nullptr;
	return kOpened;
}

const uint8_t *AnimationReader::frameRecord(int index) const {
	return index >= 0 && index < _frameCount ? _frameList + index * kFrameRecordBytes : nullptr;
}

bool AnimationReader::frameSize(int index, int &width, int &height) const {
	width = height = 0;
	const uint8_t *record = frameRecord(index);
	if (!record)
		return false;
	// Signed, as the engine reads them; a negative size draws nothing
	const int16_t w = (int16_t)u16(record + 10), h = (int16_t)u16(record + 12);
	if (w <= 0 || h <= 0)
		return true;
	if (w * h > kLargestPicture)
		return false;
	width = w;
	height = h;
	return true;
}

bool AnimationReader::decodeFrame(int index, uint8_t *indices) const {
	const uint8_t *record = frameRecord(index);
	int width, height;
	if (!frameSize(index, width, height) || width == 0)
		return false;
	const size_t offset = (size_t)_spriteData + u32(record + 28);
	if (offset >= _size)
		return false;
	return decodeRunLength(_data + offset, _size - offset, width, height, indices);
}

bool parseBitmap(const uint8_t *data, size_t size, BitmapInfo &info) {
	memset(&info, 0, sizeof(info));
	if (!fits(0, 2, size))
		return false;
	const uint16_t flags = u16(data);
	size_t at = 2;
	info.runLength = (flags & kRunLength) != 0;
	info.width = info.height = 1;
	if (flags & kHasDimensions) {
		if (!fits(at, 4, size))
			return false;
		info.width = (int16_t)u16(data + at);
		info.height = (int16_t)u16(data + at + 2);
		if (info.width * info.height > kLargestPicture)
			return false;
		at += 4;
	}
	if (flags & kHasPosition) {
		if (!fits(at, 4, size))
			return false;
		at += 4;
	}
	if (flags & kHasPalette) {
		if (!fits(at, kPaletteBytes, size))
			return false;
		info.palette = data + at;
		at += kPaletteBytes;
	}
	if (flags & kHasImage) {
		info.pixels = data + at;
		info.pixelBytes = size - at;
	}
	return true;
}

bool decodeBitmap(const BitmapInfo &info, uint8_t *indices) {
	if (!info.pixels || info.width <= 0 || info.height <= 0)
		return false;
	if (info.runLength)
		return decodeRunLength(info.pixels, info.pixelBytes, info.width, info.height, indices);
	// Rows padded to 4 bytes, as the engine reads them
	const size_t pitch = ((size_t)info.width + 3) & ~(size_t)3;
	if (!fits(0, pitch * (info.height - 1) + info.width, info.pixelBytes))
		return false;
	for (int y = 0; y < info.height; y++)
		memcpy(indices + (size_t)y * info.width, info.pixels + y * pitch, info.width);
	return true;
}

bool decodeRunLength(const uint8_t *data, size_t size, int width, int height, uint8_t *indices) {
	memset(indices, 0, (size_t)width * height);
	size_t at = 0;
	if (!fits(at, 4, size))
		return false;
	int16_t rows = (int16_t)u16(data);
	uint16_t chunks = u16(data + 2);
	at += 4;
	int y = 0;
	do {
		if (chunks == 0) {
			// Rows left as they are
			if (rows < 0)
				return false;
			y += rows;
		} else {
			for (; rows > 0; rows--, y++) {
				for (uint16_t chunk = 0; chunk < chunks; chunk++) {
					if (!fits(at, 4, size))
						return false;
					const int16_t skip = (int16_t)u16(data + at), copy = (int16_t)u16(data + at + 2);
					at += 4;
					if (y >= height || skip < 0 || copy < 0 || skip + copy > width || !fits(at, copy, size))
						return false;
					memcpy(indices + (size_t)y * width + skip, data + at, copy);
					at += copy;
				}
			}
		}
		// The engine reads one more group header after the last; where the
		// data ends instead, the picture ends too
		if (!fits(at, 4, size))
			break;
		rows = (int16_t)u16(data + at);
		chunks = u16(data + at + 2);
		at += 4;
	} while (rows > 0);
	return true;
}

void colourAndMask(const uint8_t *indices, int width, int height, const uint8_t *palette, uint8_t *rgb, uint8_t *mask) {
	const size_t count = (size_t)width * height;
	// Breadth first from the visible pixels: each transparent pixel takes the
	// mean of its neighbours (all eight) that were filled in an earlier
	// round, so the colours of the edge spread outwards ring by ring
	uint32_t *ring = new uint32_t[count];
	uint32_t *next = new uint32_t[count];
	uint8_t *round = new uint8_t[count]; // 0: not filled yet; 1: visible; 2: filled
	size_t ringSize = 0;
	for (size_t i = 0; i < count; i++) {
		const uint8_t index = indices[i];
		mask[i] = index ? 255 : 0;
		round[i] = index ? 1 : 0;
		rgb[3 * i] = palette[4 * index];
		rgb[3 * i + 1] = palette[4 * index + 1];
		rgb[3 * i + 2] = palette[4 * index + 2];
		if (index)
			ring[ringSize++] = (uint32_t)i;
	}
	if (ringSize == 0)
		memset(rgb, 0, count * 3);
	while (ringSize > 0) {
		// The pixels next to the ring that are still empty
		size_t nextSize = 0;
		for (size_t r = 0; r < ringSize; r++)
			forNeighbours(ring[r], width, height, [&](size_t n) {
				if (round[n] == 0) {
					round[n] = 3; // taken into the next ring
					next[nextSize++] = (uint32_t)n;
				}
			});
		for (size_t r = 0; r < nextSize; r++) {
			unsigned sum[3] = { 0, 0, 0 }, filled = 0;
			forNeighbours(next[r], width, height, [&](size_t n) {
				if (round[n] == 1 || round[n] == 2) {
					for (int c = 0; c < 3; c++)
						sum[c] += rgb[3 * n + c];
					filled++;
				}
			});
			for (int c = 0; c < 3; c++)
				rgb[3 * next[r] + c] = (uint8_t)((sum[c] + filled / 2) / filled);
		}
		for (size_t r = 0; r < nextSize; r++)
			round[next[r]] = 2;
		uint32_t *swap = ring;
		ring = next;
		next = swap;
		ringSize = nextSize;
	}
	delete[] ring;
	delete[] next;
	delete[] round;
}

} // End of namespace Dump
} // End of namespace Neverhood

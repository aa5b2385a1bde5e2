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

// libpng's and libjpeg's own headers.
#define FORBIDDEN_SYMBOL_ALLOW_ALL

#include "neverhood/hd/picturefile.h"

#include "common/fs.h"
#include "common/stream.h"

#include <png.h>
#include <setjmp.h>
#include <stdio.h>
#include <string.h>
#include <jpeglib.h>

namespace Neverhood {
namespace Hd {

// Far larger than any picture of a 1280x960 game.
static const int64 kMaxFileSize = 256 << 20;

bool readWholeFile(const Common::String &path, byte *&bytes, uint32 &size) {
	bytes = nullptr;
	size = 0;
	Common::FSNode node(path);
	if (!node.exists() || node.isDirectory())
		return false;
	Common::SeekableReadStream *stream = node.createReadStream();
	if (!stream)
		return false;
	const int64 length = stream->size();
	if (length > 0 && length < kMaxFileSize) {
		bytes = new byte[length];
		if (stream->read(bytes, length) == (uint32)length) {
			size = (uint32)length;
		} else {
			delete[] bytes;
			bytes = nullptr;
		}
	}
	delete stream;
	return bytes != nullptr;
}

static uint32 *readPng(const Common::String &path, int width, int height, const PixelLayout &layout, bool premultiplied) {
	byte *file;
	uint32 size;
	if (!readWholeFile(path, file, size))
		return nullptr;
	uint32 *pixels = nullptr;
	png_image image;
	memset(&image, 0, sizeof(image));
	image.version = PNG_IMAGE_VERSION;
	if (png_image_begin_read_from_memory(&image, file, size)) {
		if ((int)image.width == width && (int)image.height == height) {
			// 8-bit RGBA as stored: no gamma or alpha conversion of the values
			image.format = PNG_FORMAT_RGBA;
			byte *rgba = new byte[(size_t)width * height * 4];
			if (png_image_finish_read(&image, nullptr, rgba, 0, nullptr)) {
				pixels = new uint32[(size_t)width * height];
				for (size_t i = 0; i < (size_t)width * height; i++) {
					const byte *p = rgba + 4 * i;
					pixels[i] = layout.pack(p[0], p[1], p[2]);
					if (premultiplied)
						pixels[i] = (pixels[i] & ~layout.opaque & ~((uint32)0xFF << layout.alphaShift)) | (uint32)p[3] << layout.alphaShift;
				}
			}
			delete[] rgba;
		}
		png_image_free(&image);
	}
	delete[] file;
	return pixels;
}

uint32 *readOpaquePng(const Common::String &path, int width, int height, const PixelLayout &layout) {
	return readPng(path, width, height, layout, false);
}

uint32 *readPremultipliedPng(const Common::String &path, int width, int height, const PixelLayout &layout) {
	return readPng(path, width, height, layout, true);
}

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not
// return: jump back to the reader, which gives up on the file. A warning
// (a file cut short, corrupt data) decodes to a half picture: given up on too.
struct JpegError {
	jpeg_error_mgr manager;
	jmp_buf back;
	bool warned;
};

void jpegFailed(j_common_ptr info) {
	longjmp(reinterpret_cast<JpegError *>(info->err)->back, 1);
}

void jpegMessage(j_common_ptr info, int level) {
	if (level < 0)
		reinterpret_cast<JpegError *>(info->err)->warned = true;
}

// Decodes `file` into `pixels` (allocated here); false on any error. Kept
// free of objects with destructors, as longjmp skips them.
bool decodeJpeg(const byte *file, uint32 size, int width, int height, const PixelLayout &layout, uint32 *&pixels, byte *&row) {
	jpeg_decompress_struct info;
	JpegError error;
	info.err = jpeg_std_error(&error.manager);
	error.manager.error_exit = jpegFailed;
	error.manager.emit_message = jpegMessage;
	error.warned = false;
	if (setjmp(error.back)) {
		jpeg_destroy_decompress(&info);
		return false;
	}
	jpeg_create_decompress(&info);
	jpeg_mem_src(&info, const_cast<byte *>(file), size);
	if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || (int)info.image_width != width || (int)info.image_height != height) {
		jpeg_destroy_decompress(&info);
		return false;
	}
	info.out_color_space = JCS_RGB;
	jpeg_start_decompress(&info);
	if (info.output_components != 3) {
		jpeg_destroy_decompress(&info);
		return false;
	}
	pixels = new uint32[(size_t)width * height];
	row = new byte[(size_t)width * 3];
	while (info.output_scanline < info.output_height) {
		const int y = info.output_scanline;
		JSAMPROW rows[1] = { row };
		if (jpeg_read_scanlines(&info, rows, 1) != 1) {
			jpeg_destroy_decompress(&info);
			return false;
		}
		uint32 *out = pixels + (size_t)y * width;
		for (int x = 0; x < width; x++)
			out[x] = layout.pack(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
	}
	jpeg_finish_decompress(&info);
	jpeg_destroy_decompress(&info);
	return !error.warned;
}

} // End of anonymous namespace

uint32 *readJpeg(const Common::String &path, int width, int height, const PixelLayout &layout) {
	byte *file;
	uint32 size;
	if (!readWholeFile(path, file, size))
		return nullptr;
	uint32 *pixels = nullptr;
	byte *row = nullptr;
	const bool decoded = decodeJpeg(file, size, width, height, layout, pixels, row);
	delete[] row;
	delete[] file;
	if (!decoded) {
		delete[] pixels;
		return nullptr;
	}
	return pixels;
}

} // End of namespace Hd
} // End of namespace Neverhood

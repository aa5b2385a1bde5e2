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

// libpng and the system's file calls
#define FORBIDDEN_SYMBOL_ALLOW_ALL

#include "neverhood/dump/dumpfiles.h"

#include <errno.h>
#include <png.h>
#include <setjmp.h>
#include <stdio.h>
#include <sys/stat.h>
#include <zlib.h>

namespace Neverhood {
namespace Dump {

namespace {

Common::String partName(const Common::String &path) {
	return path + ".part";
}

// Moves the finished file in place, or removes it.
bool finish(const Common::String &part, const Common::String &path, bool written) {
	if (written && rename(part.c_str(), path.c_str()) == 0)
		return true;
	remove(part.c_str());
	return false;
}

// Called by libpng on an error: back to the setjmp in writePngStream.
void onPngError(png_structp png, png_const_charp) {
	png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {
}

// Only plain data in here: libpng leaves it by longjmp on an error.
bool writePngStream(FILE *file, const uint8_t *pixels, int width, int height, int channels) {
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
	if (!png)
		return false;
	png_infop info = png_create_info_struct(png);
	if (!info || setjmp(png_jmpbuf(png))) {
		png_destroy_write_struct(&png, &info);
		return false;
	}
	png_init_io(png, file);
	png_set_compression_level(png, Z_BEST_SPEED);
	png_set_IHDR(png, info, width, height, 8, channels == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB,
		PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	for (int y = 0; y < height; y++)
		png_write_row(png, pixels + (size_t)y * width * channels);
	png_write_end(png, info);
	png_destroy_write_struct(&png, &info);
	return true;
}

} // End of anonymous namespace

bool makeFolder(const Common::String &path) {
	if (path.empty() || isFolder(path))
		return !path.empty();
	for (uint i = 1; i < path.size(); i++) {
		if (path[i] != '/')
			continue;
		const Common::String parent(path.c_str(), i);
		if (mkdir(parent.c_str(), 0777) != 0 && errno != EEXIST)
			return false;
	}
	return (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) && isFolder(path);
}

bool isFolder(const Common::String &path) {
	struct stat status;
	return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool writeFile(const Common::String &path, const void *data, size_t size) {
	const Common::String part = partName(path);
	FILE *file = fopen(part.c_str(), "wb");
	if (!file)
		return false;
	bool written = fwrite(data, 1, size, file) == size;
	written = fclose(file) == 0 && written;
	return finish(part, path, written);
}

bool writePng(const Common::String &path, const uint8_t *pixels, int width, int height, int channels) {
	const Common::String part = partName(path);
	FILE *file = fopen(part.c_str(), "wb");
	if (!file)
		return false;
	bool written = writePngStream(file, pixels, width, height, channels);
	written = fclose(file) == 0 && written;
	return finish(part, path, written);
}

bool readExactly(const Common::String &path, void *data, size_t size) {
	FILE *file = fopen(path.c_str(), "rb");
	if (!file)
		return false;
	char extra;
	const bool whole = fread(data, 1, size, file) == size && fread(&extra, 1, 1, file) == 0;
	fclose(file);
	return whole;
}

Common::String hashName(uint32_t hash) {
	return Common::String::format("%08X", hash);
}

} // End of namespace Dump
} // End of namespace Neverhood

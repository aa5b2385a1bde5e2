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

#ifndef NEVERHOOD_DUMP_DUMPFILES_H
#define NEVERHOOD_DUMP_DUMPFILES_H

// Writing a dump folder. The pipeline that reads it watches it while the
// engine writes: every file appears under its name only once complete
// (written beside it and renamed), so no half picture is ever taken for a
// whole one.

#include "common/str.h"

#include <stddef.h>
#include <stdint.h>

namespace Neverhood {
namespace Dump {

/** Makes the folder and any missing parents; false when it cannot. */
bool makeFolder(const Common::String &path);

/** Whether `path` is a folder. */
bool isFolder(const Common::String &path);

/** Writes `size` bytes to `path` in one step; false when it cannot. */
bool writeFile(const Common::String &path, const void *data, size_t size);

/**
 * Writes a picture of `width` x `height` pixels of `channels` bytes (1: grey,
 * 3: red, green, blue), rows from the top, as an 8-bit PNG file in one step,
 * favouring speed over size (the files are read once and deleted).
 */
bool writePng(const Common::String &path, const uint8_t *pixels, int width, int height, int channels);

/** Reads exactly `size` bytes from `path`; false for a file of another size. */
bool readExactly(const Common::String &path, void *data, size_t size);

/** The name of a resource in the dump: its hash as 8 upper-case hex digits. */
Common::String hashName(uint32_t hash);

} // End of namespace Dump
} // End of namespace Neverhood

#endif

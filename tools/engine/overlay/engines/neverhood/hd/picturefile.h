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

#ifndef NEVERHOOD_HD_PICTUREFILE_H
#define NEVERHOOD_HD_PICTUREFILE_H

#include "common/str.h"

#include "neverhood/hd/compositor.h"

namespace Neverhood {
namespace Hd {

// Reading HD picture files into the output layout. Each returns the pixels
// (width x height, owned by the caller, delete[]) or null for a missing,
// unreadable, corrupt or wrongly sized file; none of them ever ends the game.

/** An opaque PNG picture. */
uint32 *readOpaquePng(const Common::String &path, int width, int height, const PixelLayout &layout);

/**
 * A PNG picture with transparency whose colours are premultiplied by their
 * alpha, kept so: the alpha goes to the layout's alphaShift.
 */
uint32 *readPremultipliedPng(const Common::String &path, int width, int height, const PixelLayout &layout);

/** An opaque JPEG picture. */
uint32 *readJpeg(const Common::String &path, int width, int height, const PixelLayout &layout);

/** The file's bytes, or false when it is missing, a folder, empty, too large or unreadable. */
bool readWholeFile(const Common::String &path, byte *&bytes, uint32 &size);

} // End of namespace Hd
} // End of namespace Neverhood

#endif

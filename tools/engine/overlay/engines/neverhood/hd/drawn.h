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

#ifndef NEVERHOOD_HD_DRAWN_H
#define NEVERHOOD_HD_DRAWN_H

#include "graphics/surface.h"

#include "neverhood/hd/renderer.h"

namespace Neverhood {

class AnimResource;
class Screen;
class SpriteResource;

namespace Hd {

// What the game's resources tell the renderer and the palette recorder of
// `screen` (either may be absent) when it draws them.

/** A bitmap drawn as a background: its HD picture by the bitmap's hash. */
Drawn backgroundDrawn(SpriteResource &bitmap);

/**
 * `surface` now holds a bitmap drawn as a sprite, with the flips given:
 * frame 0 of the group named by its hash.
 */
void noteSpriteDrawn(Screen *screen, const Graphics::Surface *surface, SpriteResource &bitmap, bool flipX, bool flipY);

/**
 * `surface` now holds frame `frameIndex` of `animation`, drawn with the
 * flips given. The animation's colour replacement (setRepl) is undone in
 * what the renderer keeps of it, so that the replaced pixels, which the HD
 * picture does not show, keep the original.
 */
void noteAnimationFrame(Screen *screen, const Graphics::Surface *surface, AnimResource &animation,
	uint frameIndex, bool flipX, bool flipY);

} // End of namespace Hd
} // End of namespace Neverhood

#endif

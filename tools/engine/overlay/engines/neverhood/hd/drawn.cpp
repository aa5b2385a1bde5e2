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

#include "neverhood/hd/drawn.h"
#include "neverhood/hd/recordedpalettes.h"
#include "neverhood/resource.h"
#include "neverhood/screen.h"

namespace Neverhood {
namespace Hd {

static Drawn bitmapDrawn(SpriteResource &bitmap, PictureKind kind) {
	Drawn drawn;
	drawn.kind = kind;
	drawn.hash = bitmap.getFileHash();
	drawn.frame = 0;
	drawn.width = bitmap.getDimensions().width;
	drawn.height = bitmap.getDimensions().height;
	drawn.palette = bitmap.getPalette();
	drawn.pixels = nullptr;
	drawn.pitch = 0;
	drawn.flipX = drawn.flipY = false;
	drawn.doubled = false;
	return drawn;
}

Drawn backgroundDrawn(SpriteResource &bitmap) {
	return bitmapDrawn(bitmap, kBackgroundPictures);
}

void noteSpriteDrawn(Screen *screen, const Graphics::Surface *surface, SpriteResource &bitmap, bool flipX, bool flipY) {
	if (!screen)
		return;
	if (PaletteRecorder *recorder = screen->paletteRecorder())
		if (!bitmap.getPalette())
			recorder->shown(bitmap.getFileHash());
	if (Renderer *renderer = screen->hdRenderer()) {
		Drawn drawn = bitmapDrawn(bitmap, kSpritePictures);
		drawn.flipX = flipX;
		drawn.flipY = flipY;
		renderer->noteDrawn(surface, drawn);
	}
}

void noteAnimationFrame(Screen *screen, const Graphics::Surface *surface, AnimResource &animation,
		uint frameIndex, bool flipX, bool flipY) {
	if (!screen)
		return;
	if (PaletteRecorder *recorder = screen->paletteRecorder())
		if (!animation.getPaletteData())
			recorder->shown(animation.getFileHash());
	Renderer *renderer = screen->hdRenderer();
	if (!renderer)
		return;
	const NDrawRect &size = animation.getFrameInfo(frameIndex).drawOffset;
	Drawn drawn;
	drawn.kind = kSpritePictures;
	drawn.hash = animation.getFileHash();
	drawn.frame = frameIndex;
	drawn.width = size.width;
	drawn.height = size.height;
	drawn.palette = animation.getPaletteData();
	drawn.pixels = nullptr;
	drawn.pitch = 0;
	drawn.flipX = flipX;
	drawn.flipY = flipY;
	drawn.doubled = false;
	Graphics::Surface unreplaced;
	if (animation.replacesColor() && size.width > 0 && size.height > 0) {
		unreplaced.create(size.width, size.height, Graphics::PixelFormat::createFormatCLUT8());
		animation.setReplEnabled(false);
		animation.draw(frameIndex, &unreplaced, flipX, flipY);
		animation.setReplEnabled(true);
		drawn.pixels = (const byte *)unreplaced.getPixels();
		drawn.pitch = unreplaced.pitch;
	}
	renderer->noteDrawn(surface, drawn);
	renderer->noteAnimation(drawn.hash, animation);
	unreplaced.free();
}

} // End of namespace Hd
} // End of namespace Neverhood

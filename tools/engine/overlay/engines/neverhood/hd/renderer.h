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

#ifndef NEVERHOOD_HD_RENDERER_H
#define NEVERHOOD_HD_RENDERER_H

#include "common/array.h"
#include "common/hashmap.h"
#include "common/list.h"
#include "common/mutex.h"
#include "common/rect.h"
#include "common/str.h"
#include "graphics/pixelformat.h"
#include "graphics/surface.h"

#include "neverhood/hd/compositor.h"
#include "neverhood/hd/picturestore.h"

class OSystem;

namespace Neverhood {

class AnimResource;

namespace Hd {

struct Origin;

/** What the game drew into a surface, as far as its HD picture goes. */
struct Drawn {
	PictureKind kind;
	uint32 hash;  // bitmap, animation or video
	uint32 frame; // animation or video frame; 0 for a bitmap
	int width, height;
	// Its own palette, or null (backgrounds fade with the palette in force
	// from it; sprites are compared with their picture's palette instead).
	const byte *palette;
	// The original as its HD picture shows it, `pitch` bytes a row, when that
	// is not what the surface now holds (the game replaced a colour while
	// drawing); null: the surface's pixels.
	const byte *pixels;
	int pitch;
	bool flipX, flipY;
	bool doubled; // shown at twice its size (videos)
};

/**
 * Shows the game at twice its size, with HD pictures in place of the
 * original ones where they exist.
 *
 * The game keeps composing its 640x480 8-bit screen as it always has. Beside
 * it the renderer keeps, for every screen pixel, the layer it came from and
 * the layer it covered: an original picture (a background bitmap, a sprite's
 * animation frame or bitmap, a video frame) drawn at some offset, mirrored
 * or doubled as the game drew it. At each frame the changed areas are
 * composed again at 2x from the 8-bit screen, those layers and their HD
 * pictures (see compositor.h), and sent to the backend. A sprite's picture
 * is shown only while the palette in force is the one it was made in, and
 * its soft edges blend over the layer it covered. Pictures are read off the
 * frame path where they can be (animation frames with their animation, video
 * frames a few frames ahead), and looked for again every few seconds so that
 * pictures made while the game runs appear.
 */
class Renderer {
public:
	Renderer(OSystem *system, const Common::String &pictureFolder, const Common::String &spriteFolder,
		const Common::String &videoFolder, bool smooth);
	~Renderer();

	/** The 4-byte format to ask the backend for: the first one it offers. */
	static Graphics::PixelFormat chooseFormat(OSystem *system);

	// What the game draws into its surfaces.

	/** `surface` now holds `drawn`, from its top left corner. */
	void noteDrawn(const Graphics::Surface *surface, const Drawn &drawn);
	/**
	 * The game draws frames of `animation` (known by `hash`): their pictures
	 * are read ahead, off the frame path, while it does.
	 */
	void noteAnimation(uint32 hash, const AnimResource &animation);
	/**
	 * `surface` holds frame `frame` of video `hash` (`length` frames, each
	 * width x height), shown doubled or not; the frames after it are read
	 * ahead, those at its start after its last (the game loops videos).
	 */
	void noteVideoFrame(const Graphics::Surface *surface, uint32 hash, uint32 frame, uint32 length, int width, int height, bool doubled);
	/** The video whose frames `surface` holds stopped: its frames are let go. */
	void forgetVideo(const Graphics::Surface *surface);
	/** `surface` no longer holds what was noted (cleared, drawn anew, gone). */
	void forget(const Graphics::Surface *surface);
	/** The layer id for pixels blitted from `surface` with the given source offset (0: none). */
	uint16 layerFor(const Graphics::Surface *surface, int offsetX, int offsetY);

	// What the game draws onto the screen.

	/**
	 * The game blitted `area` of the screen from `source` (whose first pixel
	 * lands at the area's corner): the pixels it wrote came from `layer`.
	 * Unless `opaque`, pixels of `transparentIndex` were not written.
	 */
	void noteBlit(uint16 layer, const Common::Rect &area, const byte *source, int sourcePitch, bool opaque, byte transparentIndex);
	/** The screen shows `surface` doubled, its first pixel at left, top. */
	void noteDoubledBlit(const Graphics::Surface *surface, int left, int top);
	/** `area` of the screen was drawn from something without a layer. */
	void noteUnlayered(const Common::Rect &area);
	/** The whole screen was cleared. */
	void clear();

	/** The game's palette in force (256 entries of 4 bytes). */
	void setPalette(const byte *palette);

	/**
	 * Composes the screen's changed areas (or all of it when something forces
	 * that) and sends them to the backend.
	 */
	void present(const Graphics::Surface &screen, const Common::List<Common::Rect> &changed, bool everything);

	/**
	 * Called before the game's blits of a frame. True when the layers were
	 * rebuilt: the game must then blit everything it shows again.
	 */
	bool beginFrame();

	/** The frame as last shown, 1280x960 in the backend's format. */
	const Graphics::Surface &frame() const { return _frame; }

private:
	struct SurfaceHash {
		uint operator()(const Graphics::Surface *surface) const {
			const uint64 bits = (uint64)(uintptr)surface;
			return (uint)(bits ^ (bits >> 32));
		}
	};
	typedef Common::HashMap<const Graphics::Surface *, Origin *, SurfaceHash> OriginMap;

	// Frames of an animation read ahead, and when it was last drawn.
	struct Animation {
		Common::Array<Common::Point> sizes;
		uint32 lastDrawn;
	};
	typedef Common::HashMap<uint32, Animation> AnimationMap;

	void destroy(Origin *origin);
	void updateFade(Origin *origin);
	void updateMatch(Origin *origin);
	/** The picture a layer of `origin` shows: none while a sprite's palette is not the one in force. */
	static const Picture *shownPicture(const Origin *origin);
	void refreshLayers();
	/** Whether the picture of `origin` arrived since it was last composed. */
	bool pictureArrived(Origin *origin);
	void letGoOfIdleAnimations();
	PictureStore *storeOf(PictureKind kind);
	void wantVideoFrames(uint32 hash, uint32 first, uint32 length, int width, int height);
	void letGoOfVideoFrames();

	OSystem *_system;
	Graphics::PixelFormat _format;
	PixelLayout _layout;
	bool _smooth;
	PictureStore *_pictures;
	PictureStore *_sprites;
	PictureStore *_videoFrames;
	AnimationMap _animations;
	uint32 _nextIdleCheck;
	// The video frames read ahead: `_videoFrameCount` from `_videoFirst` of
	// `_video`, wrapping at its `_videoLength`.
	uint32 _video, _videoFirst, _videoFrameCount, _videoLength;
	int _videoWidth, _videoHeight;

	OriginMap _origins;               // what each surface now holds
	Common::Array<Origin *> _retired; // forgotten, but layers may still name them
	uint32 _retiredBytes;             // the size of their snapshots
	uint32 _nextSerial;

	Common::Array<Layer> _layers;      // by layer id; 0: none
	Common::Array<Origin *> _layerKeys; // the origin of each layer
	Common::HashMap<uint64, uint16> _layerIds;
	bool _resetRequest;

	byte _palette[1024];
	bool _havePalette;
	uint32 _colors[256];
	uint16 *_sources; // the layer of each screen pixel, 640x480
	uint16 *_below;   // the layer each screen pixel covered, 640x480
	Graphics::Surface _frame;
	bool _composeAll;
};

} // End of namespace Hd
} // End of namespace Neverhood

#endif

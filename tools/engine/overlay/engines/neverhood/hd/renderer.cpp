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

#include "neverhood/hd/renderer.h"
#include "neverhood/hd/picturestore.h"
#include "neverhood/resource.h"

#include "common/system.h"

namespace Neverhood {
namespace Hd {

static const int kWidth = 640;
static const int kHeight = 480;
// Forgotten origins kept for the layers that may still name them; past this
// many the layers are rebuilt (the game redraws all it shows). Every new
// frame of an animated sprite retires one: enough for a few seconds of a
// busy scene. Their snapshots are bounded too (video frames are large).
static const uint kMaxRetired = 256;
static const uint32 kMaxRetiredBytes = 16 << 20;
// The frames of an animation stay read while it was drawn this recently.
static const uint32 kAnimationIdleMillis = 10000;
// Video frames read ahead of the one shown.
static const uint32 kVideoFramesAhead = 8;

// What a surface was drawn from (a bitmap, an animation frame, a video frame),
// and its pixels as drawn, to tell them from whatever the game draws over
// them later.
struct Origin {
	uint32 serial;
	PictureKind kind;
	uint32 hash, frame;
	int width, height;
	byte *pixels;
	bool hasPalette;
	byte palette[1024];
	FadeTable *fade; // null while the palette in force is the original one
	const StoredPicture *stored;
	bool wantsPicture; // holds a want() of its picture
	const uint32 *composed; // the picture's pixels when last composed
	bool flipX, flipY, doubled;
	// Sprites: the indices the frame shows (one bit each), and whether the
	// palette in force is the picture's own on all of them.
	uint32 used[8];
	bool paletteMatches;
};

Renderer::Renderer(OSystem *system, const Common::String &pictureFolder, const Common::String &spriteFolder,
		const Common::String &videoFolder, bool smooth)
	: _system(system), _format(system->getScreenFormat()), _smooth(smooth), _nextIdleCheck(0),
	  _video(0), _videoFirst(0), _videoFrameCount(0), _videoLength(0), _videoWidth(0), _videoHeight(0),
	  _retiredBytes(0), _nextSerial(1), _resetRequest(false), _composeAll(true) {
	_layout.rShift = _format.rShift;
	_layout.gShift = _format.gShift;
	_layout.bShift = _format.bShift;
	_layout.opaque = _format.aLoss < 8 ? (uint32)(0xFF >> _format.aLoss) << _format.aShift : 0;
	// Transparency goes to the byte that holds no colour.
	_layout.alphaShift = 48 - _layout.rShift - _layout.gShift - _layout.bShift;
	_pictures = new PictureStore(pictureFolder, _layout, kBackgroundPictures);
	_sprites = new PictureStore(spriteFolder, _layout, kSpritePictures);
	_videoFrames = new PictureStore(videoFolder, _layout, kVideoFrames);
	_sources = new uint16[kWidth * kHeight];
	_below = new uint16[kWidth * kHeight];
	memset(_sources, 0, kWidth * kHeight * sizeof(uint16));
	memset(_below, 0, kWidth * kHeight * sizeof(uint16));
	memset(_palette, 0, sizeof(_palette));
	_havePalette = false;
	memset(_colors, 0, sizeof(_colors));
	_frame.create(2 * kWidth, 2 * kHeight, _format);
	_layers.push_back(Layer());
	_layerKeys.push_back(nullptr);
}

Renderer::~Renderer() {
	for (OriginMap::iterator it = _origins.begin(); it != _origins.end(); ++it)
		destroy(it->_value);
	for (uint i = 0; i < _retired.size(); i++)
		destroy(_retired[i]);
	for (AnimationMap::iterator it = _animations.begin(); it != _animations.end(); ++it)
		for (uint i = 0; i < it->_value.sizes.size(); i++)
			_sprites->release(it->_key, i);
	letGoOfVideoFrames();
	delete _pictures;
	delete _sprites;
	delete _videoFrames;
	delete[] _sources;
	delete[] _below;
	_frame.free();
}

Graphics::PixelFormat Renderer::chooseFormat(OSystem *system) {
	Common::List<Graphics::PixelFormat> formats = system->getSupportedFormats();
	for (Common::List<Graphics::PixelFormat>::iterator f = formats.begin(); f != formats.end(); ++f)
		if (f->bytesPerPixel == 4 && f->rLoss == 0 && f->gLoss == 0 && f->bLoss == 0)
			return *f;
	return Graphics::PixelFormat(4, 8, 8, 8, 8, 24, 16, 8, 0);
}

PictureStore *Renderer::storeOf(PictureKind kind) {
	switch (kind) {
	case kSpritePictures:
		return _sprites;
	case kVideoFrames:
		return _videoFrames;
	default:
		return _pictures;
	}
}

void Renderer::destroy(Origin *origin) {
	if (origin->wantsPicture)
		storeOf(origin->kind)->release(origin->hash, origin->frame);
	delete[] origin->pixels;
	delete origin->fade;
	delete origin;
}

void Renderer::noteDrawn(const Graphics::Surface *surface, const Drawn &drawn) {
	forget(surface);
	if (drawn.width <= 0 || drawn.height <= 0 || drawn.width > surface->w || drawn.height > surface->h)
		return;
	Origin *origin = new Origin();
	origin->serial = _nextSerial++;
	origin->kind = drawn.kind;
	origin->hash = drawn.hash;
	origin->frame = drawn.frame;
	origin->width = drawn.width;
	origin->height = drawn.height;
	origin->pixels = new byte[drawn.width * drawn.height];
	for (int y = 0; y < drawn.height; y++)
		memcpy(origin->pixels + y * drawn.width,
			drawn.pixels ? drawn.pixels + y * drawn.pitch : (const byte *)surface->getBasePtr(0, y), drawn.width);
	origin->hasPalette = drawn.palette != nullptr && drawn.kind == kBackgroundPictures;
	if (origin->hasPalette)
		memcpy(origin->palette, drawn.palette, sizeof(origin->palette));
	origin->fade = nullptr;
	origin->flipX = drawn.flipX;
	origin->flipY = drawn.flipY;
	origin->doubled = drawn.doubled;
	memset(origin->used, 0, sizeof(origin->used));
	if (drawn.kind == kSpritePictures) {
		// Index 0 is the sprite's transparency, not a colour it shows
		for (int i = 0; i < drawn.width * drawn.height; i++)
			if (origin->pixels[i] != 0)
				origin->used[origin->pixels[i] >> 5] |= 1u << (origin->pixels[i] & 31);
	}
	// Sprite frames are read ahead with their animation, video frames on the
	// timer thread; a background is read when the scene shows it.
	origin->stored = storeOf(drawn.kind)->want(drawn.hash, drawn.frame, drawn.width, drawn.height, drawn.kind != kVideoFrames);
	origin->wantsPicture = true;
	origin->composed = origin->stored->picture.pixels;
	origin->paletteMatches = false;
	_origins[surface] = origin;
	updateFade(origin);
	updateMatch(origin);
}

void Renderer::noteAnimation(uint32 hash, const AnimResource &animation) {
	const uint32 now = _system->getMillis();
	AnimationMap::iterator it = _animations.find(hash);
	if (it != _animations.end()) {
		it->_value.lastDrawn = now;
		return;
	}
	Animation &entry = _animations[hash];
	entry.lastDrawn = now;
	for (uint i = 0; i < animation.getFrameCount(); i++) {
		const NDrawRect &size = animation.getFrameInfo(i).drawOffset;
		entry.sizes.push_back(Common::Point(size.width, size.height));
		if (size.width > 0 && size.height > 0)
			_sprites->want(hash, i, size.width, size.height, false);
	}
}

void Renderer::letGoOfIdleAnimations() {
	const uint32 now = _system->getMillis();
	if ((int32)(now - _nextIdleCheck) < 0)
		return;
	_nextIdleCheck = now + 1000;
	Common::Array<uint32> idle;
	for (AnimationMap::iterator it = _animations.begin(); it != _animations.end(); ++it)
		if (now - it->_value.lastDrawn > kAnimationIdleMillis)
			idle.push_back(it->_key);
	for (uint i = 0; i < idle.size(); i++) {
		const Animation &animation = _animations[idle[i]];
		for (uint frame = 0; frame < animation.sizes.size(); frame++)
			if (animation.sizes[frame].x > 0 && animation.sizes[frame].y > 0)
				_sprites->release(idle[i], frame);
		_animations.erase(idle[i]);
	}
}

// Whether frame `f` is one of the `count` frames from `first` of a video of
// `length` frames, counted on from its last frame to its first.
static bool inVideoWindow(uint32 f, uint32 first, uint32 count, uint32 length) {
	return (f + length - first) % length < count;
}

void Renderer::wantVideoFrames(uint32 hash, uint32 first, uint32 length, int width, int height) {
	// A decoder that does not know its length: read ahead up to the frame shown
	if (length <= first)
		length = first + 1;
	if (_video != hash || _videoLength != length || _videoWidth != width || _videoHeight != height) {
		letGoOfVideoFrames();
		_video = hash;
		_videoFirst = first;
		_videoFrameCount = 0;
		_videoLength = length;
		_videoWidth = width;
		_videoHeight = height;
	}
	// The window moves on to the frames from `first`, past the last one to
	// the first ones when the video is played again: a short loop keeps all
	// its frames, a longer one has each read well before it is shown. What
	// stays in the window is wanted throughout; what falls out is let go.
	const uint32 count = MIN(kVideoFramesAhead, length);
	for (uint32 i = 0; i < count; i++) {
		const uint32 f = (first + i) % length;
		if (!inVideoWindow(f, _videoFirst, _videoFrameCount, length))
			_videoFrames->want(hash, f, width, height, false);
	}
	for (uint32 i = 0; i < _videoFrameCount; i++) {
		const uint32 f = (_videoFirst + i) % length;
		if (!inVideoWindow(f, first, count, length))
			_videoFrames->release(hash, f);
	}
	_videoFirst = first;
	_videoFrameCount = count;
}

void Renderer::noteVideoFrame(const Graphics::Surface *surface, uint32 hash, uint32 frame, uint32 length, int width, int height, bool doubled) {
	wantVideoFrames(hash, frame, length, width, height);
	Drawn drawn;
	drawn.kind = kVideoFrames;
	drawn.hash = hash;
	drawn.frame = frame;
	drawn.width = width;
	drawn.height = height;
	drawn.palette = nullptr;
	drawn.pixels = nullptr;
	drawn.pitch = 0;
	drawn.flipX = drawn.flipY = false;
	drawn.doubled = doubled;
	noteDrawn(surface, drawn);
}

void Renderer::letGoOfVideoFrames() {
	for (uint32 i = 0; i < _videoFrameCount; i++)
		_videoFrames->release(_video, (_videoFirst + i) % _videoLength);
	_video = 0;
	_videoFrameCount = 0;
}

void Renderer::forgetVideo(const Graphics::Surface *surface) {
	OriginMap::iterator it = _origins.find(surface);
	if (it != _origins.end() && it->_value->kind == kVideoFrames && it->_value->hash == _video)
		letGoOfVideoFrames();
	// The decoder's surface goes with the video: nothing may be known by its address
	forget(surface);
}

void Renderer::forget(const Graphics::Surface *surface) {
	OriginMap::iterator it = _origins.find(surface);
	if (it == _origins.end())
		return;
	Origin *origin = it->_value;
	_origins.erase(it);
	if (origin->kind == kVideoFrames) {
		// The next frame is drawn over it at once: its HD picture, a large
		// one, need not wait for the layers to be rebuilt
		_videoFrames->release(origin->hash, origin->frame);
		origin->wantsPicture = false;
	}
	_retired.push_back(origin);
	_retiredBytes += origin->width * origin->height;
	if (_retired.size() > kMaxRetired || _retiredBytes > kMaxRetiredBytes)
		_resetRequest = true;
}

const Picture *Renderer::shownPicture(const Origin *origin) {
	if (origin->kind == kSpritePictures && !origin->paletteMatches)
		return nullptr;
	return &origin->stored->picture;
}

uint16 Renderer::layerFor(const Graphics::Surface *surface, int offsetX, int offsetY) {
	OriginMap::iterator it = _origins.find(surface);
	if (it == _origins.end())
		return 0;
	Origin *origin = it->_value;
	const uint64 key = (uint64)origin->serial << 32 | (uint64)(uint16)offsetX << 16 | (uint16)offsetY;
	Common::HashMap<uint64, uint16>::iterator id = _layerIds.find(key);
	if (id != _layerIds.end())
		return id->_value;
	if (_layers.size() >= 0xFFFF) {
		_resetRequest = true;
		return 0;
	}
	Layer layer;
	layer.original = origin->pixels;
	layer.originalWidth = origin->width;
	layer.originalHeight = origin->height;
	layer.originalPitch = origin->width;
	layer.offsetX = offsetX;
	layer.offsetY = offsetY;
	layer.picture = shownPicture(origin);
	layer.fade = origin->fade;
	layer.flipX = origin->flipX;
	layer.flipY = origin->flipY;
	layer.doubled = origin->doubled;
	_layers.push_back(layer);
	_layerKeys.push_back(origin);
	const uint16 newId = _layers.size() - 1;
	_layerIds[key] = newId;
	return newId;
}

void Renderer::noteBlit(uint16 layer, const Common::Rect &area, const byte *source, int sourcePitch, bool opaque, byte transparentIndex) {
	for (int y = area.top; y < area.bottom; y++) {
		uint16 *sources = _sources + y * kWidth;
		uint16 *below = _below + y * kWidth;
		const byte *row = source + (y - area.top) * sourcePitch - area.left;
		for (int x = area.left; x < area.right; x++)
			if (opaque || row[x] != transparentIndex) {
				below[x] = sources[x];
				sources[x] = layer;
			}
	}
}

void Renderer::noteDoubledBlit(const Graphics::Surface *surface, int left, int top) {
	const uint16 layer = layerFor(surface, -left, -top);
	Common::Rect area(left, top, left + 2 * surface->w, top + 2 * surface->h);
	area.clip(Common::Rect(0, 0, kWidth, kHeight));
	if (area.isEmpty())
		return;
	for (int y = area.top; y < area.bottom; y++) {
		uint16 *sources = _sources + y * kWidth;
		for (int x = area.left; x < area.right; x++)
			sources[x] = layer;
		memset(_below + y * kWidth + area.left, 0, area.width() * sizeof(uint16));
	}
}

void Renderer::noteUnlayered(const Common::Rect &area) {
	for (int y = area.top; y < area.bottom; y++) {
		memset(_sources + y * kWidth + area.left, 0, area.width() * sizeof(uint16));
		memset(_below + y * kWidth + area.left, 0, area.width() * sizeof(uint16));
	}
}

void Renderer::clear() {
	memset(_sources, 0, kWidth * kHeight * sizeof(uint16));
	memset(_below, 0, kWidth * kHeight * sizeof(uint16));
}

bool Renderer::beginFrame() {
	letGoOfIdleAnimations();
	if (!_resetRequest)
		return false;
	_resetRequest = false;
	_layers.resize(1);
	_layerKeys.resize(1);
	_layerIds.clear();
	clear();
	for (uint i = 0; i < _retired.size(); i++)
		destroy(_retired[i]);
	_retired.clear();
	_retiredBytes = 0;
	_composeAll = true;
	return true;
}

void Renderer::updateFade(Origin *origin) {
	const bool original = !_havePalette || !origin->hasPalette
		|| memcmp(origin->palette, _palette, sizeof(_palette)) == 0;
	if (original) {
		delete origin->fade;
		origin->fade = nullptr;
		return;
	}
	if (!origin->fade)
		origin->fade = new FadeTable();
	buildFadeTable(origin->palette, _palette, *origin->fade);
}

// A sprite's picture was made in the palette of its group; shown in any
// other, its colours would be wrong, so it is shown only while the palette
// in force has the same colours on every index the frame shows.
void Renderer::updateMatch(Origin *origin) {
	if (origin->kind != kSpritePictures)
		return;
	const byte *made = origin->stored->palette;
	bool matches = _havePalette && made && origin->stored->picture.pixels;
	for (int index = 1; matches && index < 256; index++)
		if ((origin->used[index >> 5] >> (index & 31)) & 1)
			matches = memcmp(made + 4 * index, _palette + 4 * index, 3) == 0;
	origin->paletteMatches = matches;
}

bool Renderer::pictureArrived(Origin *origin) {
	if (origin->stored->picture.pixels == origin->composed)
		return false;
	origin->composed = origin->stored->picture.pixels;
	// A sprite's palette arrives with its picture
	updateMatch(origin);
	return true;
}

void Renderer::refreshLayers() {
	for (uint i = 1; i < _layers.size(); i++) {
		_layers[i].fade = _layerKeys[i]->fade;
		_layers[i].picture = shownPicture(_layerKeys[i]);
	}
}

void Renderer::setPalette(const byte *palette) {
	if (_havePalette && memcmp(_palette, palette, sizeof(_palette)) == 0)
		return;
	memcpy(_palette, palette, sizeof(_palette));
	_havePalette = true;
	for (int i = 0; i < 256; i++)
		_colors[i] = _layout.pack(_palette[4 * i], _palette[4 * i + 1], _palette[4 * i + 2]);
	// Only origins that can still be on screen need their fade.
	for (OriginMap::iterator it = _origins.begin(); it != _origins.end(); ++it) {
		updateFade(it->_value);
		updateMatch(it->_value);
	}
	for (uint i = 0; i < _retired.size(); i++) {
		updateFade(_retired[i]);
		updateMatch(_retired[i]);
	}
	refreshLayers();
	_composeAll = true;
}

void Renderer::present(const Graphics::Surface &screen, const Common::List<Common::Rect> &changed, bool everything) {
	// Pictures read ahead arrive all the time (video frames, an animation's
	// frames); only those of what is on screen need it composed again.
	const bool arrived = _pictures->publish() | _sprites->publish() | _videoFrames->publish();
	if (arrived) {
		bool shown = false;
		for (OriginMap::iterator it = _origins.begin(); it != _origins.end(); ++it)
			shown = pictureArrived(it->_value) || shown;
		for (uint i = 0; i < _retired.size(); i++)
			shown = pictureArrived(_retired[i]) || shown;
		if (shown) {
			refreshLayers();
			_composeAll = true;
		}
	}
	Frame frame;
	frame.indices = (const uint8_t *)screen.getPixels();
	frame.sources = _sources;
	frame.below = _below;
	frame.width = kWidth;
	frame.height = kHeight;
	frame.indexPitch = screen.pitch;
	frame.sourcePitch = kWidth;
	frame.layers = _layers.begin();
	frame.layerCount = _layers.size();
	frame.colors = _colors;
	frame.layout = _layout;
	frame.smooth = _smooth;
	uint32 *out = (uint32 *)_frame.getPixels();
	const int outPitch = _frame.pitch / 4;
	if (everything || _composeAll) {
		const Rect all = { 0, 0, kWidth, kHeight };
		compose(frame, all, out, outPitch);
		_system->copyRectToScreen(out, _frame.pitch, 0, 0, _frame.w, _frame.h);
		_composeAll = false;
		return;
	}
	for (Common::List<Common::Rect>::const_iterator it = changed.begin(); it != changed.end(); ++it) {
		const Common::Rect &r = *it;
		if (r.isEmpty())
			continue;
		// Smooth doubling reads the neighbours: compose one pixel more around.
		const int grow = _smooth ? 1 : 0;
		const Rect area = { MAX<int>(r.left - grow, 0), MAX<int>(r.top - grow, 0),
			MIN<int>(r.right + grow, kWidth), MIN<int>(r.bottom + grow, kHeight) };
		compose(frame, area, out, outPitch);
		_system->copyRectToScreen(_frame.getBasePtr(2 * area.left, 2 * area.top), _frame.pitch,
			2 * area.left, 2 * area.top, 2 * (area.right - area.left), 2 * (area.bottom - area.top));
	}
}

} // End of namespace Hd
} // End of namespace Neverhood

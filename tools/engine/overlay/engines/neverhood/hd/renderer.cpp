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

#include "common/system.h"

namespace Neverhood {
namespace Hd {

static const int kWidth = 640;
static const int kHeight = 480;
// Forgotten origins kept for the layers that may still name them; past this
// many the layers are rebuilt (the game redraws all it shows).
static const uint kMaxRetired = 16;

// What a surface was drawn from: a bitmap, its palette, and its pixels as
// drawn, to tell them from whatever the game draws over them later.
// Animation frames (hash, frame, flips) and video frames are origins of the
// same kind, with pictures from their own folders; sprites will add an alpha
// edge over the layer below, which the compositor's Layer has room for.
struct Origin {
	uint32 serial;
	uint32 hash;
	int width, height;
	byte *pixels;
	bool hasPalette;
	byte palette[1024];
	FadeTable *fade; // null while the palette in force is the original one
	const Picture *picture;
};

Renderer::Renderer(OSystem *system, const Common::String &pictureFolder, bool smooth)
	: _system(system), _format(system->getScreenFormat()), _smooth(smooth),
	  _nextSerial(1), _resetRequest(false), _composeAll(true) {
	_layout.rShift = _format.rShift;
	_layout.gShift = _format.gShift;
	_layout.bShift = _format.bShift;
	_layout.opaque = _format.aLoss < 8 ? (uint32)(0xFF >> _format.aLoss) << _format.aShift : 0;
	_pictures = new PictureStore(pictureFolder, _layout);
	_sources = new uint16[kWidth * kHeight];
	memset(_sources, 0, kWidth * kHeight * sizeof(uint16));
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
	delete _pictures;
	delete[] _sources;
	_frame.free();
}

Graphics::PixelFormat Renderer::chooseFormat(OSystem *system) {
	Common::List<Graphics::PixelFormat> formats = system->getSupportedFormats();
	for (Common::List<Graphics::PixelFormat>::iterator f = formats.begin(); f != formats.end(); ++f)
		if (f->bytesPerPixel == 4 && f->rLoss == 0 && f->gLoss == 0 && f->bLoss == 0)
			return *f;
	return Graphics::PixelFormat(4, 8, 8, 8, 8, 24, 16, 8, 0);
}

void Renderer::destroy(Origin *origin) {
	_pictures->release(origin->hash);
	delete[] origin->pixels;
	delete origin->fade;
	delete origin;
}

void Renderer::noteDrawn(const Graphics::Surface *surface, uint32 hash, int width, int height, const byte *palette) {
	forget(surface);
	if (width <= 0 || height <= 0 || width > surface->w || height > surface->h)
		return;
	Origin *origin = new Origin();
	origin->serial = _nextSerial++;
	origin->hash = hash;
	origin->width = width;
	origin->height = height;
	origin->pixels = new byte[width * height];
	for (int y = 0; y < height; y++)
		memcpy(origin->pixels + y * width, surface->getBasePtr(0, y), width);
	origin->hasPalette = palette != nullptr;
	if (palette)
		memcpy(origin->palette, palette, sizeof(origin->palette));
	origin->fade = nullptr;
	origin->picture = _pictures->want(hash, width, height);
	_origins[surface] = origin;
	updateFade(origin);
}

void Renderer::forget(const Graphics::Surface *surface) {
	OriginMap::iterator it = _origins.find(surface);
	if (it == _origins.end())
		return;
	_retired.push_back(it->_value);
	_origins.erase(it);
	if (_retired.size() > kMaxRetired)
		_resetRequest = true;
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
	layer.picture = origin->picture;
	layer.fade = origin->fade;
	_layers.push_back(layer);
	_layerKeys.push_back(origin);
	const uint16 newId = _layers.size() - 1;
	_layerIds[key] = newId;
	return newId;
}

void Renderer::noteBlit(uint16 layer, const Common::Rect &area, const byte *source, int sourcePitch, bool opaque, byte transparentIndex) {
	for (int y = area.top; y < area.bottom; y++) {
		uint16 *sources = _sources + y * kWidth;
		const byte *row = source + (y - area.top) * sourcePitch - area.left;
		for (int x = area.left; x < area.right; x++)
			if (opaque || row[x] != transparentIndex)
				sources[x] = layer;
	}
}

void Renderer::noteUnlayered(const Common::Rect &area) {
	for (int y = area.top; y < area.bottom; y++)
		memset(_sources + y * kWidth + area.left, 0, area.width() * sizeof(uint16));
}

void Renderer::clear() {
	memset(_sources, 0, kWidth * kHeight * sizeof(uint16));
}

bool Renderer::beginFrame() {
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

void Renderer::setPalette(const byte *palette) {
	if (_havePalette && memcmp(_palette, palette, sizeof(_palette)) == 0)
		return;
	memcpy(_palette, palette, sizeof(_palette));
	_havePalette = true;
	for (int i = 0; i < 256; i++)
		_colors[i] = _layout.pack(_palette[4 * i], _palette[4 * i + 1], _palette[4 * i + 2]);
	// Only origins that can still be on screen need their fade.
	for (OriginMap::iterator it = _origins.begin(); it != _origins.end(); ++it)
		updateFade(it->_value);
	for (uint i = 0; i < _retired.size(); i++)
		updateFade(_retired[i]);
	for (uint i = 1; i < _layers.size(); i++)
		_layers[i].fade = _layerKeys[i]->fade;
	_composeAll = true;
}

void Renderer::present(const Graphics::Surface &screen, const Common::List<Common::Rect> &changed, bool everything) {
	if (_pictures->publish())
		_composeAll = true;
	Frame frame;
	frame.indices = (const uint8_t *)screen.getPixels();
	frame.sources = _sources;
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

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

// libpng's simplified API, which reports errors instead of jumping.
#define FORBIDDEN_SYMBOL_ALLOW_ALL

#include "neverhood/diagnostics.h"
#include "neverhood/gamemodule.h"
#include "neverhood/resourceman.h"
#include "neverhood/scene.h"
#include "neverhood/screen.h"
#include "neverhood/smackerplayer.h"
#include "neverhood/sprite.h"
#include "neverhood/hd/renderer.h"

#include "base/failure.h"
#include "common/config-manager.h"
#include "common/system.h"

#include <png.h>
#include <stdio.h>
#include <string.h>

namespace Neverhood {

Diagnostics::Diagnostics() : _captureFrame(0), _frames(0) {
	if (ConfMan.hasKey("pellamy_test_capture")) {
		_capturePath = ConfMan.get("pellamy_test_capture");
		_captureFrame = ConfMan.hasKey("pellamy_test_capture_frame") ? ConfMan.getInt("pellamy_test_capture_frame") : 1;
		if (_captureFrame < 1)
			_captureFrame = 1;
	}
}

bool Diagnostics::startScene(int &module, int &scene) const {
	if (!ConfMan.hasKey("pellamy_test_start"))
		return false;
	const Common::String value = ConfMan.get("pellamy_test_start");
	char rest;
	if (sscanf(value.c_str(), "%d,%d%c", &module, &scene, &rest) != 2)
		error("pellamy_test_start=%s is not <module>,<scene>", value.c_str());
	return true;
}

namespace {

// In front of a scene's background, as the game's own sprites are.
const int kSpritePriority = 1100;

class DiagnosticAnimation : public AnimatedSprite {
public:
	DiagnosticAnimation(NeverhoodEngine *vm, uint32 hash, int16 x, int16 y, bool flipX, bool flipY, int replOld, int replNew)
		: AnimatedSprite(vm, kSpritePriority) {
		SetUpdateHandler(&AnimatedSprite::update);
		createSurface1(hash, kSpritePriority);
		_x = x;
		_y = y;
		setDoDeltaX(flipX ? 1 : 0);
		setDoDeltaY(flipY ? 1 : 0);
		startAnimation(hash, 0, -1);
		if (replOld >= 0)
			setRepl(replOld, replNew);
	}
};

class DiagnosticBitmap : public StaticSprite {
public:
	DiagnosticBitmap(NeverhoodEngine *vm, uint32 hash, int16 x, int16 y, bool flipX, bool flipY)
		: StaticSprite(vm, 0) {
		loadSprite(hash, kSLFDefDrawOffset | kSLFSetPosition, kSpritePriority, x, y);
		setDoDeltaX(flipX ? 1 : 0);
		setDoDeltaY(flipY ? 1 : 0);
		_needRefresh = true;
		updatePosition();
	}
};

} // End of anonymous namespace

static Scene *sceneOf(GameModule *game) {
	Module *module = static_cast<Module *>(game->_childObject);
	return module ? static_cast<Scene *>(module->_childObject) : nullptr;
}

void Diagnostics::placeVideo(NeverhoodEngine *vm, GameModule *game) const {
	if (!ConfMan.hasKey("pellamy_test_video"))
		return;
	const Common::String value = ConfMan.get("pellamy_test_video");
	uint32 hash;
	int consumed = 0;
	if (sscanf(value.c_str(), "%x%n", &hash, &consumed) != 1
		|| (value.c_str()[consumed] && strcmp(value.c_str() + consumed, ",doubled") != 0))
		error("pellamy_test_video=%s is not <hash>[,doubled]", value.c_str());
	Scene *scene = sceneOf(game);
	if (!scene || !vm->_res->exists(hash))
		error("pellamy_test_video: no scene to play it in, or no video %08X", hash);
	// Kept at its last frame: played again and again
	scene->addSmackerPlayer(new SmackerPlayer(vm, scene, hash, value.contains(",doubled"), true));
}

void Diagnostics::placeSprite(NeverhoodEngine *vm, GameModule *game) const {
	if (!ConfMan.hasKey("pellamy_test_sprite"))
		return;
	const Common::String value = ConfMan.get("pellamy_test_sprite");
	uint32 hash;
	int x, y, consumed = 0;
	if (sscanf(value.c_str(), "%x,%d,%d%n", &hash, &x, &y, &consumed) != 3)
		error("pellamy_test_sprite=%s is not <hash>,<x>,<y>[,flipx][,flipy]", value.c_str());
	const Common::String flags(value.c_str() + consumed);
	const bool flipX = flags.contains(",flipx"), flipY = flags.contains(",flipy");
	int replOld = -1, replNew = -1;
	const char *repl = strstr(flags.c_str(), ",repl=");
	if (repl && (sscanf(repl, ",repl=%d:%d", &replOld, &replNew) != 2 || replOld < 0 || replOld > 255 || replNew < 0 || replNew > 255))
		error("pellamy_test_sprite=%s: repl is not <old>:<new>, two colour indices", value.c_str());
	Scene *scene = sceneOf(game);
	if (!scene)
		error("pellamy_test_sprite: the game has no scene to show it in");
	ResourceHandle resource;
	vm->_res->queryResource(hash, resource);
	if (resource.isValid() && resource.type() == kResTypeAnimation)
		scene->addSprite(new DiagnosticAnimation(vm, hash, x, y, flipX, flipY, replOld, replNew));
	else if (resource.isValid() && resource.type() == kResTypeBitmap)
		scene->addSprite(new DiagnosticBitmap(vm, hash, x, y, flipX, flipY));
	else
		error("pellamy_test_sprite: %08X is no animation or bitmap", hash);
}

bool Diagnostics::frameShown(const Screen &screen) {
	if (_capturePath.empty() || ++_frames != _captureFrame)
		return false;
	if (writeShownFrame(screen, _capturePath))
		debug("Captured frame %d to %s", _frames, _capturePath.c_str());
	else
		error("Could not write the captured frame to %s", _capturePath.c_str());
	return true;
}

bool writeShownFrame(const Screen &screen, const Common::String &path) {
	const Hd::Renderer *hd = const_cast<Screen &>(screen).hdRenderer();
	const Graphics::Surface &shown = hd ? hd->frame() : *screen.getBackScreen();
	const byte *palette = const_cast<Screen &>(screen).getPaletteData();
	const int width = shown.w, height = shown.h;
	byte *rgb = new byte[(size_t)width * height * 3];
	for (int y = 0; y < height; y++) {
		byte *out = rgb + (size_t)y * width * 3;
		for (int x = 0; x < width; x++, out += 3) {
			if (hd) {
				shown.format.colorToRGB(((const uint32 *)shown.getBasePtr(0, y))[x], out[0], out[1], out[2]);
			} else {
				const byte index = ((const byte *)shown.getBasePtr(0, y))[x];
				for (int c = 0; c < 3; c++)
					out[c] = palette ? palette[4 * index + c] : 0;
			}
		}
	}
	png_image image;
	memset(&image, 0, sizeof(image));
	image.version = PNG_IMAGE_VERSION;
	image.width = width;
	image.height = height;
	image.format = PNG_FORMAT_RGB;
	// Written beside the file and renamed over it: never a half picture under its name
	const Common::String part = path + ".part";
	bool written = png_image_write_to_file(&image, part.c_str(), 0, rgb, 0, nullptr) != 0;
	delete[] rgb;
	written = written && rename(part.c_str(), path.c_str()) == 0;
	if (!written)
		remove(part.c_str());
	return written;
}

} // End of namespace Neverhood

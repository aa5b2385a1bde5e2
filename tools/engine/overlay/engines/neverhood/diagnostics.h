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

#ifndef NEVERHOOD_DIAGNOSTICS_H
#define NEVERHOOD_DIAGNOSTICS_H

#include "common/str.h"

namespace Neverhood {

class GameModule;
class NeverhoodEngine;
class Screen;

/**
 * Keys for testing the engine without a player, read from the game's
 * configuration; a player's configuration holds none of them.
 *   pellamy_test_start=<module>,<scene>  start the game in that scene
 *   pellamy_test_capture=<file.png>      write the frame shown at game
 *   pellamy_test_capture_frame=<n>       frame n (from 1) as PNG, then quit
 */
class Diagnostics {
public:
	Diagnostics();

	/** True, with the module and scene, when the game is to start elsewhere. */
	bool startScene(int &module, int &scene) const;

	/**
	 * pellamy_test_sprite=<hash>,<x>,<y>[,flipx][,flipy][,repl=<old>:<new>]:
	 * shows the animation (looping) or bitmap `hash` at x, y in the scene the
	 * game starts in, as a sprite in front of its background, mirrored as
	 * asked, an animation with colour index old replaced by new.
	 */
	void placeSprite(NeverhoodEngine *vm, GameModule *game) const;

	/**
	 * pellamy_test_video=<hash>[,doubled]: plays the video `hash` (looping)
	 * in the scene the game starts in, at its own size in the middle of the
	 * screen or doubled from the top left corner.
	 */
	void placeVideo(NeverhoodEngine *vm, GameModule *game) const;

	/**
	 * Counts a frame the game has drawn; true when it was the one to capture
	 * (written to the file, or an "Error:" line said why not) and the game is
	 * to end.
	 */
	bool frameShown(const Screen &screen);

private:
	Common::String _capturePath;
	int _captureFrame;
	int _frames;
};

/** Writes the frame as shown (1280x960 in HD, else 640x480) as a PNG file. */
bool writeShownFrame(const Screen &screen, const Common::String &path);

} // End of namespace Neverhood

#endif

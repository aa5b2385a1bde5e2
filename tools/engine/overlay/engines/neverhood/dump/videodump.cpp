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

#include "neverhood/dump/videodump.h"
#include "neverhood/dump/dumpfiles.h"
#include "neverhood/neverhood.h"
#include "neverhood/resource.h"
#include "neverhood/resourceman.h"

#include "common/config-manager.h"
#include "graphics/surface.h"
#include "video/smk_decoder.h"

namespace Neverhood {
namespace Dump {

namespace {

class VideoDump {
public:
	VideoDump(NeverhoodEngine *vm, const Common::String &folder)
		: _vm(vm), _folder(folder), _decoded(0), _skipped(0), _unreadable(0) {
		if (ConfMan.hasKey("pellamy_video_path"))
			_finished = ConfMan.get("pellamy_video_path");
	}

	Common::Error run();

private:
	// False with the path that could not be written
	bool dumpVideo(uint32 hash);
	bool writeFrame(const Graphics::Surface &frame, const byte *palette, const Common::String &path);

	NeverhoodEngine *_vm;
	Common::String _folder;
	Common::String _finished; // the HD videos made earlier, if any
	Common::String _failedPath;
	int _decoded, _skipped, _unreadable;
};

Common::Error VideoDump::run() {
	if (!makeFolder(_folder))
		return Common::Error(Common::kWritingFailed, "the video dump cannot write " + _folder);

	Common::Array<uint32> videos;
	const Common::Array<uint32> hashes = _vm->_res->getFileHashes();
	for (uint i = 0; i < hashes.size(); i++) {
		ResourceHandle handle;
		_vm->_res->queryResource(hashes[i], handle);
		if (handle.isValid() && handle.type() == kResTypeVideo)
			videos.push_back(hashes[i]);
	}
	const Common::String total = Common::String::format("%u\n", videos.size());
	if (!writeFile(_folder + "/total.txt", total.c_str(), total.size()))
		return Common::Error(Common::kWritingFailed, "the video dump cannot write " + _folder + "/total.txt");

	for (uint i = 0; i < videos.size(); i++)
		if (!dumpVideo(videos[i]))
			return Common::Error(Common::kWritingFailed, "the video dump cannot write " + _failedPath);

	debug("Video dump: %u videos; decoded %d, finished earlier %d, unreadable %d", videos.size(), _decoded, _skipped, _unreadable);
	return Common::kNoError;
}

bool VideoDump::dumpVideo(uint32 hash) {
	const Common::String name = hashName(hash);
	if (!_finished.empty() && isFolder(_finished + "/" + name)) {
		_skipped++;
		return true;
	}
	Video::SmackerDecoder decoder;
	Common::SeekableReadStream *stream = _vm->_res->createStream(hash);
	// The decoder owns the stream from here on, and close() lets it go
	if (!stream || !decoder.loadStream(stream)) {
		decoder.close();
		warning("Video dump: the video %s cannot be read; left out", name.c_str());
		_unreadable++;
		return true;
	}
	const Common::String video = _folder + "/" + name;
	if (!makeFolder(video)) {
		_failedPath = video;
		return false;
	}
	for (uint frame = 0; !decoder.endOfVideo(); frame++) {
		const Graphics::Surface *picture = decoder.decodeNextFrame();
		if (!picture)
			break;
		const Common::String path = video + Common::String::format("/%05u.png", frame);
		if (!writeFrame(*picture, decoder.getPalette(), path)) {
			_failedPath = path;
			return false;
		}
	}
	decoder.close();
	if (!writeFile(video + "/done", "", 0)) {
		_failedPath = video + "/done";
		return false;
	}
	_decoded++;
	return true;
}

bool VideoDump::writeFrame(const Graphics::Surface &frame, const byte *palette, const Common::String &path) {
	static const byte kBlack[768] = { 0 };
	if (!palette)
		palette = kBlack;
	byte *rgb = new byte[frame.w * frame.h * 3];
	for (int y = 0; y < frame.h; y++) {
		const byte *in = (const byte *)frame.getBasePtr(0, y);
		byte *out = rgb + y * frame.w * 3;
		for (int x = 0; x < frame.w; x++, out += 3)
			for (int c = 0; c < 3; c++)
				out[c] = palette[3 * in[x] + c];
	}
	const bool written = writePng(path, rgb, frame.w, frame.h, 3);
	delete[] rgb;
	return written;
}

} // End of anonymous namespace

Common::Error dumpVideos(NeverhoodEngine *vm, const Common::String &folder) {
	return VideoDump(vm, folder).run();
}

} // End of namespace Dump
} // End of namespace Neverhood

#pragma once

#include <QImage>
#include <QString>

// Reading what the upscaler wrote for the sprite and video pipelines.
namespace pellamy::UpscaledPictures {

// The picture at `path`; throws PellError::imageWrite when it cannot be read.
QImage read(const QString &path);

// The upscaler's picture at `upscaledFile`, with its wrapped-round darks put
// back to black by comparison with the picture it was made from at
// `sourceFile` (left as it is when that cannot be read). Throws
// PellError::imageWrite when the upscaled picture cannot be read.
//
// On a CPU Vulkan device the upscaler hands back values below 0 wrapped
// round to the top of the byte range: a black pixel, or the dark side of an
// edge, comes back with channels of 200 to 255, which the eye sees as
// cyan, magenta or white specks.
QImage readRepaired(const QString &upscaledFile, const QString &sourceFile);

// The repair itself: a channel more than 128 above the source enlarged
// smoothly to the same size, where that source is dark (127 or less), was
// wrapped round and is 0. The result is opaque.
QImage repaired(const QImage &upscaled, const QImage &source);

} // namespace pellamy::UpscaledPictures

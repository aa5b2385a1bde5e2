#pragma once

#include "formats/RGBImage.h"

#include <QSize>
#include <QString>

#include <optional>

class QColorSpace;
class QImage;

namespace pellamy::ImageFiles {

// Writes a picture as a PNG file, creating or replacing the file at `path`.
// The file appears only once it is complete: a failed write leaves the old
// file (or none) in place. Throws PellError::imageWrite.
void writePNG(const RGBImage &image, const QString &path);
void write(const QImage &image, const QString &path);

// The pixel size of an image file, read from its header without decoding
// the pixels; none for a missing or unreadable file.
std::optional<QSize> size(const QString &path);

// The one sRGB colour space that every picture is made in.
const QColorSpace &colorSpace();

// zlib level of the PNG files written here: level 1 is about ten times
// faster than the default 6 for files some 15% larger.
constexpr int pngCompression = 1;

} // namespace pellamy::ImageFiles

#pragma once

#include <QString>

#include <functional>

class QIODevice;

namespace pellamy {

// Writes a result file at `path`; `fill` writes the contents and returns
// false when it fails. A new or regular file is written under a temporary
// name and renamed into place, so a failure never leaves a partial file under
// the final name. A device, pipe or socket that already lies at `path`
// (/dev/null, /dev/stdout, a named pipe) is written straight: renaming over
// it would replace the device itself, which root is allowed to do.
// Returns the empty text on success, otherwise the system's description.
QString writeOutputFile(const QString &path, const std::function<bool(QIODevice &)> &fill);

} // namespace pellamy

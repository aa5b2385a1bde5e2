#pragma once

#include <QString>

#include <optional>

namespace pellamy {

// The bytes an unprivileged user may still write on the file system that
// holds `path`; none when the system cannot tell.
std::optional<qint64> freeBytes(const QString &path);

} // namespace pellamy

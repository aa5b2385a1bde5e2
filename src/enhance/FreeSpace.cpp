/*
 * Asks statvfs about the file system holding a path and converts its unprivileged free blocks into
 * bytes.
 */
#include "enhance/FreeSpace.h"

#include <QFile>

#include <cerrno>

#include <sys/statvfs.h>

namespace pellamy {

std::optional<qint64> freeBytes(const QString &path)
{
    struct statvfs info = {};
    int result;
    // Retried while a signal interrupts the call; any other failure gives no answer.
    do {
        result = ::statvfs(QFile::encodeName(path).constData(), &info);
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        return std::nullopt;
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

} // namespace pellamy

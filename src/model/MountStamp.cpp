#include "model/MountStamp.h"

#include "base/SystemPath.h"

#include <QFile>

#include <sys/stat.h>

namespace pellamy::MountStamp {

namespace {

// "size seconds nanoseconds" on the first line, then the path's bytes as
// the system gives them; empty for anything but a regular file.
QByteArray identity(const QString &image)
{
    const QByteArray path = SystemPath::toBytes(image);
    struct stat st {};
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return QByteArray::number(qint64(st.st_size)) + ' ' + QByteArray::number(qint64(st.st_mtim.tv_sec)) + ' '
        + QByteArray::number(qint64(st.st_mtim.tv_nsec)) + '\n' + path;
}

} // namespace

void write(const QString &stampFile, const QString &image)
{
    // Not synced to disk: a stamp lost or cut short by a crash matches no
    // image, and the mount point is then simply made again.
    const QByteArray stamp = identity(image);
    QFile file(stampFile);
    if (!stamp.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(stamp);
}

bool matches(const QString &stampFile, const QString &image)
{
    const QByteArray stamp = identity(image);
    QFile file(stampFile);
    // A stamp is a line of numbers and a path: anything much bigger is not ours.
    return !stamp.isEmpty() && file.open(QIODevice::ReadOnly) && file.size() <= 1 << 16 && file.readAll() == stamp;
}

} // namespace pellamy::MountStamp

#include "MountedMedia.h"

#include <QDir>
#include <QFile>
#include <QList>

namespace pellamy::ui {

namespace {

// The table writes a space, tab, line break or backslash in a path as a
// backslash and three octal digits.
QString unescaped(const QByteArray &field)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < field.size(); ++i) {
        const auto isOctal = [&](qsizetype at) { return at < field.size() && field[at] >= '0' && field[at] <= '7'; };
        if (field[i] == '\\' && isOctal(i + 1) && isOctal(i + 2) && isOctal(i + 3)) {
            bytes += char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
            i += 3;
        } else {
            bytes += field[i];
        }
    }
    return QFile::decodeName(bytes);
}

bool isUserMedia(const QString &path)
{
    for (const char *folder : {"/media/", "/run/media/", "/mnt/"})
        if (path.startsWith(QLatin1String(folder)) && path.size() > qsizetype(qstrlen(folder)))
            return true;
    return false;
}

} // namespace

std::vector<MountedMedium> mountedMedia(const QByteArray &mountInfo)
{
    std::vector<MountedMedium> media;
    for (const QByteArray &line : mountInfo.split('\n')) {
        // ID, parent ID, device, root, mount point, ...
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5)
            continue;
        const QString path = unescaped(fields[4]);
        if (!isUserMedia(path))
            continue;
        // A later mount over the same place hides the earlier one.
        std::erase_if(media, [&](const MountedMedium &medium) { return medium.path == path; });
        media.push_back({QDir(path).dirName(), path});
    }
    return media;
}

std::vector<MountedMedium> mountedMedia()
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return {};
    return mountedMedia(table.readAll());
}

} // namespace pellamy::ui

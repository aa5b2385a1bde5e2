#include "tasks/FolderEntries.h"

#include "tasks/FileTree.h"
#include "base/PellError.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>

namespace pellamy::FolderEntries {

namespace {

constexpr QDir::Filters everyEntry = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

} // namespace

QStringList names(const QString &folder)
{
    return QDir(folder).entryList(everyEntry, QDir::Unsorted);
}

qsizetype count(const QString &folder)
{
    qsizetype entries = 0;
    for (QDirIterator it(folder, everyEntry); it.hasNext(); it.next())
        ++entries;
    return entries;
}

void replaceFolder(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) == 0) {
        // `from` now holds what was at `to`.
        FileTree::remove(from);
        return;
    }
    const int exchangeError = errno;
    if (exchangeError == EINVAL || exchangeError == ENOSYS) {
        // A file system that cannot exchange: the old one has to go first.
        FileTree::remove(to);
    } else if (exchangeError != ENOENT) {
        // Nothing was moved and nothing removed.
        throw PellError::fromErrno(exchangeError, to);
    }
    if (std::rename(source.constData(), target.constData()) != 0)
        throw PellError::fromErrno(errno, to);
}

} // namespace pellamy::FolderEntries

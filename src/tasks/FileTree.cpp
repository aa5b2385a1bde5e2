#include "tasks/FileTree.h"

#include "base/PellError.h"
#include "base/SystemPath.h"
#include "base/UniqueFd.h"
#include "tasks/Cancellation.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace pellamy::FileTree {

namespace {

QString text(const fs::path &path) { return SystemPath::fromBytes(QByteArray::fromStdString(path.native())); }
fs::path pathOf(const QString &path) { return fs::path(SystemPath::toBytes(path).toStdString()); }

// Failures name the player's files: what could not be read, or what could
// not be copied (rather than where the copy was going).
PellError failure(int errnum, const fs::path &path) { return PellError::fromErrno(errnum, text(path)); }
PellError failure(const std::error_code &ec, const fs::path &path) { return failure(ec.value(), path); }
PellError copyFailure(int errnum, const fs::path &source)
{
    return PellError::fromErrno(errnum, QStringLiteral("Couldn’t copy ") + text(source));
}

// What a directory entry is copied as: folders and regular files as
// themselves, a symbolic link by the contents of what it points at when that
// is a file.
enum class Kind { folder, file, linkToFile, skipped };

// A path with every link resolved, or empty when it cannot be.
fs::path resolved(const fs::path &path)
{
    std::error_code ec;
    fs::path real = fs::canonical(path, ec);
    return ec ? fs::path() : real;
}

// True when `path` is `folder` or lies below it; both are resolved paths.
bool liesIn(const fs::path &path, const fs::path &folder)
{
    auto i = path.begin();
    for (auto o = folder.begin(); o != folder.end(); ++o, ++i) {
        if (o->empty() && std::next(o) == folder.end())
            break; // a trailing separator
        if (i == path.end() || *i != *o)
            return false;
    }
    return true;
}

// `within`: the resolved folder that a link's file has to lie in; a link
// leading elsewhere could hand over any file of this computer.
Kind kindOf(const fs::directory_entry &entry, const fs::path &within)
{
    std::error_code ec;
    const fs::file_status own = entry.symlink_status(ec);
    if (fs::is_directory(own))
        return Kind::folder;
    if (fs::is_regular_file(own))
        return Kind::file;
    if (fs::is_symlink(own) && fs::is_regular_file(entry.status(ec))) {
        const fs::path target = resolved(entry.path());
        if (!target.empty() && liesIn(target, within))
            return Kind::linkToFile;
    }
    return Kind::skipped;
}

// `mode` with the group's and others' bits kept only where `source` lets
// them read.
unsigned modeFor(unsigned mode, const struct stat &source)
{
    const unsigned group = (source.st_mode & S_IRGRP) ? 0070u : 0u;
    const unsigned others = (source.st_mode & S_IROTH) ? 0007u : 0u;
    return mode & (07700u | group | others);
}

template<typename Visit>
void forEachEntry(const fs::path &folder, Visit visit)
{
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        throw failure(ec, folder);
    while (it != fs::directory_iterator()) {
        visit(*it);
        it.increment(ec);
        if (ec)
            throw failure(ec, folder);
    }
}

qint64 bytesBelow(const fs::path &folder, const fs::path &within)
{
    qint64 bytes = 0;
    forEachEntry(folder, [&](const fs::directory_entry &entry) {
        switch (kindOf(entry, within)) {
        case Kind::folder:
            bytes += bytesBelow(entry.path(), within);
            break;
        case Kind::file:
        case Kind::linkToFile: {
            std::error_code ec;
            const auto size = fs::file_size(entry.path(), ec);
            bytes += ec ? 0 : qint64(size);
            break;
        }
        case Kind::skipped:
            break;
        }
    });
    return bytes;
}

class Copier {
public:
    Copier(const CopyRules &rules, fs::path within, const ImportProgress &progress, qint64 total,
           std::stop_token stop)
        : m_linkFirst(rules.how == Copy::hardLinks)
        , m_mode(rules.mode)
        , m_within(std::move(within))
        , m_progress(progress)
        , m_total(total)
        , m_stop(std::move(stop))
    {
    }

    void folder(const fs::path &from, const fs::path &to)
    {
        struct stat source {};
        if (::stat(from.c_str(), &source) != 0)
            throw failure(errno, from);
        if (::mkdir(to.c_str(), 0700) != 0)
            throw copyFailure(errno, from);
        forEachEntry(from, [&](const fs::directory_entry &entry) {
            throwIfCancelled(m_stop);
            const fs::path target = to / entry.path().filename();
            switch (kindOf(entry, m_within)) {
            case Kind::folder:
                folder(entry.path(), target);
                break;
            case Kind::file:
                file(entry.path(), target);
                break;
            case Kind::linkToFile:
                // Never hard-linked: the copy gets its own mode, and the file
                // pointed at may lie anywhere.
                copyBytes(entry.path(), target);
                break;
            case Kind::skipped:
                break;
            }
        });
        // Set once the folder is filled, so a mode without write access
        // does not stop the filling.
        ::chmod(to.c_str(), modeFor(m_mode, source));
    }

private:
    void file(const fs::path &from, const fs::path &to)
    {
        if (m_linkFirst) {
            if (::link(from.c_str(), to.c_str()) == 0) {
                struct stat st {};
                if (::stat(to.c_str(), &st) == 0) {
                    advance(st.st_size);
                    ::chmod(to.c_str(), modeFor(m_mode, st));
                }
                return;
            }
            // Another disk, or a file system without hard links: copy from
            // here on. Anything else is a real failure.
            if (errno != EXDEV && errno != EPERM && errno != EMLINK && errno != ENOTSUP)
                throw copyFailure(errno, from);
            m_linkFirst = false;
        }
        copyBytes(from, to);
    }

    void copyBytes(const fs::path &from, const fs::path &to)
    {
        UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat source {};
        if (in.get() < 0 || ::fstat(in.get(), &source) != 0)
            throw failure(errno, from);
        // Private until its mode is set.
        UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (out.get() < 0)
            throw copyFailure(errno, from);
        constexpr size_t chunk = 8 << 20;
        while (true) {
            throwIfCancelled(m_stop);
            ssize_t n = -1;
            if (m_kernelCopy) {
                n = ::copy_file_range(in.get(), nullptr, out.get(), nullptr, chunk, 0);
                if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                    m_kernelCopy = false;
                    continue;
                }
                // Which side failed is not told: a read error is the source's,
                // anything else the copy's.
                if (n < 0)
                    throw errno == EIO ? failure(errno, from) : copyFailure(errno, from);
            } else {
                n = readWrite(in.get(), out.get(), from);
            }
            if (n == 0)
                break;
            advance(n);
        }
        ::fchmod(out.get(), modeFor(m_mode, source));
        if (::close(out.release()) != 0)
            throw copyFailure(errno, from);
    }

    // The portable fallback; returns the bytes moved, 0 at the end.
    ssize_t readWrite(int in, int out, const fs::path &from)
    {
        m_buffer.resize(1 << 20);
        const ssize_t n = ::read(in, m_buffer.data(), m_buffer.size());
        if (n < 0)
            throw failure(errno, from);
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = ::write(out, m_buffer.data() + written, size_t(n - written));
            if (w < 0)
                throw copyFailure(errno, from);
            written += w;
        }
        return n;
    }

    void advance(qint64 bytes)
    {
        m_done += bytes;
        if (m_progress)
            m_progress(m_done, m_total);
    }

    bool m_linkFirst;
    unsigned m_mode;
    fs::path m_within;
    bool m_kernelCopy = true;
    const ImportProgress &m_progress;
    qint64 m_done = 0;
    qint64 m_total;
    std::stop_token m_stop;
    std::vector<char> m_buffer;
};

} // namespace

bool remove(const QString &path) noexcept
{
    std::error_code ec;
    fs::remove_all(pathOf(path), ec);
    return !ec;
}

void makePath(const QString &path)
{
    const fs::path folder = pathOf(path);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        throw failure(ec, folder);
}

void copy(const QString &from, const QString &to, const CopyRules &rules, const ImportProgress &progress,
          std::stop_token stop)
{
    const fs::path source = pathOf(from);
    const fs::path within = resolved(pathOf(rules.within.isEmpty() ? from : rules.within));
    if (within.empty())
        throw failure(errno ? errno : ENOENT, source);
    const qint64 total = bytesBelow(source, within);
    if (progress)
        progress(0, total);
    Copier(rules, within, progress, total, std::move(stop)).folder(source, pathOf(to));
}

bool isInside(const QString &path, const QString &folder)
{
    // weakly_canonical resolves the links of the part that exists and
    // normalises the rest, so a folder that is yet to be made compares too.
    const auto weaklyResolved = [](const QString &p) {
        std::error_code ec;
        const fs::path absolute = fs::absolute(pathOf(p), ec);
        const fs::path canonical = fs::weakly_canonical(absolute, ec);
        return ec ? absolute.lexically_normal() : canonical;
    };
    // Compared part by part: "/a/bc" does not lie in "/a/b".
    return liesIn(weaklyResolved(path), weaklyResolved(folder));
}

void replaceFolder(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) == 0) {
        // `from` now holds what was at `to`.
        remove(from);
        return;
    }
    const int exchangeError = errno;
    if (exchangeError == EINVAL || exchangeError == ENOSYS) {
        // A file system that cannot exchange: the old one has to go first.
        remove(to);
    } else if (exchangeError != ENOENT) {
        // Nothing was moved and nothing removed.
        throw PellError::fromErrno(exchangeError, to);
    }
    if (std::rename(source.constData(), target.constData()) != 0)
        throw PellError::fromErrno(errno, to);
}

} // namespace pellamy::FileTree

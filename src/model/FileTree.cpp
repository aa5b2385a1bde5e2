/*
 * Walks folder trees on the local disk with std::filesystem and POSIX calls, turning every failure
 * into a PellError built from errno and the path concerned. copy() sums the file sizes first, so
 * progress has a total from its first report. A Copier then walks the source depth first: it makes
 * each folder, hard-links or copies each file, and adds the bytes to a running count. Cancellation
 * is checked before each entry and each chunk.
 */
#include "model/FileTree.h"

#include "model/PellError.h"
#include "model/UniqueFd.h"
#include "tasks/Cancellation.h"

#include <QFile>

#include <cerrno>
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

// decodeName turns the native bytes into a QString with the locale's file name encoding.
QString text(const fs::path &path) { return QFile::decodeName(QByteArray::fromStdString(path.native())); }

PellError failure(int errnum, const fs::path &path) { return PellError::fromErrno(errnum, text(path)); }
PellError failure(const std::error_code &ec, const fs::path &path) { return failure(ec.value(), path); }

// What a directory entry is copied as: folders and regular files as
// themselves, a symbolic link by the contents of what it points at when that
// is a file.
enum class Kind { folder, file, linkToFile, skipped };

// symlink_status looks at the entry itself, so a link to a folder is skipped rather than followed.
// An entry whose status cannot be read also ends as skipped.
Kind kindOf(const fs::directory_entry &entry)
{
    std::error_code ec;
    const fs::file_status own = entry.symlink_status(ec);
    if (fs::is_directory(own))
        return Kind::folder;
    if (fs::is_regular_file(own))
        return Kind::file;
    if (fs::is_symlink(own) && fs::is_regular_file(entry.status(ec)))
        return Kind::linkToFile;
    return Kind::skipped;
}

// Failures while opening or advancing become a PellError naming `folder`. Exceptions thrown by
// `visit` pass straight through.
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

// A file whose size cannot be read counts 0. A file reached by several hard links counts once per
// link.
qint64 bytesBelow(const fs::path &folder)
{
    qint64 bytes = 0;
    forEachEntry(folder, [&](const fs::directory_entry &entry) {
        switch (kindOf(entry)) {
        case Kind::folder:
            bytes += bytesBelow(entry.path());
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
    // Holds `progress` by reference, so the Copier must not outlive the caller's callback.
    Copier(Copy how, unsigned mode, const ImportProgress &progress, qint64 total, std::stop_token stop)
        : m_linkFirst(how == Copy::hardLinks)
        , m_mode(mode)
        , m_progress(progress)
        , m_total(total)
        , m_stop(std::move(stop))
    {
    }

    void folder(const fs::path &from, const fs::path &to)
    {
        // mkdir fails with EEXIST when `to` already exists. The folder starts at 0755 so it can be
        // filled.
        if (::mkdir(to.c_str(), 0755) != 0)
            throw failure(errno, to);
        forEachEntry(from, [&](const fs::directory_entry &entry) {
            throwIfCancelled(m_stop);
            const fs::path target = to / entry.path().filename();
            switch (kindOf(entry)) {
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
        ::chmod(to.c_str(), m_mode);
    }

private:
    void file(const fs::path &from, const fs::path &to)
    {
        // Once a link fails for one of the listed reasons, m_linkFirst stays false. Every later
        // file then goes straight to copying bytes.
        if (m_linkFirst) {
            if (::link(from.c_str(), to.c_str()) == 0) {
                struct stat st {};
                // A linked file counts its full size as progress, though no bytes move.
                advance(::stat(to.c_str(), &st) == 0 ? st.st_size : 0);
                ::chmod(to.c_str(), m_mode);
                return;
            }
            // Another disk, or a file system without hard links: copy from
            // here on. Anything else is a real failure.
            if (errno != EXDEV && errno != EPERM && errno != EMLINK && errno != ENOTSUP)
                throw failure(errno, to);
            m_linkFirst = false;
        }
        copyBytes(from, to);
    }

    void copyBytes(const fs::path &from, const fs::path &to)
    {
        UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
        if (in.get() < 0)
            throw failure(errno, from);
        // O_EXCL makes an existing target a failure rather than something overwritten.
        UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (out.get() < 0)
            throw failure(errno, to);
        // 8 << 20 is 8 MiB per copy_file_range call.
        constexpr size_t chunk = 8 << 20;
        while (true) {
            throwIfCancelled(m_stop);
            ssize_t n = -1;
            if (m_kernelCopy) {
                // With null offsets both file positions advance, so the read/write fallback picks
                // up exactly where the kernel copy stopped.
                n = ::copy_file_range(in.get(), nullptr, out.get(), nullptr, chunk, 0);
                if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                    // The fallback stays in force for the rest of this copy, across all later
                    // files.
                    m_kernelCopy = false;
                    continue;
                }
                if (n < 0)
                    throw failure(errno, to);
            } else {
                n = readWrite(in.get(), out.get(), from, to);
            }
            // Both branches return 0 at end of file, and that 0 ends the loop.
            if (n == 0)
                break;
            advance(n);
        }
        ::fchmod(out.get(), m_mode);
        // Close is checked because a delayed write error may surface only here.
        if (::close(out.release()) != 0)
            throw failure(errno, to);
    }

    // The portable fallback; returns the bytes moved, 0 at the end.
    ssize_t readWrite(int in, int out, const fs::path &from, const fs::path &to)
    {
        // The buffer is 1 MiB; resizing is a no-op after the first call.
        m_buffer.resize(1 << 20);
        const ssize_t n = ::read(in, m_buffer.data(), m_buffer.size());
        if (n < 0)
            throw failure(errno, from);
        // Short writes are retried until the whole block read is written.
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = ::write(out, m_buffer.data() + written, size_t(n - written));
            if (w < 0)
                throw failure(errno, to);
            written += w;
        }
        return n;
    }

    void advance(qint64 bytes)
    {
        // The count is cumulative over the whole copy, reported against the total from bytesBelow.
        m_done += bytes;
        if (m_progress)
            m_progress(m_done, m_total);
    }

    bool m_linkFirst;
    unsigned m_mode;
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
    // remove_all removes links rather than following them, and reports any failure through ec
    // instead of throwing.
    fs::remove_all(fs::path(QFile::encodeName(path).toStdString()), ec);
    return !ec;
}

void makePath(const QString &path)
{
    const fs::path folder(QFile::encodeName(path).toStdString());
    std::error_code ec;
    // An existing folder is not an error.
    fs::create_directories(folder, ec);
    if (ec)
        throw failure(ec, folder);
}

void copy(const QString &from, const QString &to, Copy how, unsigned mode, const ImportProgress &progress,
          std::stop_token stop)
{
    const fs::path source(QFile::encodeName(from).toStdString());
    const qint64 total = bytesBelow(source);
    // Reports (0, total) before the first byte, so the total is known at once.
    if (progress)
        progress(0, total);
    Copier(how, mode, progress, total, std::move(stop)).folder(source, fs::path(QFile::encodeName(to).toStdString()));
}

bool isInside(const QString &path, const QString &folder)
{
    // weakly_canonical resolves the links of the part that exists and
    // normalises the rest, so a folder that is yet to be made compares too.
    const auto resolved = [](const QString &p) {
        std::error_code ec;
        const fs::path absolute = fs::absolute(fs::path(QFile::encodeName(p).toStdString()), ec);
        const fs::path canonical = fs::weakly_canonical(absolute, ec);
        return ec ? absolute.lexically_normal() : canonical;
    };
    // Example: "/a/b/c" inside "/a/b" is true. "/a/bc" inside "/a/b" is false, because "bc"
    // differs from "b".
    const fs::path inner = resolved(path);
    const fs::path outer = resolved(folder);
    // Compared part by part: "/a/bc" does not lie in "/a/b".
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        // "/a/b/" iterates as "/", "a", "b", "". The last empty element is ignored so that "/a/b/"
        // matches like "/a/b".
        if (o->empty() && std::next(o) == outer.end())
            break; // a trailing separator
        if (i == inner.end() || *i != *o)
            return false;
    }
    // When `path` equals `folder`, the loop ends with both paths used up, giving true.
    return true;
}

} // namespace pellamy::FileTree

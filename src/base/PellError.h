#pragma once

#include <QString>

#include <exception>
#include <string>

namespace pellamy {

// The one error type of Pellamy. The first five kinds are the program's own
// failures, each with its fixed user-facing message; `system` carries a
// failure of the platform (a file that cannot be opened, a read that fails,
// a process that cannot start) with the system's own description, so callers
// can tell the two apart with isSystem() and still show message() for both.
class PellError : public std::exception {
public:
    enum class Kind {
        mountFailed,
        toolMissing,
        badData,
        notTheGame,
        imageWrite,
        // An HD pipeline that made nothing, and why.
        upscalerFailed,
        diskFull,
        system,
    };

    static PellError mountFailed(const QString &toolOutput);
    static PellError toolMissing(const QString &partName);
    static PellError badData();
    static PellError notTheGame();
    static PellError imageWrite();
    // The upscaler made no picture; `complaint` is its own reason (a line of
    // its error output) or, when it gave none, what its exit status says.
    static PellError upscalerFailed(const QString &complaint);
    // The HD pictures do not fit: about `bytesNeeded` more are needed.
    static PellError diskFull(qint64 bytesNeeded);
    // A platform failure: `description` is the system's own text,
    // e.g. QFile::errorString() or strerror(errno).
    static PellError system(const QString &description);
    // strerror(errnum), optionally prefixed with the path involved (as
    // SystemPath::forMessage shows it).
    static PellError fromErrno(int errnum, const QString &path = {});

    Kind kind() const noexcept { return m_kind; }
    bool isSystem() const noexcept { return m_kind == Kind::system; }
    // The payload: tool output for mountFailed, part name for toolMissing,
    // the upscaler's complaint for upscalerFailed, the bytes needed (in
    // decimal) for diskFull, the system's text for system; empty otherwise.
    const QString &detail() const noexcept { return m_detail; }

    // The text shown to the player.
    QString message() const;
    const char *what() const noexcept override { return m_what.c_str(); }

    friend bool operator==(const PellError &a, const PellError &b)
    {
        return a.m_kind == b.m_kind && a.m_detail == b.m_detail;
    }

private:
    PellError(Kind kind, QString detail);

    Kind m_kind;
    QString m_detail;
    std::string m_what;
};

// Thrown when a run was cancelled by its owner. Deliberately not a PellError:
// cancellation is not a failure and is never shown to the player.
class Cancelled : public std::exception {
public:
    const char *what() const noexcept override { return "cancelled"; }
};

} // namespace pellamy

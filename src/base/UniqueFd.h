#pragma once

#include <utility>

#include <unistd.h>

namespace pellamy {

// A file descriptor closed on every way out; release() hands it over to a
// close() whose failure the caller wants to see (a full disk shows there).
class UniqueFd {
public:
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

} // namespace pellamy

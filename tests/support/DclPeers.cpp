#include "support/DclPeers.h"

#include <cstring>
#include <stdexcept>

extern "C" {
#include <libdynamite.h>

// The PKWARE Data Compression Library interface exported by libstorm (its
// pklib.h is not installed).
using PkRead = unsigned int (*)(char *buf, unsigned int *size, void *param);
using PkWrite = void (*)(char *buf, unsigned int *size, void *param);
unsigned int implode(PkRead, PkWrite, char *workBuf, void *param, unsigned int *type, unsigned int *dictSize);
unsigned int explode(PkRead, PkWrite, char *workBuf, void *param);
}

namespace pellamy::test {

namespace {

// Both work areas are well below these sizes on 64-bit builds.
constexpr std::size_t implodeWorkSize = 128 * 1024;
constexpr std::size_t explodeWorkSize = 64 * 1024;

struct Streams {
    const Bytes *in;
    std::size_t next = 0;
    Bytes out;
};

unsigned int readBuf(char *buf, unsigned int *size, void *param)
{
    auto *s = static_cast<Streams *>(param);
    const std::size_t n = std::min<std::size_t>(*size, s->in->size() - s->next);
    std::memcpy(buf, s->in->data() + s->next, n);
    s->next += n;
    return static_cast<unsigned int>(n);
}

void writeBuf(char *buf, unsigned int *size, void *param)
{
    auto *s = static_cast<Streams *>(param);
    s->out.insert(s->out.end(), buf, buf + *size);
}

} // namespace

Bytes stormImplode(const Bytes &data, unsigned dictSize, LiteralMode mode)
{
    Streams s{&data};
    std::vector<char> work(implodeWorkSize);
    unsigned int type = mode == LiteralMode::binary ? 0 : 1;
    unsigned int dict = dictSize;
    if (implode(readBuf, writeBuf, work.data(), &s, &type, &dict) != 0)
        throw std::runtime_error("StormLib implode failed");
    return s.out;
}

std::optional<Bytes> stormExplode(const Bytes &stream, std::size_t expectedSize)
{
    Streams s{&stream};
    s.out.reserve(expectedSize);
    std::vector<char> work(explodeWorkSize);
    if (explode(readBuf, writeBuf, work.data(), &s) != 0)
        return std::nullopt;
    return s.out;
}

std::optional<Bytes> dynamiteExplode(const Bytes &stream)
{
    struct Cookie {
        const Bytes *in;
        std::size_t next = 0;
        Bytes out;
    } cookie{&stream};
    auto reader = [](void *buffer, size_t size, void *c) -> size_t {
        auto *k = static_cast<Cookie *>(c);
        const std::size_t n = std::min(size, k->in->size() - k->next);
        std::memcpy(buffer, k->in->data() + k->next, n);
        k->next += n;
        return n;
    };
    auto writer = [](void *buffer, size_t size, void *c) -> size_t {
        auto *k = static_cast<Cookie *>(c);
        auto *bytes = static_cast<const std::uint8_t *>(buffer);
        k->out.insert(k->out.end(), bytes, bytes + size);
        return size;
    };
    if (dynamite_explode(reader, writer, &cookie) != DYNAMITE_SUCCESS)
        return std::nullopt;
    return cookie.out;
}

} // namespace pellamy::test

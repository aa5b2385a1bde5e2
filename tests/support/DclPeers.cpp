/*
 * Wraps StormLib's implode and explode and libdynamite's explode so that tests can compress and
 * expand data in memory. Each call places its input and a growing output in a Streams value. The
 * libraries read through readBuf or the reader lambda and write through writeBuf or the writer
 * lambda, and all of these go through take and give. Input is served from `next` onward until it
 * runs out, and output is appended in the order the library delivers it.
 */
#include "support/DclPeers.h"

#include <algorithm>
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
    // Borrowed, not owned: the input must outlive the library call.
    const Bytes *in;
    std::size_t next = 0;
    Bytes out;
};

// Both libraries pull their input and push their output through callbacks
// with a cookie; these serve either from a Streams.
std::size_t take(void *param, void *buf, std::size_t size)
{
    auto *s = static_cast<Streams *>(param);
    // A request past the end gets fewer bytes, and 0 once everything has been taken.
    const std::size_t n = std::min(size, s->in->size() - s->next);
    std::memcpy(buf, s->in->data() + s->next, n);
    s->next += n;
    return n;
}

void give(void *param, const void *buf, std::size_t size)
{
    auto *s = static_cast<Streams *>(param);
    const auto *bytes = static_cast<const std::uint8_t *>(buf);
    s->out.insert(s->out.end(), bytes, bytes + size);
}

unsigned int readBuf(char *buf, unsigned int *size, void *param)
{
    return static_cast<unsigned int>(take(param, buf, *size));
}

void writeBuf(char *buf, unsigned int *size, void *param)
{
    give(param, buf, *size);
}

} // namespace

Bytes stormImplode(const Bytes &data, unsigned dictSize, LiteralMode mode)
{
    Streams s{&data};
    std::vector<char> work(implodeWorkSize);
    // Binary mode passes type 0 to StormLib, ASCII mode passes 1.
    unsigned int type = mode == LiteralMode::binary ? 0 : 1;
    unsigned int dict = dictSize;
    // A nonzero result throws; output is returned only after a successful run.
    if (implode(readBuf, writeBuf, work.data(), &s, &type, &dict) != 0)
        throw std::runtime_error("StormLib implode failed");
    return s.out;
}

std::optional<Bytes> stormExplode(const Bytes &stream, std::size_t expectedSize)
{
    Streams s{&stream};
    // expectedSize only reserves room; it neither limits nor checks the output.
    s.out.reserve(expectedSize);
    std::vector<char> work(explodeWorkSize);
    if (explode(readBuf, writeBuf, work.data(), &s) != 0)
        return std::nullopt;
    return s.out;
}

std::optional<Bytes> dynamiteExplode(const Bytes &stream)
{
    Streams s{&stream};
    auto reader = [](void *buffer, size_t size, void *param) { return take(param, buffer, size); };
    auto writer = [](void *buffer, size_t size, void *param) {
        give(param, buffer, size);
        // Reports every byte as written.
        return size;
    };
    if (dynamite_explode(reader, writer, &s) != DYNAMITE_SUCCESS)
        return std::nullopt;
    return s.out;
}

} // namespace pellamy::test

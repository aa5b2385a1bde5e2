/*
 * Checks DCL::decompress against streams that stormImplode makes at three dictionary sizes,
 * against two other explode implementations, and against token streams built by hand with
 * ImplodeEncoder to reach headers, end codes, cut input and copy distances. A rejected stream must
 * throw PellError::badData. failsWithBadData and tryDecompress turn that outcome into a bool or an
 * empty optional, so tables of cases can hold "fails" as an ordinary expected value. The last test
 * damages real streams at random and requires the result, success or failure, to equal
 * referenceDecompress.
 */
#include "formats/DCL.h"

#include "ImplodeEncoder.h"
#include "base/PellError.h"
#include "support/DclPeers.h"
#include "support/DclReference.h"
#include "support/Samples.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pellamy;
using namespace pellamy::test;

namespace {

// Runs `f` and tells whether it failed with badData; any other exception
// fails the test.
bool failsWithBadData(const std::function<void()> &f)
{
    try {
        f();
    } catch (const PellError &error) {
        // A PellError of any other kind is recorded as a test failure, but the helper still
        // reports true.
        EXPECT_EQ(error, PellError::badData());
        return true;
    }
    // Reaching here means `f` returned normally, so the stream was accepted.
    return false;
}

// Gives the output, or nullopt when the stream was refused with badData, so rows can compare
// against std::optional<Bytes>; non-PellError exceptions propagate.
std::optional<Bytes> tryDecompress(const Bytes &data, std::int64_t outSize)
{
    try {
        return DCL::decompress(data, outSize);
    } catch (const PellError &error) {
        EXPECT_EQ(error, PellError::badData());
        return std::nullopt;
    }
}

// A labelled input for the round-trip tests; the name goes into SCOPED_TRACE.
struct Sample {
    const char *name;
    Bytes data;
};

std::vector<Sample> samples()
{
    // Besides the empty and one-byte edge cases, the larger samples run well past 4096 bytes, so
    // the window is filled at every dictionary size.
    return {
        {"empty", {}},
        {"one byte", {0x42}},
        {"text", textSample(70000)},
        {"picture", pictureSample(640 * 480)},
        {"noise", noiseSample(5000)},
        {"one long run", Bytes(100000, 0xAB)},
    };
}

} // namespace

TEST(DCL, ExpandsStormLibBinaryStreamsOfEveryDictionarySize)
{
    // Each dictionary size with the header byte it must produce: 1024 = 64 << 4, 2048 = 64 << 5,
    // 4096 = 64 << 6.
    const std::pair<unsigned, std::uint8_t> dictionaries[] = {{1024, 4}, {2048, 5}, {4096, 6}};
    for (const auto &[dictSize, dictBits] : dictionaries) {
        for (const Sample &sample : samples()) {
            SCOPED_TRACE(std::string(sample.name) + " / " + std::to_string(dictSize));
            const Bytes stream = stormImplode(sample.data, dictSize);
            // Two bytes are needed before stream[1] can be read; a failed ASSERT ends the whole
            // test, not just this iteration.
            ASSERT_GE(stream.size(), 2u);
            EXPECT_EQ(stream[1], dictBits);
            // outSize is exactly the sample length, so the decoder must stop on the last byte of
            // real data.
            EXPECT_EQ(DCL::decompress(stream, std::int64_t(sample.data.size())), sample.data);
        }
    }
}

TEST(DCL, RejectsStormLibAsciiStreams)
{
    for (unsigned dictSize : {1024u, 2048u, 4096u}) {
        // The ascii literal mode makes coded-literal streams, which the decoder does not support
        // at any dictionary size.
        const Bytes stream = stormImplode(textSample(3000), dictSize, LiteralMode::ascii);
        EXPECT_TRUE(failsWithBadData([&] { DCL::decompress(stream, 3000); })) << dictSize;
    }
}

TEST(DCL, AgreesWithStormLibExplodeAndLibdynamite)
{
    for (const Sample &sample : samples()) {
        // StormLib's explode refuses streams shorter than 4 bytes.
        if (sample.data.empty())
            continue;
        SCOPED_TRACE(sample.name);
        const Bytes stream = stormImplode(sample.data, 2048);
        // Our output is computed once, and each of the two other decoders must match it.
        const Bytes ours = DCL::decompress(stream, std::int64_t(sample.data.size()));
        EXPECT_EQ(stormExplode(stream), ours);
        EXPECT_EQ(dynamiteExplode(stream), ours);
    }
}

TEST(DCL, HeaderCases)
{
    // Header 00 06, one literal 'x', then the end code.
    const Bytes valid = ImplodeEncoder(6).literal('x').end().bytes();
    // The same tokens under any header bytes, so each row differs from the valid stream only in
    // its header.
    auto withHeader = [&](std::uint8_t mode, std::uint8_t dict) {
        Bytes b = ImplodeEncoder(dict, mode).literal('x').end().bytes();
        return b;
    };
    struct Row {
        const char *name;
        Bytes stream;
        bool ok;
    };
    // Only literal mode 0 with dictionary bits 4 to 6 is accepted; "empty" and "00" do not even
    // hold a full header.
    const Row rows[] = {
        {"empty", {}, false},
        {"00", {0x00}, false},
        {"00 03", withHeader(0, 3), false},
        {"00 04", withHeader(0, 4), true},
        {"00 05", withHeader(0, 5), true},
        {"00 06", valid, true},
        {"00 07", withHeader(0, 7), false},
        {"01 06 (coded literals)", withHeader(1, 6), false},
        {"02 06", withHeader(2, 6), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // outSize 10 exceeds the single literal, so accepted rows also depend on the end code
        // stopping the output at one byte.
        if (row.ok)
            EXPECT_EQ(DCL::decompress(row.stream, 10), Bytes{'x'});
        else
            EXPECT_TRUE(failsWithBadData([&] { DCL::decompress(row.stream, 10); }));
    }
}

TEST(DCL, OutSizeZeroReadsNothingAfterTheHeader)
{
    // When outSize is zero or negative only the header is checked: the trailing FF FF is never
    // read, yet dictionary byte 08 is still refused.
    EXPECT_EQ(DCL::decompress(Bytes{0x00, 0x06}, 0), Bytes{});
    EXPECT_EQ(DCL::decompress(Bytes{0x00, 0x04, 0xFF, 0xFF}, 0), Bytes{});
    EXPECT_EQ(DCL::decompress(Bytes{0x00, 0x05}, -5), Bytes{});
    EXPECT_TRUE(failsWithBadData([] { DCL::decompress(Bytes{0x00, 0x08}, 0); }));
}

TEST(DCL, EndCodeBeforeOutSizeGivesTheShorterOutput)
{
    // The 'c' written after the end code must never be read.
    const Bytes stream = ImplodeEncoder(4).literal('a').literal('b').end().literal('c').bytes();
    // Output that stops short of outSize at an end code is returned as is, with no error.
    EXPECT_EQ(DCL::decompress(stream, 100), (Bytes{'a', 'b'}));
}

TEST(DCL, RunningOutOfInputIsBadData)
{
    // No end code: the stream stops in the middle of the next flag bit.
    const Bytes stream = ImplodeEncoder(4).literal('a').literal('b').bytes();
    // At outSize 2 the decoder stops after the second literal; asking for 3 forces it into the
    // padding bits of the last byte.
    EXPECT_EQ(DCL::decompress(stream, 2), (Bytes{'a', 'b'}));
    EXPECT_TRUE(failsWithBadData([&] { DCL::decompress(stream, 3); }));

    // Every cut of a real stream either still reaches the size (only the end
    // code was cut) or fails.
    const Bytes data = textSample(3000);
    const Bytes full = stormImplode(data, 1024);
    // Tries every proper prefix, from no bytes up to one byte short of the full stream.
    for (std::size_t cut = 0; cut < full.size(); ++cut) {
        const Bytes part(full.begin(), full.begin() + std::ptrdiff_t(cut));
        // tryDecompress also checks that any refusal is badData and not some other error.
        const auto result = tryDecompress(part, std::int64_t(data.size()));
        if (result) {
            EXPECT_EQ(*result, data) << cut;
        }
        // The last literal and the end code fit in the last 4 bytes; any
        // earlier cut loses output.
        if (cut + 4 < full.size()) {
            EXPECT_FALSE(result) << cut;
        }
    }
}

TEST(DCL, CopyDistances)
{
    struct Row {
        const char *name;
        Bytes stream;
        std::optional<Bytes> expected;
    };
    // A nullopt row expects badData.
    const Row rows[] = {
        {"distance equal to the output", ImplodeEncoder(4).literal('a').literal('b').literal('c').copy(3, 3).bytes(),
         Bytes{'a', 'b', 'c', 'a', 'b', 'c'}},
        {"distance one past the output", ImplodeEncoder(4).literal('a').literal('b').literal('c').copy(3, 4).bytes(),
         std::nullopt},
        {"copy before any output", ImplodeEncoder(4).copy(4, 1).bytes(), std::nullopt},
        {"run: length 10 at distance 1", ImplodeEncoder(5).literal('z').copy(10, 1).bytes(), Bytes(11, 'z')},
        {"overlapping copy at distance 2", ImplodeEncoder(5).literal('a').literal('b').copy(7, 2).bytes(),
         Bytes{'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b', 'a'}},
        {"far copy with 6 dictionary bits",
         [] {
             // 300 literals put the copy source further back than 256 bytes, beyond the reach of a
             // length-2 copy.
             ImplodeEncoder w(6);
             for (int i = 0; i < 300; ++i)
                 w.literal(std::uint8_t(i));
             // Distance 300 with 6 low bits: d = 299, distance symbol 299 >> 6 = 4, low bits 299 &
             // 63 = 43.
             return w.copy(20, 300).bytes();
         }(),
         [] {
             Bytes b;
             for (int i = 0; i < 300; ++i)
                 b.push_back(std::uint8_t(i));
             b.insert(b.end(), b.begin(), b.begin() + 20);
             return b;
         }()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Rows that should fail use outSize 100, so reaching the size early cannot hide the bad
        // copy.
        const std::int64_t outSize = row.expected ? std::int64_t(row.expected->size()) : 100;
        EXPECT_EQ(tryDecompress(row.stream, outSize), row.expected);
    }
}

TEST(DCL, LengthTwoCopiesUseTwoLowDistanceBits)
{
    for (unsigned dictBits : {4u, 5u, 6u}) {
        SCOPED_TRACE(dictBits);
        ImplodeEncoder w(dictBits);
        for (char c : std::string("abcdefgh"))
            w.literal(std::uint8_t(c));
        // Distance 7 = symbol 1, low bits 2: only readable with 2 low bits.
        const Bytes stream = w.copy(2, 7).literal('!').bytes();
        // At position 8, distance 7 starts at index 1, giving 'b', 'c'; with 'h' that makes 8 + 2
        // + 1 = 11 bytes.
        EXPECT_EQ(DCL::decompress(stream, 11), (Bytes{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'b', 'c', '!'}));
    }
}

TEST(DCL, LastCopyCrossingOutSizeIsAppendedWhole)
{
    // One 'q' plus a 30-byte copy at distance 1 gives 31 'q' before the trailing 'r'.
    const Bytes stream = ImplodeEncoder(4).literal('q').copy(30, 1).literal('r').bytes();
    // The copy that crosses outSize 5 is kept whole, and the 'r' after it is never decoded.
    EXPECT_EQ(DCL::decompress(stream, 5), Bytes(31, 'q'));
    // And a lying size far beyond what the stream holds fails, not hangs.
    EXPECT_TRUE(failsWithBadData([&] { DCL::decompress(stream, std::int64_t(1) << 32); }));
}

TEST(DCL, TableDrivenDecodingMatchesTheBitByBitDescription)
{
    // Damaged real streams exercise every path: codes cut short, copies
    // reaching before the output, early end codes.
    const Bytes data = pictureSample(20000);
    // Seed of a linear congruential sequence, so every run damages the same bytes.
    std::uint32_t x = 12345;
    for (unsigned dictSize : {1024u, 2048u, 4096u}) {
        const Bytes stream = stormImplode(data, dictSize);
        for (int round = 0; round < 300; ++round) {
            Bytes damaged = stream;
            // Flips between one and four bits per round.
            for (int k = 0; k < 1 + round % 4; ++k) {
                x = x * 1103515245u + 12345u;
                // Offsets start at 2, so the header stays intact and only token bits are damaged.
                const std::size_t at = 2 + (x >> 8) % (damaged.size() - 2);
                damaged[at] ^= std::uint8_t(1u << ((x >> 4) % 8));
            }
            // Every fifth round also cuts off up to half the stream.
            if (round % 5 == 0)
                damaged.resize(damaged.size() - (x >> 3) % damaged.size() / 2);
            // Every third round asks for only half the data, which exercises stopping in
            // mid-stream.
            const std::int64_t outSize = round % 3 == 0 ? std::int64_t(data.size()) / 2 : std::int64_t(data.size());
            // Both sides are optionals, so the decoders must agree on the output and also on
            // whether the stream fails.
            EXPECT_EQ(tryDecompress(damaged, outSize), referenceDecompress(damaged, outSize))
                << dictSize << " round " << round;
        }
    }
}

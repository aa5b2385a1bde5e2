/*
 * Builds archives with BlbBuilder, writes them to a temporary folder and opens them with
 * BLBArchive. The tests cover the entry directory, loading of stored, imploded and alias entries,
 * and rejection of damaged headers and out-of-range entries. expectBadData runs a step that must
 * throw PellError::badData(): a step that returns normally is a failure, and any other PellError
 * fails the comparison. Failures of the file system itself must come as system errors that carry
 * the path and the system's message.
 */
#include "formats/BLBArchive.h"

#include "base/PellError.h"
#include "support/BlbBuilder.h"
#include "support/Samples.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pellamy;
using namespace pellamy::test;

namespace {

QString writeArchive(const TempDir &dir, const Bytes &bytes, const QString &name = QStringLiteral("a.blb"))
{
    // The file is written under dir, and its path is returned so it can be handed straight to
    // BLBArchive.
    const QString path = dir.file(name);
    writeFile(path, QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())));
    return path;
}

void expectBadData(const std::function<void()> &f)
{
    try {
        f();
        ADD_FAILURE() << "no error";
    } catch (const PellError &error) {
        EXPECT_EQ(error, PellError::badData()) << error.what();
    }
}

} // namespace

TEST(BLBArchive, ReadsTheDirectoryAndLoadsStoredAndImplodedEntries)
{
    TempDir dir;
    const Bytes text = textSample(5000);
    const Bytes picture = pictureSample(30000);
    const Bytes stored{1, 2, 3, 4, 5};
    BlbBuilder builder;
    builder.addStored(0x11223344, 7, stored)
        .addImploded(0xDEADBEEF, 2, picture, 4096, 3)
        .addImploded(0x00000001, 5, text, 1024, 2)
        .addImploded(0xFFFFFFFF, 9, text, 2048, 255);
    BLBArchive archive(writeArchive(dir, builder.build()));

    const auto &entries = archive.entries();
    ASSERT_EQ(entries.size(), 4u);
    // The 16-byte header and 24 directory bytes per entry put the first data at 16 + 4 * 24 = 112;
    // a stored entry's disk size and loaded size are both 5.
    EXPECT_EQ(entries[0], (BLBEntry{0x11223344, 7, 1, 16 + 4 * 24, 5, 5}));
    EXPECT_EQ(entries[1].hash, 0xDEADBEEFu);
    EXPECT_EQ(entries[1].type, 2);
    EXPECT_EQ(entries[1].compression, 3);
    // Entry data lies back to back in the order the entries were added, so the picture starts
    // right after the five stored bytes.
    EXPECT_EQ(entries[1].offset, entries[0].offset + 5);
    // size is the loaded length of 30000, not the compressed length on disk.
    EXPECT_EQ(entries[1].size, 30000);
    // Compression 255 is still loaded as imploded data, as the checks below show.
    EXPECT_EQ(entries[3].compression, 255);

    EXPECT_EQ(archive.load(entries[0]), stored);
    EXPECT_EQ(archive.load(entries[1]), picture);
    EXPECT_EQ(archive.load(entries[2]), text);
    EXPECT_EQ(archive.load(entries[3]), text);
    // Loads in any order, any number of times.
    EXPECT_EQ(archive.load(entries[1]), picture);
}

TEST(BLBArchive, StoredEntriesAreTheirDiskBytes)
{
    TempDir dir;
    BlbBuilder builder;
    // The first entry declares a size of 1000 but loads as its three disk bytes; compression 1
    // bytes are returned without decoding.
    builder.add({1, 0, 1, {9, 8, 7}, 1000}).add({2, 0, 1, {}, 0}).add({3, 0, 3, {}, 10});
    BLBArchive archive(writeArchive(dir, builder.build()));
    EXPECT_EQ(archive.load(archive.entries()[0]), (Bytes{9, 8, 7}));
    EXPECT_EQ(archive.load(archive.entries()[1]), Bytes{});
    // An empty compressed entry is not a DCL stream.
    expectBadData([&] { archive.load(archive.entries()[2]); });
}

// The game's archives carry time stamps, extra data and aliases: an alias
// names its target in the disk-size field and has no bytes to load.
TEST(BLBArchive, ReadsTimeStampsAndAliasesPastTheExtraData)
{
    TempDir dir;
    BlbBuilder builder;
    // The first entry has a time stamp and five extra bytes, and the reader must pass over them to
    // reach the alias's record.
    builder.add({0x10, 2, 1, {4, 5, 6}, 3, 0x5F3759DF, {1, 2, 3, 4, 5}})
        .addAlias(0x20, 0x10, 2, 3, 7);
    BLBArchive archive(writeArchive(dir, builder.build()));

    const auto &entries = archive.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].timeStamp, 0x5F3759DFu);
    EXPECT_FALSE(entries[0].isAlias());
    EXPECT_EQ(archive.load(entries[0]), (Bytes{4, 5, 6}));
    EXPECT_TRUE(entries[1].isAlias());
    EXPECT_EQ(entries[1].aliasTarget(), 0x10u);
    EXPECT_EQ(entries[1].timeStamp, 7u);
    expectBadData([&] { archive.load(entries[1]); });
}

TEST(BLBArchive, MalformedHeaders)
{
    TempDir dir;
    const Bytes good = BlbBuilder().addStored(5, 1, {1}).build();
    auto patched = [&](std::size_t at, std::uint8_t value) {
        Bytes b = good;
        b[at] = value;
        return b;
    };
    struct Row {
        const char *name;
        Bytes bytes;
    };
    // The magic is at byte 0, the version at 4 and a 32-bit entry count at 12. Four hash bytes per
    // entry follow the 16-byte header, then 20-byte records, so 18 bytes cuts a hash and 16 + 4 +
    // 19 cuts the record by one byte.
    const Row rows[] = {
        {"empty file", {}},
        {"15 bytes", Bytes(good.begin(), good.begin() + 15)},
        {"wrong magic", patched(0, 0x41)},
        {"version 6", patched(4, 6)},
        {"version 8", patched(4, 8)},
        {"hash table cut", Bytes(good.begin(), good.begin() + 18)},
        {"record table cut", Bytes(good.begin(), good.begin() + 16 + 4 + 19)},
        {"more entries than records", patched(12, 2)},
        {"four billion entries", [&] {
             Bytes b = good;
             // An entry count of 0xFFFFFFFF must also be reported as bad data.
             b[12] = b[13] = b[14] = b[15] = 0xFF;
             return b;
         }()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = writeArchive(dir, row.bytes);
        expectBadData([&] { BLBArchive archive(path); });
    }
}

TEST(BLBArchive, IgnoresTheUnreadHeaderFields)
{
    TempDir dir;
    Bytes bytes = BlbBuilder().addStored(5, 1, {1, 2}).build();
    // Bytes 6 to 11 sit between the version and the entry count, and overwriting all of them
    // changes nothing the reader returns.
    for (std::size_t i = 6; i < 12; ++i)
        bytes[i] = 0xEE; // includes a file length that does not match
    BLBArchive archive(writeArchive(dir, bytes));
    ASSERT_EQ(archive.entries().size(), 1u);
    EXPECT_EQ(archive.load(archive.entries()[0]), (Bytes{1, 2}));
}

TEST(BLBArchive, EmptyArchive)
{
    TempDir dir;
    Bytes bytes = BlbBuilder().build();
    // A header with no entries is exactly 16 bytes and opens with an empty directory.
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_TRUE(BLBArchive(writeArchive(dir, bytes)).entries().empty());
}

TEST(BLBArchive, EntriesOutsideTheFileFailToLoad)
{
    TempDir dir;
    const Bytes bytes = BlbBuilder().addStored(1, 0, {1, 2, 3}).build();
    BLBArchive archive(writeArchive(dir, bytes));
    BLBEntry entry = archive.entries()[0];
    entry.diskSize = 4; // one byte past the end
    expectBadData([&] { archive.load(entry); });
    // An offset of 2^31 lies far past the file, and offset plus 0xFFFFFFFF exceeds 32 bits; both
    // loads must still fail.
    entry.offset = 1ull << 31;
    entry.diskSize = 1;
    expectBadData([&] { archive.load(entry); });
    entry.diskSize = 0xFFFFFFFF;
    expectBadData([&] { archive.load(entry); });
}

TEST(BLBArchive, DamagedStreamsAreBadData)
{
    TempDir dir;
    const Bytes text = textSample(4000);
    BlbBuilder builder;
    builder.addImploded(1, 0, text);
    Bytes bytes = builder.build();
    // The single entry's data begins at 16 + 24 = 40, so this rewrites the first byte of the
    // stream.
    bytes[16 + 24] = 1; // literal mode 1: coded literals
    BLBArchive archive(writeArchive(dir, bytes));
    expectBadData([&] { archive.load(archive.entries()[0]); });
}

TEST(BLBArchive, PlatformFailuresCarryTheSystemsText)
{
    TempDir dir;
    const QString missing = dir.file(QStringLiteral("missing.blb"));
    try {
        BLBArchive archive(missing);
        ADD_FAILURE() << "opened a missing file";
    } catch (const PellError &error) {
        // The message must start with the path and carry the platform's text for a missing file.
        EXPECT_TRUE(error.isSystem());
        EXPECT_TRUE(error.message().startsWith(missing)) << error.what();
        EXPECT_TRUE(error.message().contains(QStringLiteral("No such file"))) << error.what();
    }
    try {
        // Opening a folder must also be reported as a failure of the platform rather than as bad
        // data.
        BLBArchive archive(dir.path()); // a folder
        ADD_FAILURE() << "opened a folder";
    } catch (const PellError &error) {
        EXPECT_TRUE(error.isSystem()) << error.what();
    }
}

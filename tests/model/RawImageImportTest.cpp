// BIN/CUE and raw .img rips: whole 2352-byte CD sectors, made here by our
// own writer from real ISOs that xorriso builds.
#include "model/AppModel.h"
#include "model/CueSheet.h"
#include "model/DiscImageSource.h"
#include "base/PellError.h"
#include "model/RawTrack.h"
#include "model/Settings.h"

#include "ModelTestSupport.h"
#include "support/RawCd.h"

#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <functional>
#include <memory>

using namespace pellamy;
using namespace pellamy::test;

namespace {

// Every mount failure starts with this text; the tests check for it followed by a reason.
const QString mountFailedPrefix = PellError::mountFailed({}).message();
// Each archive's size; it is not a multiple of 2048, so no file ends on a sector boundary.
constexpr int fileSize = 70000;
// Three archives, so the progress check expects 3 * fileSize bytes, and each archive is compared
// after import.
const char *const gameFiles[] = {"DATA/HD.BLB", "DATA/I.BLB", "DATA/M.BLB"};

// A real ISO of a small game CD, made once per test program.
const QByteArray &gameIso()
{
    // Built once on the first call and reused by every test; each archive's content comes from its
    // lower-case file name, such as "hd.blb".
    static const QByteArray iso = [] {
        TempDir work;
        std::vector<std::pair<QString, QByteArray>> files;
        for (const char *file : gameFiles)
            files.emplace_back(QLatin1String(file), archiveBytes(QFileInfo(QLatin1String(file)).fileName().toLower(), fileSize));
        files.emplace_back(QStringLiteral("SETUP.EXE"), "MZ");
        writeTree(work.file(QStringLiteral("cd")), files);
        makeIso(work.file(QStringLiteral("cd")), work.file(QStringLiteral("game.iso")), {QStringLiteral("-R")});
        // The image is read before work, its TempDir, goes out of scope.
        return readFile(work.file(QStringLiteral("game.iso")));
    }();
    return iso;
}

// The number of whole 2048-byte sectors in the ISO, used to place audio tracks right after the
// data track in cue sheets.
qint64 isoSectors() { return gameIso().size() / 2048; }

// mm:ss:ff of a sector count, as cue sheets write times.
QByteArray msf(qint64 sectors)
{
    // Example: 4650 sectors gives 4650 / 4500 = 1 minute, 4650 / 75 % 60 = 2 seconds and 4650 % 75
    // = 0 frames, so "01:02:00".
    return QStringLiteral("%1:%2:%3")
        .arg(sectors / 4500, 2, 10, QLatin1Char('0'))
        .arg(sectors / 75 % 60, 2, 10, QLatin1Char('0'))
        .arg(sectors % 75, 2, 10, QLatin1Char('0'))
        .toLatin1();
}

// The ISO as raw MODE1 sectors of 2352 bytes each.
QByteArray mode1() { return RawCd::wrap(gameIso(), RawCd::Mode::mode1); }

// A rip in `dir`: its files, and the one the player opens.
struct Rip {
    const char *what;
    // Writes the rip's files into the given folder and returns the path passed to the import.
    std::function<QString(const TempDir &)> make;
};

// Returns the full path so that a Rip's make can end with the file to open.
QString put(const TempDir &dir, const char *name, const QByteArray &bytes)
{
    writeFile(dir.file(QLatin1String(name)), bytes);
    return dir.file(QLatin1String(name));
}

// A sheet for a single MODE1/2352 track starting at the first byte of game.bin.
const QByteArray singleTrackCue = "FILE \"game.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n";

} // namespace

using RawImageImport = ModelTest;

TEST_F(RawImageImport, EveryKindOfRipInstallsTheGame)
{
    const Rip rips[] = {
        {"BIN/CUE, MODE1/2352",
         [](const TempDir &d) {
             put(d, "game.bin", mode1());
             return put(d, "game.cue", singleTrackCue);
         }},
        {"BIN/CUE, MODE2/2352 form 1",
         [](const TempDir &d) {
             put(d, "game.bin", RawCd::wrap(gameIso(), RawCd::Mode::mode2form1));
             return put(d, "game.cue", "FILE \"game.bin\" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n");
         }},
        {"a .bin alone, MODE1", [](const TempDir &d) { return put(d, "game.bin", mode1()); }},
        {"a raw .img alone, MODE2", [](const TempDir &d) { return put(d, "game.img", RawCd::wrap(gameIso(), RawCd::Mode::mode2form1)); }},
        {"audio tracks after the data track, in the same file",
         [](const TempDir &d) {
             // The data track, then 300 and 200 sectors of audio; track 2's INDEX 00 comes right
             // after the ISO's sectors, its INDEX 01 150 sectors later, and track 3 300 sectors
             // in.
             put(d, "game.bin", mode1() + RawCd::audio(300) + RawCd::audio(200));
             const qint64 end = isoSectors();
             return put(d, "game.cue",
                        "FILE \"game.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                        "  TRACK 02 AUDIO\n    INDEX 00 " + msf(end) + "\n    INDEX 01 " + msf(end + 150) + "\n"
                        "  TRACK 03 AUDIO\n    INDEX 01 " + msf(end + 300) + "\n");
         }},
        {"audio tracks in files of their own; a Windows sheet naming the BIN in upper case",
         [](const TempDir &d) {
             put(d, "game.bin", mode1());
             put(d, "Track02.wav", "RIFF");
             // A byte-order mark, CRLF line ends, and a FILE name whose case differs from game.bin
             // on disk.
             return put(d, "Game.CUE",
                        "\xEF\xBB\xBFREM made on Windows\r\nFILE \"GAME.BIN\" BINARY\r\n  TRACK 01 MODE1/2352\r\n"
                        "    INDEX 01 00:00:00\r\nFILE \"Track02.wav\" WAVE\r\n  TRACK 02 AUDIO\r\n    INDEX 01 00:00:00\r\n");
         }},
        {"the data track after an audio track, with a pregap",
         [](const TempDir &d) {
             // 150 zero sectors form the pregap; INDEX 00 at 00:04:00 is sector 300, right after
             // the audio, and INDEX 01 at 00:06:00 is sector 450, where the ISO starts.
             const QByteArray pregap = RawCd::wrap(QByteArray(150 * 2048, '\0'), RawCd::Mode::mode1);
             put(d, "enhanced.bin", RawCd::audio(300) + pregap + mode1());
             return put(d, "enhanced.cue",
                        "FILE \"enhanced.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                        "  TRACK 02 MODE1/2352\n    INDEX 00 00:04:00\n    INDEX 01 00:06:00\n");
         }},
        {"a sheet for a cooked MODE1/2048 track",
         [](const TempDir &d) {
             // The plain ISO under a MODE1/2048 sheet, with an unquoted file name.
             put(d, "game.bin", gameIso());
             return put(d, "game.cue", "FILE game.bin BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n");
         }},
    };
    // Stored once before the loop, so every rip's import starts with hdComplete set.
    setDefault(Settings::hdComplete, true);
    for (const Rip &rip : rips) {
        SCOPED_TRACE(rip.what);
        TempDir dir;
        const QString opened = rip.make(dir);
        // A fresh model and TempDir for each rip, while the support folder stays the same across
        // all rips of this test.
        RecordingModel model;
        qint64 unpackTotal = 0;
        // Keeps the largest total reported, because progress can be signalled several times during
        // one import.
        QObject::connect(&model, &AppModel::importProgressChanged,
                         [&] { unpackTotal = std::max(unpackTotal, model.importBytesTotal()); });
        importAndWait(model, opened);
        EXPECT_TRUE(model.errorMessage().isEmpty()) << qPrintable(model.errorMessage());
        ASSERT_TRUE(model.disc());
        EXPECT_EQ(model.screen(), Screen::ready);
        EXPECT_EQ(model.discName(), QFileInfo(opened).fileName());
        // The same progress as for an ISO: every byte of the data folder's
        // files (only that folder is unpacked).
        EXPECT_EQ(unpackTotal, qint64(fileSize) * 3);
        for (const char *file : gameFiles) {
            const QString name = QFileInfo(QLatin1String(file)).fileName();
            EXPECT_EQ(readFile(support(QStringLiteral("game/DATA/")) + name), archiveBytes(name.toLower(), fileSize))
                << file;
        }
        // No "disc" entry is left in the support folder after a successful import.
        EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("disc"))));
    }
}

TEST_F(RawImageImport, BrokenRipsAreRefusedWithAReasonAndLeaveNothing)
{
    const struct {
        const char *what;
        std::function<QString(const TempDir &)> make;
        QString says; // part of the message; empty: the ISO reader's own text
    } rips[] = {
        {"a sheet naming a missing BIN", [](const TempDir &d) { return put(d, "game.cue", singleTrackCue); },
         QStringLiteral("“game.bin”, which isn’t next to it")},
        {"a BIN cut inside the data track, audio after it in the sheet",
         [](const TempDir &d) {
             // 100 sectors of data, while the sheet puts track 2 at the ISO's full length, so the
             // file ends inside the data track.
             put(d, "game.bin", mode1().left(2352 * 100));
             return put(d, "game.cue", singleTrackCue + "  TRACK 02 AUDIO\n    INDEX 01 " + msf(isoSectors()) + "\n");
         },
         QStringLiteral("ends inside the data track")},
        {"a truncated BIN with its sheet",
         [](const TempDir &d) {
             // 40 whole sectors plus 1000 bytes of a 41st; only the mount-failed prefix and some
             // reason are checked.
             put(d, "game.bin", mode1().left(2352 * 40 + 1000));
             return put(d, "game.cue", singleTrackCue);
         },
         {}},
        {"a truncated .bin alone", [](const TempDir &d) { return put(d, "game.bin", mode1().left(2352 * 40)); }, {}},
        {"a raw image cut before its volume descriptor",
         [](const TempDir &d) { return put(d, "game.img", mode1().left(2352 * 10)); },
         QStringLiteral("no readable volume descriptor")},
        {"a sheet of audio tracks only",
         [](const TempDir &d) {
             put(d, "music.bin", RawCd::audio(100));
             return put(d, "music.cue", "FILE \"music.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
         },
         QStringLiteral("no data track")},
        {"a data track in a format we do not read",
         [](const TempDir &d) {
             put(d, "game.bin", mode1());
             return put(d, "game.cue", "FILE \"game.bin\" BINARY\nTRACK 01 MODE1/2448\nINDEX 01 00:00:00\n");
         },
         QStringLiteral("(MODE1/2448)")},
        {"a sheet with a track before any file",
         [](const TempDir &d) { return put(d, "game.cue", "TRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"); },
         QStringLiteral("line 1: TRACK before any FILE")},
        {"a sheet whose tracks go backwards",
         [](const TempDir &d) {
             // Track 1's INDEX 01 is sector 300 and track 2's is sector 75, earlier than the track
             // before it.
             put(d, "game.bin", RawCd::audio(400) + mode1());
             return put(d, "game.cue", "FILE game.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:04:00\n"
                                       "TRACK 02 MODE1/2352\nINDEX 01 00:01:00\n");
         },
         QStringLiteral("out of order")},
    };
    for (const auto &rip : rips) {
        SCOPED_TRACE(rip.what);
        TempDir dir;
        RecordingModel model;
        importAndWait(model, rip.make(dir));
        EXPECT_TRUE(model.errorMessage().startsWith(mountFailedPrefix)) << qPrintable(model.errorMessage());
        // The reason after the prefix has to be more than five characters long.
        EXPECT_GT(model.errorMessage().size(), mountFailedPrefix.size() + 5) << qPrintable(model.errorMessage());
        if (!rip.says.isEmpty()) {
            EXPECT_TRUE(model.errorMessage().contains(rip.says)) << qPrintable(model.errorMessage());
        }
        EXPECT_FALSE(model.disc());
        // Neither the disc, its temporary name nor game data may remain after a refusal.
        EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("disc"))));
        EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("disc.tmp"))));
        EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("game"))));
    }
}

// What the ISO reader sees of a rip is exactly the ISO's bytes.
TEST(RawTrackStream, HandsOverTheIsoBlocksExactly)
{
    const struct {
        const char *what;
        QByteArray bin;
        QByteArray cue; // none: the .bin alone
    } rips[] = {
        {"MODE1", mode1(), {}},
        {"MODE2 form 1", RawCd::wrap(gameIso(), RawCd::Mode::mode2form1), {}},
        {"after an audio track", RawCd::audio(77) + mode1(),
         "FILE x.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 MODE1/2352\nINDEX 01 00:01:02\n"},
    };
    // In the third rip, INDEX 01 00:01:02 is 75 + 2 = 77 sectors, exactly the length of the audio
    // before the data.
    for (const auto &rip : rips) {
        SCOPED_TRACE(rip.what);
        TempDir dir;
        writeFile(dir.file(QStringLiteral("x.bin")), rip.bin);
        QString opened = dir.file(QStringLiteral("x.bin"));
        if (!rip.cue.isEmpty()) {
            opened = dir.file(QStringLiteral("x.cue"));
            writeFile(opened, rip.cue);
        }
        // libarchive's raw format hands out the whole stream from openDiscImage as one entry, so
        // what is read is the unwrapped track.
        std::unique_ptr<archive, int (*)(archive *)> reader(archive_read_new(), archive_read_free);
        archive_read_support_format_raw(reader.get());
        openDiscImage(reader.get(), opened);
        archive_entry *entry = nullptr;
        ASSERT_EQ(archive_read_next_header(reader.get(), &entry), ARCHIVE_OK);
        QByteArray read;
        char buffer[5000]; // not a multiple of a block, so reads end inside sectors
        la_ssize_t n = 0;
        while ((n = archive_read_data(reader.get(), buffer, sizeof buffer)) > 0)
            read.append(buffer, n);
        // 0 means the end of the data was reached; a negative value is an error, whose text is
        // printed.
        EXPECT_EQ(n, 0) << archive_error_string(reader.get());
        EXPECT_TRUE(read == gameIso()) << read.size() << " bytes read, " << gameIso().size() << " expected";
    }
}

TEST(RawTrack, FindsTheDataTrackOfASheet)
{
    const qint64 sectors = 1000;
    // Each row expects RawTrack{bin, firstByte, sectorSize, dataOffset, sectors}. Track 2's INDEX
    // 0 at 00:10:00 is 10 * 75 = 750 sectors, which ends the MODE2 track there. In the third row,
    // INDEX 1 at 00:04:00 places the data at 300 * 2352 bytes. In the 2336 row, 00:01:00 is 75
    // sectors of 2352-byte audio.
    const struct {
        const char *what;
        QByteArray cue;
        qint64 binBytes;
        qint64 firstByte;
        int sectorSize;
        int dataOffset;
        qint64 expectedSectors;
    } rows[] = {
        {"MODE1 track, the rest of the file", "FILE a.bin BINARY\nTRACK 1 MODE1/2352\nINDEX 1 00:00:00\n",
         sectors * 2352 + 100, 0, 2352, 16, sectors},
        {"MODE2 ends where the next track's pregap starts",
         "FILE a.bin BINARY\nTRACK 1 MODE2/2352\nINDEX 1 00:00:00\nTRACK 2 AUDIO\nINDEX 0 00:10:00\nINDEX 1 00:12:00\n",
         sectors * 2352 * 2, 0, 2352, 24, 750},
        {"after 2 s of audio and a 2 s pregap", "FILE a.bin BINARY\nTRACK 1 AUDIO\nINDEX 1 00:00:00\n"
                                                "TRACK 2 MODE1/2352\nINDEX 0 00:02:00\nINDEX 1 00:04:00\n",
         (300 + sectors) * 2352, 300 * 2352, 2352, 16, sectors},
        {"MODE2/2336 after audio", "FILE a.bin BINARY\nTRACK 1 AUDIO\nINDEX 1 00:00:00\n"
                                   "TRACK 2 MODE2/2336\nINDEX 1 00:01:00\n",
         75 * 2352 + sectors * 2336, 75 * 2352, 2336, 8, sectors},
        {"its own file after an audio file", "FILE a.wav WAVE\nTRACK 1 AUDIO\nINDEX 1 00:00:00\n"
                                             "FILE \"a.bin\" BINARY\nTRACK 2 MODE1/2048\nINDEX 1 00:00:00\n",
         sectors * 2048, 0, 2048, 0, sectors},
    };
    // Data begins 16 bytes into a MODE1/2352 sector and 24 bytes into MODE2/2352; the first row's
    // extra 100 bytes do not add a sector.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        writeFile(dir.file(QStringLiteral("a.cue")), row.cue);
        // An a.wav is written for every row, though only the last sheet names it.
        writeFile(dir.file(QStringLiteral("a.wav")), "RIFF");
        QFile bin(dir.file(QStringLiteral("a.bin")));
        // resize gives the file its exact length without writing any content; only the size
        // matters to find.
        ASSERT_TRUE(bin.open(QIODevice::WriteOnly) && bin.resize(row.binBytes));
        const std::optional<RawTrack> track = RawTrack::find(dir.file(QStringLiteral("a.cue")));
        ASSERT_TRUE(track);
        EXPECT_EQ(*track, (RawTrack{dir.file(QStringLiteral("a.bin")), row.firstByte, row.sectorSize, row.dataOffset,
                                    row.expectedSectors}));
    }
}

TEST(RawTrack, AnIsoIsReadAsItIs)
{
    TempDir dir;
    writeFile(dir.file(QStringLiteral("game.iso")), gameIso());
    // A plain ISO gives no RawTrack, and neither does a missing file.
    EXPECT_FALSE(RawTrack::find(dir.file(QStringLiteral("game.iso"))));
    EXPECT_FALSE(RawTrack::find(dir.file(QStringLiteral("missing.bin"))));
}

TEST(CueSheet, TimesAreMinutesSecondsAndFrames)
{
    EXPECT_EQ(CueSheet::sectorsOf(QStringLiteral("00:00:00")), 0);
    EXPECT_EQ(CueSheet::sectorsOf(QStringLiteral("00:02:00")), 150);
    // (61 * 60 + 4) * 75 + 11 = 274811, so minutes may go past 59.
    EXPECT_EQ(CueSheet::sectorsOf(QStringLiteral("61:04:11")), (61 * 60 + 4) * 75 + 11);
    // Second 60 and frame 75 are out of range; too few fields, letters, a sign and empty text are
    // refused too.
    for (const char *bad : {"00:60:00", "00:00:75", "1:2", "a:b:c", "-1:00:00", ""})
        EXPECT_FALSE(CueSheet::sectorsOf(QLatin1String(bad))) << bad;
}

// The writer's sectors carry codes a drive would accept.
TEST(RawCdWriter, SectorsCarryValidEdcAndEcc)
{
    // The CRC catalogue's check value of CRC-32/CD-ROM-EDC.
    const unsigned char digits[] = "123456789";
    EXPECT_EQ(RawCd::edc(digits, 9), 0x6EC2EDC4u);

    for (const RawCd::Mode mode : {RawCd::Mode::mode1, RawCd::Mode::mode2form1}) {
        // Two ISO sectors from sector 16 on, wrapped with 16 as the first LBA, give two 2352-byte
        // sectors.
        const QByteArray raw = RawCd::wrap(gameIso().mid(16 * 2048, 2 * 2048), mode, 16);
        ASSERT_EQ(raw.size(), 2 * 2352);
        for (int s = 0; s < 2; ++s) {
            QByteArray sector = raw.mid(s * 2352, 2352);
            const auto *bytes = reinterpret_cast<const unsigned char *>(sector.constData());
            const bool one = mode == RawCd::Mode::mode1;
            // The EDC follows the 2048 data bytes: at 16 + 2048 in MODE1, and at 24 + 2048 in
            // MODE2 form 1, where it covers the 2056 bytes of subheader and data from byte 16.
            const int edcAt = one ? 2064 : 2072;
            // The four EDC bytes are stored least significant first.
            const std::uint32_t stored = bytes[edcAt] | bytes[edcAt + 1] << 8 | bytes[edcAt + 2] << 16
                | std::uint32_t(bytes[edcAt + 3]) << 24;
            EXPECT_EQ(stored, one ? RawCd::edc(bytes, 2064) : RawCd::edc(bytes + 16, 2056));
            EXPECT_EQ(bytes[15], one ? 1 : 2);
            // LBA 16 plus 150 is 166 sectors, which is 2 seconds and 16 frames, so the first
            // sector's frame byte is 0x16.
            EXPECT_EQ(bytes[14], 0x16 + s) << "frame of LBA 16 + s, in BCD, after the 150-sector lead-in";
            EXPECT_TRUE(RawCd::eccHolds(sector, mode));
            // Flipping one bit of the user data must make the ECC check fail.
            sector[500] = char(sector[500] ^ 0x40);
            EXPECT_FALSE(RawCd::eccHolds(sector, mode));
        }
    }
}

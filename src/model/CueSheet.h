#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// A cue sheet: the text file beside a BIN rip that says which file holds
// which track of the CD, in which sector format, from which sector on.
//
//   FILE "NEVERHOOD.BIN" BINARY
//     TRACK 01 MODE1/2352
//       INDEX 01 00:00:00
//     TRACK 02 AUDIO
//       INDEX 00 61:02:11
//       INDEX 01 61:04:11
namespace pellamy::CueSheet {

struct Track {
    int number = 0;
    QString file;     // as the sheet spells it, relative to the sheet's folder
    QString fileType; // "BINARY", "WAVE", "MOTOROLA", …
    QString mode;     // "MODE1/2352", "MODE2/2352", "AUDIO", …
    // Where the track starts in its file, in sectors of its file: INDEX 01,
    // and INDEX 00 (its pregap) where the sheet gives one.
    qint64 start = 0;
    std::optional<qint64> pregapStart;
};

// The tracks in the sheet's order. Lines the reader does not need (REM,
// TITLE, FLAGS, …) are skipped; a TRACK before any FILE, a track without
// INDEX 01 or a time that is no mm:ss:ff throws PellError::mountFailed.
std::vector<Track> parse(const QByteArray &text);

// mm:ss:ff (75 frames a second) as a number of sectors; nothing if malformed.
std::optional<qint64> sectorsOf(const QString &time);

} // namespace pellamy::CueSheet

/*
 * Turns the bytes of a cue sheet into its tracks. The text is decoded once, and each line is split
 * by words, which keeps a double-quoted name whole. parse then reacts to the FILE, TRACK and INDEX
 * keywords only. The current FILE and its type are remembered and stamped onto every TRACK that
 * follows. INDEX times are turned into sector counts by sectorsOf. Every fault throws at once
 * through malformed, carrying the line number.
 */
#include "model/CueSheet.h"

#include "base/PellError.h"
#include "base/SystemPath.h"

#include <QList>
#include <QStringList>

namespace pellamy::CueSheet {

namespace {

PellError malformed(int line, const QString &why)
{
    return PellError::mountFailed(QStringLiteral("The cue sheet is malformed (line %1: %2).").arg(line).arg(why));
}

// The words of a line; a double-quoted word may hold spaces.
QStringList words(const QString &line)
{
    QStringList result;
    qsizetype i = 0;
    while (i < line.size()) {
        if (line[i].isSpace()) {
            ++i;
            continue;
        }
        // A quote with no closing partner takes the rest of the line, so `"A B` gives `A B` and i
        // = size + 1 ends the loop; `""` gives an empty word.
        if (line[i] == u'"') {
            const qsizetype end = line.indexOf(u'"', i + 1);
            const qsizetype stop = end < 0 ? line.size() : end;
            result << line.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        qsizetype end = i;
        while (end < line.size() && !line[end].isSpace())
            ++end;
        result << line.mid(i, end - i);
        i = end;
    }
    return result;
}

} // namespace

std::optional<qint64> sectorsOf(const QString &time)
{
    // Example: "61:04:11" gives (61 * 60 + 4) * 75 + 11 = 274811 sectors. Each part is limited to
    // four characters, so the product cannot overflow.
    const QStringList parts = time.split(u':');
    if (parts.size() != 3)
        return std::nullopt;
    qint64 values[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        values[i] = parts[i].toLongLong(&ok);
        if (!ok || values[i] < 0 || parts[i].size() > 4)
            return std::nullopt;
    }
    // Seconds must stay below 60 and frames below 75, as for a CD address.
    if (values[1] >= 60 || values[2] >= 75)
        return std::nullopt;
    return (values[0] * 60 + values[1]) * 75 + values[2];
}

std::vector<Track> parse(const QByteArray &text)
{
    QString file;
    QString fileType;
    std::vector<Track> tracks;
    int lineNumber = 0;
    const auto finish = [&](int line) {
        // A track is pushed with start -1, so one still at -1 when the next FILE or TRACK begins,
        // or when the text ends, never got an INDEX 01.
        if (!tracks.empty() && tracks.back().start < 0)
            throw malformed(line, QStringLiteral("track %1 has no INDEX 01").arg(tracks.back().number));
    };
    // Sheets come from Windows tools as often as not: a byte-order mark,
    // CRLF line ends and names in a code page of their own, which keep their
    // bytes here so that they name the files as the disk holds them.
    const QString decoded = SystemPath::fromBytes(text.startsWith("\xEF\xBB\xBF") ? text.mid(3) : text);
    // Splitting on '\n' alone is enough for CRLF text because trimmed() drops the trailing '\r'.
    for (const QString &rawLine : decoded.split(u'\n')) {
        ++lineNumber;
        const QStringList w = words(rawLine.trimmed());
        if (w.isEmpty())
            continue;
        // Keywords match in any case; any other keyword, such as REM or FLAGS, falls through all
        // branches and is skipped.
        const QString keyword = w[0].toUpper();
        if (keyword == QLatin1String("FILE")) {
            if (w.size() < 2 || w[1].isEmpty())
                throw malformed(lineNumber, QStringLiteral("FILE without a name"));
            finish(lineNumber);
            file = w[1];
            // The type is optional and left empty when the FILE line has only a name.
            fileType = w.size() > 2 ? w[2].toUpper() : QString();
        } else if (keyword == QLatin1String("TRACK")) {
            if (file.isEmpty())
                throw malformed(lineNumber, QStringLiteral("TRACK before any FILE"));
            bool ok = false;
            const int number = w.value(1).toInt(&ok);
            // The number must parse and a mode must follow. Order and duplicates of track numbers
            // are not checked.
            if (!ok || w.size() < 3)
                throw malformed(lineNumber, QStringLiteral("TRACK needs a number and a mode"));
            finish(lineNumber);
            tracks.push_back({number, file, fileType, w[2].toUpper(), -1, std::nullopt});
        } else if (keyword == QLatin1String("INDEX")) {
            if (tracks.empty())
                throw malformed(lineNumber, QStringLiteral("INDEX before any TRACK"));
            bool ok = false;
            const int index = w.value(1).toInt(&ok);
            const std::optional<qint64> at = sectorsOf(w.value(2));
            if (!ok || !at)
                throw malformed(lineNumber, QStringLiteral("INDEX needs a number and a time mm:ss:ff"));
            // Indexes other than 0 and 1 are accepted and ignored. A repeated INDEX 01 overwrites
            // the earlier one.
            if (index == 0)
                tracks.back().pregapStart = *at;
            else if (index == 1)
                tracks.back().start = *at;
        }
    }
    // The last track gets the same INDEX 01 check, reported at the final line number.
    finish(lineNumber);
    return tracks;
}

} // namespace pellamy::CueSheet

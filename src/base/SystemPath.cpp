/*
 * Converts between the system's byte paths and QStrings without loss. fromBytes decodes runs of
 * valid UTF-8 and maps each stray byte to the lone surrogate 0xDC00 plus that byte; toBytes
 * reverses this, so names that are not UTF-8 still round-trip. A stray byte is always 0x80 or
 * above, so escapes fall in U+DC80 to U+DCFF, the range isEscape tests. needsBytes uses that test
 * to decide whether plain UTF-8 is enough. absolute, the URL functions and the message helpers all
 * build on this pair.
 */
#include "base/SystemPath.h"

#include <QDir>

#include <climits>
#include <vector>

#include <unistd.h>

namespace pellamy::SystemPath {

namespace {

constexpr char16_t escapeBase = 0xDC00;

// The length of the valid UTF-8 sequence at `at`, or 0 when it is none.
int sequenceLength(const QByteArray &bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    int length = 0;
    char32_t min = 0;
    if (lead < 0x80)
        return 1;
    // 0xC0 and 0xC1 are left out because they can only start overlong two-byte forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the bytes counts as invalid.
    if (at + length > bytes.size())
        return 0;
    // Keeps only the lead's payload bits: for length 3, 0x7F >> 3 is 0x0F.
    char32_t code = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    // Overlong forms, surrogates and code points past Unicode are no text.
    if (code < min || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return length;
}

bool isEscape(QChar c) { return c.unicode() >= escapeBase + 0x80 && c.unicode() <= escapeBase + 0xFF; }

} // namespace

QString fromBytes(const QByteArray &bytes)
{
    QString path;
    path.reserve(bytes.size());
    qsizetype at = 0;
    while (at < bytes.size()) {
        qsizetype run = at;
        int length = 0;
        // Extends the run over consecutive valid sequences, so each run is decoded in one fromUtf8
        // call.
        while (run < bytes.size() && (length = sequenceLength(bytes, run)) > 0)
            run += length;
        path += QString::fromUtf8(bytes.constData() + at, run - at);
        if (run < bytes.size()) {
            // A lone byte 0xE9 becomes U+DCE9.
            path += QChar(char16_t(escapeBase + static_cast<unsigned char>(bytes[run])));
            ++run;
        }
        at = run;
    }
    return path;
}

QByteArray toBytes(const QString &path)
{
    if (!needsBytes(path))
        return path.toUtf8();
    QByteArray bytes;
    bytes.reserve(path.size());
    qsizetype at = 0;
    while (at < path.size()) {
        qsizetype run = at;
        while (run < path.size() && !isEscape(path[run]))
            ++run;
        bytes += QStringView(path).mid(at, run - at).toUtf8();
        if (run < path.size()) {
            // Subtracting the base gives back the byte: U+DCE9 yields 0xE9.
            bytes += char(path[run].unicode() - escapeBase);
            ++run;
        }
        at = run;
    }
    return bytes;
}

QString absolute(const QString &path)
{
    // No path names no file, not the working folder.
    if (path.isEmpty())
        return path;
    if (path.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(path);
    std::vector<char> folder(PATH_MAX);
    // getcwd keeps the bytes of a working folder that is not UTF-8. When it fails, Qt's current
    // path is the fallback.
    if (!::getcwd(folder.data(), folder.size()))
        return QDir::cleanPath(QDir::currentPath() + QLatin1Char('/') + path);
    return QDir::cleanPath(fromBytes(folder.data()) + QLatin1Char('/') + path);
}

QUrl toUrl(const QString &path)
{
    // Percent-encoding every byte except '/' carries bytes that are not UTF-8 through the URL
    // unchanged.
    return QUrl::fromEncoded(QByteArrayLiteral("file://") + toBytes(path).toPercentEncoding("/"), QUrl::StrictMode);
}

QString fromUrl(const QUrl &url)
{
    return fromBytes(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

bool needsBytes(const QString &path)
{
    for (QChar c : path) {
        if (isEscape(c))
            return true;
    }
    return false;
}

QString forMessage(const QString &path)
{
    QString shown = path;
    for (QChar &c : shown) {
        if (isEscape(c))
            c = QChar::ReplacementCharacter;
    }
    // Enough to tell where it is and what it is called.
    constexpr qsizetype most = 160;
    constexpr qsizetype head = 60;
    if (shown.size() > most)
        shown = shown.left(head) + QStringLiteral("…") + shown.right(most - head - 1);
    return shown;
}

QString messageText(const QByteArray &text, const QString &path)
{
    QByteArray shown = text;
    const QByteArray bytes = toBytes(path);
    if (!bytes.isEmpty())
        shown.replace(bytes, forMessage(path).toUtf8());
    return forMessage(fromBytes(shown.trimmed()));
}

} // namespace pellamy::SystemPath

/*
 * Builds PellError values through named factories, each pairing a kind with its detail text, and
 * turns them into the player's message. The constructor renders message() into m_what once, so
 * what() returns a stable C string.
 */
#include "base/PellError.h"

#include "base/ByteSize.h"
#include "base/SystemPath.h"

#include <algorithm>
#include <cstring>

namespace pellamy {

PellError::PellError(Kind kind, QString detail)
    : m_kind(kind)
    , m_detail(std::move(detail))
{
    m_what = message().toStdString();
}

PellError PellError::mountFailed(const QString &toolOutput) { return {Kind::mountFailed, toolOutput}; }
PellError PellError::toolMissing(const QString &partName) { return {Kind::toolMissing, partName}; }
PellError PellError::badData() { return {Kind::badData, {}}; }
PellError PellError::notTheGame() { return {Kind::notTheGame, {}}; }
PellError PellError::imageWrite() { return {Kind::imageWrite, {}}; }
PellError PellError::upscalerFailed(const QString &complaint) { return {Kind::upscalerFailed, complaint}; }
// The byte count travels as decimal text in the detail, and message() reads it back.
PellError PellError::diskFull(qint64 bytesNeeded) { return {Kind::diskFull, QString::number(bytesNeeded)}; }
PellError PellError::system(const QString &description) { return {Kind::system, description}; }

PellError PellError::fromErrno(int errnum, const QString &path)
{
    // strerror text is in the locale's encoding, hence fromLocal8Bit.
    const QString text = QString::fromLocal8Bit(std::strerror(errnum));
    return system(path.isEmpty() ? text : SystemPath::forMessage(path) + QStringLiteral(": ") + text);
}

QString PellError::message() const
{
    switch (m_kind) {
    case Kind::mountFailed:
        return QStringLiteral("Couldn’t open the disc image. ") + m_detail;
    case Kind::toolMissing:
        return QStringLiteral("A part of Pellamy is missing (") + m_detail
            + QStringLiteral("). Please reinstall the app.");
    case Kind::badData:
        return QStringLiteral("Some game data could not be read.");
    case Kind::notTheGame:
        return QStringLiteral("This doesn’t look like a disc of The Neverhood. Pellamy needs the "
                              "original Windows CD (or an ISO made from it).");
    case Kind::imageWrite:
        return QStringLiteral("Couldn’t save an image.");
    case Kind::upscalerFailed:
        return QStringLiteral("The upscaler couldn’t make the HD pictures: ") + m_detail + u'.';
    case Kind::diskFull: {
        // Rounded up: the player should free at least this much.
        constexpr qint64 mb = 1000 * 1000;
        // Rounds up to whole megabytes, with at least one: 1,200,000 bytes gives 2, and 0 gives 1,
        // so the message never asks for "0 MB".
        const qint64 megabytes = std::max<qint64>(1, (m_detail.toLongLong() + mb - 1) / mb);
        return QStringLiteral("The disk is full: the HD pictures need about ") + ByteSize::text(megabytes * mb)
            + QStringLiteral(" more free space.");
    }
    case Kind::system:
        return m_detail;
    }
    // Reached only for a value outside the listed kinds. The detail is then shown as it is.
    return m_detail;
}

} // namespace pellamy

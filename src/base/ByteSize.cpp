/*
 * Formats byte counts in decimal units for display.
 */
#include "base/ByteSize.h"

namespace pellamy::ByteSize {

namespace {

constexpr qint64 megabyte = 1000 * 1000;

} // namespace

QString text(qint64 bytes)
{
    // Starts at 1,000,000,000 bytes: 1,500,000,000 gives "1.5 GB".
    if (bytes >= 1000 * megabyte)
        return QString::number(double(bytes) / double(1000 * megabyte), 'f', 1) + QStringLiteral(" GB");
    // Integer division drops the remainder: 1,999,999 bytes shows as "1 MB".
    return QString::number(bytes / megabyte) + QStringLiteral(" MB");
}

QString progressText(qint64 done, qint64 total)
{
    if (total < 1)
        return {};
    return text(done) + QStringLiteral(" of ") + text(total);
}

} // namespace pellamy::ByteSize

#pragma once

#include <QString>

// Sizes as the player reads them, in the window and the command-line tool
// alike: decimal megabytes ("740 MB"), and gigabytes with one decimal from
// 1000 MB on ("1.5 GB"). Partial megabytes are cut off.
namespace pellamy::ByteSize {

QString text(qint64 bytes);

// "<done> of <total>", as a copy moves on; empty while the total is unknown.
QString progressText(qint64 done, qint64 total);

} // namespace pellamy::ByteSize

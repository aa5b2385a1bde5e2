#pragma once

#include <QString>

// What counts as a finished result in the folders the pipelines fill: what
// the pipelines report as done and what the model counts must agree.
namespace pellamy::HdResults {

// A background "<hash>.png"; "<hash>.tmp.png" is still being written.
bool isFinishedPicture(const QString &name);

// A video's entry (not hidden, not a "<video>.tmp" being filled).
bool isFinishedVideo(const QString &name);

// How many finished results `folder` holds; 0 when it cannot be listed.
int finishedPictureCount(const QString &folder);
int finishedVideoCount(const QString &folder);

} // namespace pellamy::HdResults

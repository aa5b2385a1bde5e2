#pragma once

#include <QString>
#include <QStringList>

namespace pellamy {

// Runs shorter than this are suspicious even with status 0: the engine then
// most likely could not start the game.
inline constexpr int shortRunMilliseconds = 20000;

// The line of the engine's log that best explains a failure: the last line
// holding "Error", "error" or "not found", else the last line, else "".
QString explainingLogLine(const QStringList &lines);

// The non-empty lines of a log file read as UTF-8; none when the file is
// missing or is not valid UTF-8.
QStringList logLines(const QString &logPath);

// What the player is told when the engine has ended with `status` (the exit
// code, or the signal number when it was killed): "The game stopped
// unexpectedly. " and the explaining log line for a failed run or for a
// short run whose log line looks like an error; empty when nothing went
// wrong. The log is read only when the run failed or was short.
QString gameEndMessage(int status, bool shortRun, const QString &logPath);

} // namespace pellamy

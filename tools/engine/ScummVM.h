#pragma once

#include <string>

namespace pellamy::engine {

// The system's ScummVM: $PELLAMY_SCUMMVM when set (tests put stand-ins
// there), else /usr/games/scummvm, else "scummvm" looked up on PATH.
std::string scummvmProgram();

// Runs ScummVM with `configArgument` and `target`, copies everything it
// writes (standard output and error) to our standard output, and returns the
// status to exit with:
//  - ScummVM's own exit code when it ends by itself;
//  - 1 when ScummVM reports that it cannot start the game: stock ScummVM then
//    stays open on its own launcher or error dialog (ignoring SIGTERM), so it
//    is ended here and the player is sent back to Pellamy with that line;
//  - 128 + the signal number when ScummVM was killed by a signal.
// SIGTERM, SIGINT or SIGHUP to this process end ScummVM the same way:
// SIGTERM first, SIGKILL after a short grace period. ScummVM also gets
// SIGKILL should this process die without that chance.
int runScummVM(const std::string &program, const std::string &configArgument,
               const std::string &target);

// Whether a line of ScummVM's output says that the game cannot be started.
bool reportsStartFailure(const std::string &line);

} // namespace pellamy::engine

#pragma once

#include <optional>
#include <string>

// What `pellamy --version` and `pellamy --help` print. They are answered
// before the window system is touched, so that they work without a display.
// Empty for any other command line: the program then starts as usual.
std::optional<std::string> commandLineAnswer(int argc, char **argv);

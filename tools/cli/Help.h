#pragma once

#include <QString>

#include <vector>

// The words of pellamy-cli about itself: its --help texts and its manual
// page are made from the same entries, so they cannot tell different stories.
namespace pellamy::cli::Help {

struct Command {
    const char *name;        // as typed: "import"
    const char *usage;       // the arguments, one way of calling per line
    const char *summary;     // one line for the command list
    const char *description; // paragraphs separated by blank lines
    const char *exitStatus;  // "N  meaning" lines beyond the common ones
};

const std::vector<Command> &commands();
// The command called `name`, or null.
const Command *command(const QString &name);

// pellamy-cli --help.
QString overview();
// pellamy-cli COMMAND --help.
QString forCommand(const Command &command);
// The manual page, in roff, for `version`.
QString manualPage(const QString &version);

} // namespace pellamy::cli::Help

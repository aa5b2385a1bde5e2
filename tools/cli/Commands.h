#pragma once

#include <QStringList>

// Each subcommand of pellamy-cli takes the words after its own name and
// returns the process exit status. Failures print one line on stderr.
namespace pellamy::cli {

int blb(const QStringList &args);
int importDisc(const QStringList &args);
int enhance(const QStringList &args);
int devices(const QStringList &args);

// Prints the message as it is (a PellError's text exactly as the player
// would see it) as one line on stderr and returns 1.
int fail(const QString &message);

// A command called the wrong way: one line on stderr that says what is
// wrong and where the help is (the command's, when given); returns 2.
int usageError(const QString &message, const char *command = nullptr);

} // namespace pellamy::cli

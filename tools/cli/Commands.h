#pragma once

#include <QStringList>

// Each subcommand of pellamy-cli takes the words after its own name and
// returns the process exit status. Failures print one line on stderr.
namespace pellamy::cli {

int blb(const QStringList &args);
int importDisc(const QStringList &args);
int enhance(const QStringList &args);

// Prints the message as it is (a PellError's text exactly as the player
// would see it) as one line on stderr and returns 1.
int fail(const QString &message);

} // namespace pellamy::cli

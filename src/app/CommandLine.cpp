/*
 * Looks at the arguments after argv[0] in order and answers the first version or help flag.
 * Arguments it does not know are passed over, so "--foo -v" still prints the version.
 */
#include "CommandLine.h"

#include "Version.h"

#include <string_view>

std::optional<std::string> commandLineAnswer(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "--version" || argument == "-v")
            return std::string("Pellamy ") + PELLAMY_VERSION + "\n";
        if (argument == "--help" || argument == "-h")
            return std::string("Usage: pellamy [--version] [--help]\n"
                               "Plays The Neverhood from your own disc, with its pictures re-made in HD.\n"
                               "A second start brings the running window to the front.\n");
    }
    return std::nullopt;
}

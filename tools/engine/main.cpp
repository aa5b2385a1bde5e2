// pellamy-engine: the game engine that Pellamy starts, as
//   pellamy-engine --config=FILE neverhood
// It plays the game through the system's ScummVM, which reads the same
// configuration file, and exits with ScummVM's status. A configuration that
// asks for a sprite or video dump is refused: those need the engine's own
// dump support, which stock ScummVM lacks.

#include "ScummVM.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

namespace {

constexpr const char *configPrefix = "--config=";
constexpr const char *target = "neverhood";

int refuse(const std::string &message)
{
    std::printf("Error: pellamy-engine: %s\n", message.c_str());
    std::fflush(stdout);
    return 1;
}

// The dump the configuration asks for ("sprites" or "videos"), if any.
std::optional<std::string> requestedDump(std::istream &config)
{
    std::string line;
    while (std::getline(config, line)) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos)
            continue;
        if (line.compare(start, 21, "pellamy_dump_sprites=") == 0)
            return "sprites";
        if (line.compare(start, 20, "pellamy_dump_videos=") == 0)
            return "videos";
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3 || std::strncmp(argv[1], configPrefix, std::strlen(configPrefix)) != 0
        || std::strcmp(argv[2], target) != 0)
        return refuse("usage: pellamy-engine --config=FILE neverhood");

    const std::string configPath = argv[1] + std::strlen(configPrefix);
    std::ifstream config(configPath);
    if (!config)
        return refuse("cannot read the configuration file " + configPath + ": "
                      + std::strerror(errno));
    if (const auto dump = requestedDump(config))
        return refuse("the " + *dump + " dump is not available yet in this engine");
    config.close();

    std::fflush(stdout);
    return pellamy::engine::runScummVM(pellamy::engine::scummvmProgram(), argv[1], target);
}

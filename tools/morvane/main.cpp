// morvane: the command-line host of the engine. Each subcommand reads a
// picture, runs one of the engine's operations on it and writes the result;
// on any failure it prints one line and exits non-zero, and no output file
// is left half-written (the engine's writers put a file in place only when
// it is complete).
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "cli.h"

namespace {

const char* const kUsage =
    "usage: morvane COMMAND [arguments]   (morvane COMMAND --help for each)\n"
    "  effect NAME IN OUT [options]        run a catalogue effect on a picture\n"
    "  filter SCRIPT.lua IN OUT [options]  run a filter script on a picture\n"
    "  resize IN OUT WIDTHxHEIGHT [--method NAME]\n"
    "  convert IN OUT [--dpi N]            change a picture's file format\n"
    "  info FILE                           size, type and resolution of a picture\n"
    "  effects                             the catalogue's effect names\n"
    "  paint IN OUT STROKES.json           paint brush strokes on a picture\n";

struct Command {
    const char* name;
    int (*run)(cli::Args&);
};

const Command kCommands[] = {{"effect", cli::cmdEffect},   {"filter", cli::cmdFilter},   {"resize", cli::cmdResize},
                             {"convert", cli::cmdConvert}, {"info", cli::cmdInfo},       {"effects", cli::cmdEffects},
                             {"paint", cli::cmdPaint}};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    for (const Command& c : kCommands) {
        if (command != c.name) continue;
        try {
            cli::Args args(argc, argv, 2);
            return c.run(args);
        } catch (const cli::Failure& f) {
            std::fprintf(stderr, "morvane %s: %s\n", c.name, f.what());
            return f.status;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "morvane %s: %s\n", c.name, e.what());
            return 1;
        }
    }
    std::fprintf(stderr, "morvane: unknown command \"%s\" (morvane --help lists them)\n", command.c_str());
    return 2;
}

#pragma once

#include "frame/pin_key_bindings.h"

#include <optional>
#include <string>

// The command line of the game program.
struct TGameOptions
{
    // --fullscreen (true) or --windowed (false) for this run; the settings decide when not given.
    std::optional<bool> Fullscreen;
    // --print-paths: print where this copy reads and writes its files, and exit.
    bool PrintPaths = false;
    // --table NAME|PATH: the table to play this run; empty for the one the settings remember.
    std::string Table;
    // --list-tables: print the tables found and exit.
    bool ListTables = false;
    // --install-table FILE: check the table and copy it into the user's tables folder, and exit.
    std::string InstallTable;
    // --watch: reload the table file whenever it is saved (needs --table).
    bool Watch = false;
    // --edit NAME|PATH: open the table studio on this table instead of playing.
    std::string Edit;
};

constexpr int kRunGame = -1;
constexpr int kCommandLineError = 2;

// Parses the arguments. kRunGame when the game is to start; otherwise the exit status: 0 after --help or
// --version (printed to stdout; --help lists keys, the keys in effect), kCommandLineError after a bad
// argument (one line on stderr).
int ParseGameCommandLine(int argc, const char *const *argv, TGameOptions &options, const TKeyBindings &keys);

// The version of this build.
const char *GameVersion();

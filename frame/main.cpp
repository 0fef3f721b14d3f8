#include "engine/eng_engine.h"
#include "engine/eng_log.h"
#include "engine/eng_paths.h"
#include "frame/game.h"
#include "frame/ini_params.h"
#include "frame/pin_command_line.h"
#include "frame/pin_high_scores.h"
#include "frame/pin_key_bindings.h"
#include "frame/pin_table_choice.h"
#include "frame/pin_table_watch.h"
#include "table/pin_table_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
std::string WithoutTrailingSlash(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// Points the game's settings, data, log and screenshots at the folders of this run and creates the per-user
// folders an installed copy writes into. A settings folder that cannot be made ends the start-up with one
// line naming it and the cause; a log folder that cannot be made is said once, and the game runs without a
// log.
void UseProgramPaths(const TProgramPaths &paths, std::string &logFile)
{
    SettingsDir = paths.SettingsDir;
    PhysicsSettingsFile = paths.SettingsPrefix + "physics.ini";
    SystemSettingsFile = paths.SettingsPrefix + "system.ini";
    ScoresSettingsFile = paths.SettingsPrefix + "scores.ini";
    DataFolder = paths.DataDir;
    ScreenshotFolder = paths.ScreenshotDir;
    CreateScreenshotFolder = paths.CreateScreenshotDir;
    logFile = paths.LogFile;
    std::string error;
    if (!paths.ConfigDir.empty() && !CreateFolders(paths.ConfigDir, error))
        FatalError("pinclimb: cannot create the settings folder " + WithoutTrailingSlash(paths.ConfigDir) +
                   ": " + std::strerror(errno));
    if (!paths.StateDir.empty() && !CreateFolders(paths.StateDir, error))
    {
        std::fprintf(stderr, "pinclimb: cannot create the log folder %s: %s; going on without a log\n",
                     WithoutTrailingSlash(paths.StateDir).c_str(), std::strerror(errno));
        logFile.clear();
    }
}

// The table of --table, checked before any window opens: a table that does not load ends the start-up with
// its faults, one per line, on stderr and in the log (as pinclimb-sim --check prints them), status 1.
// Returns the file read ("built-in" for the built-in table).
std::string UseTableOfCommandLine(const std::string &argument, const std::vector<std::string> &folders,
                                  const std::string &logFile)
{
    const TTableChoice choice = ChooseTable(argument, folders);
    if (choice.Unreadable.empty() && choice.Errors.empty())
    {
        SetCurrentTable(choice.Table);
        TableToRemember = choice.Remember;
        return choice.Path;
    }
    LogOpen(logFile.c_str());
    const std::vector<std::string> lines = choice.Unreadable.empty()
                                               ? choice.Errors
                                               : std::vector<std::string>{"pinclimb: " + choice.Unreadable};
    for (const std::string &line : lines)
    {
        LogLine(line);
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    LogClose();
    std::exit(1);
}
} // namespace

int GameProgramMain(int argc, char **argv)
{
    const std::string exeDir = ExecutableDir();
    const TProgramPaths paths = FindProgramPaths("pinclimb", exeDir, PINCLIMB_DATA_FROM_BIN, std::getenv);
    TGameOptions options;
    // --help shows the keys of this user's settings, read without writing anything.
    const std::string settingsDir = paths.SettingsDir.empty() ? exeDir : paths.SettingsDir;
    const TKeyBindings keys = paths.Error.empty()
                                  ? BindingsFromFile(settingsDir + (settingsDir.ends_with('/') ? "" : "/") +
                                                     paths.SettingsPrefix + "system.ini")
                                  : BindingsFromSettings(TSystemParams{}, false);
    if (const int status = ParseGameCommandLine(argc, argv, options, keys); status != kRunGame)
        return status;
    FullscreenChoice = options.Fullscreen;
    if (options.PrintPaths)
    {
        if (!paths.Error.empty())
            FatalError(paths.Error);
        std::fputs(DescribeProgramPaths(paths, exeDir, "physics.ini", "system.ini").c_str(), stdout);
        return 0;
    }
    const std::vector<std::string> folders = TableFolders(paths, exeDir, "pinclimb", std::getenv);
    if (options.ListTables)
    {
        for (const std::string &line : ListTables(folders))
            std::printf("%s\n", line.c_str());
        return 0;
    }
    if (!paths.Error.empty())
        FatalError(paths.Error);
    std::string logFile;
    UseProgramPaths(paths, logFile);
    TableLookupFolders = folders;
    std::string tableFile;
    if (!options.Edit.empty())
    {
        if (StudioHooks.EditMain == nullptr)
            FatalError("pinclimb: --edit: this program has no table studio");
        return StudioHooks.EditMain(options.Edit, logFile);
    }
    if (options.Table.empty())
        PlayRememberedTable = true;
    else
        tableFile = UseTableOfCommandLine(options.Table, folders, logFile);
    if (IsTablePath(options.Table))
        PlayedTableFile = tableFile;
    if (options.Watch && tableFile == "built-in")
    {
        std::fprintf(stderr,
                     "pinclimb: --watch: the built-in table has no file to watch; give a table file\n");
        return 2;
    }
    exInit(&Engine, logFile.c_str(), 0);
    if (options.Watch)
        StartTableWatch(tableFile);
    GameMain();
    StopTableWatch();
    exFree();
    return 0;
}

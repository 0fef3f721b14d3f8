#include "engine/eng_engine.h"
#include "engine/eng_log.h"
#include "engine/eng_paths.h"
#include "frame/game.h"
#include "frame/ini_params.h"
#include "frame/pin_command_line.h"
#include "frame/pin_game.h"
#include "frame/pin_high_scores.h"
#include "frame/pin_key_bindings.h"
#include "frame/pin_table_choice.h"
#include "frame/pin_table_install.h"
#include "frame/pin_table_watch.h"
#include "table/pin_table_file.h"
#include "table/pin_table_text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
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
// its faults, one per line, on stderr and in the log (as pinclimb-sim --check prints them), status 1. Under
// --watch a table file that does not load yet (a table maker's first draft) is not the end: its faults are
// printed, the built-in table plays and the file's errors are shown over it until a save loads (broken set).
// Returns the file read ("built-in" for the built-in table).
std::string UseTableOfCommandLine(const std::string &argument, const std::vector<std::string> &folders,
                                  const std::string &logFile, bool watch, bool &broken)
{
    const TTableChoice choice = ChooseTable(argument, folders);
    broken = false;
    if (choice.Unreadable.empty() && choice.Errors.empty())
    {
        SetTableInPlay(choice.Table, choice.Path != "built-in");
        TableToRemember = choice.Remember;
        return choice.Path;
    }
    if (watch && IsTablePath(argument))
    {
        for (const std::string &line :
             choice.Unreadable.empty() ? choice.Errors : std::vector<std::string>{choice.Unreadable})
            std::fprintf(stderr, "%s\n", line.c_str());
        std::fprintf(stderr, "pinclimb: --watch: the built-in table plays until a save of %s loads\n",
                     EscapeControls(argument).c_str());
        SetTableInPlay(BuiltInTable(), false);
        broken = true;
        return argument;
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
// --install-table: into the user's folder when installed (never the install's own), the build's or the
// unpacked copy's data/tables/ when portable.
int InstallTableCommand(const std::string &file, const TProgramPaths &paths,
                        const std::vector<std::string> &folders)
{
    if (paths.Mode == TPathMode::Installed && folders.size() < 2)
    {
        std::fprintf(stderr, "pinclimb: --install-table: no tables folder of yours: set HOME or "
                             "XDG_DATA_HOME\n");
        return 1;
    }
    const TTableInstall install = InstallTable(file, folders);
    for (const std::string &line : install.Err)
        std::fprintf(stderr, "%s\n", line.c_str());
    for (const std::string &line : install.Out)
        std::printf("%s\n", line.c_str());
    return install.Status;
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
    // The game keeps the ten best games of each table and asks for initials at game over.
    HighScoresEnabled = true;
    const std::vector<std::string> folders = TableFolders(paths, exeDir, "pinclimb", std::getenv);
    if (options.PrintPaths)
    {
        if (!paths.Error.empty())
            FatalError(paths.Error);
        std::fputs(DescribeProgramPaths(paths, exeDir, "physics.ini", "system.ini").c_str(), stdout);
        // The high scores beside the settings, then the tables folders in the order a name is looked up.
        const auto absolute = [](const std::string &path) {
            std::error_code ignored;
            return std::filesystem::absolute(path, ignored).lexically_normal().string();
        };
        std::printf("scores: %s\n", absolute(settingsDir + paths.SettingsPrefix + "scores.ini").c_str());
        for (const std::string &folder : folders)
            std::printf("tables: %s\n", absolute(folder).c_str());
        return 0;
    }
    if (options.ListTables)
    {
        for (const std::string &line : ListTables(folders))
            std::printf("%s\n", line.c_str());
        return 0;
    }
    if (!options.InstallTable.empty())
        return InstallTableCommand(options.InstallTable, paths, folders);
    if (!paths.Error.empty())
        FatalError(paths.Error);
    std::string logFile;
    UseProgramPaths(paths, logFile);
    TableLookupFolders = folders;
    std::string tableFile;
    bool tableBroken = false;
    if (!options.Edit.empty())
    {
        if (StudioHooks.EditMain == nullptr)
            FatalError("pinclimb: --edit: this program has no table studio");
        return StudioHooks.EditMain(options.Edit, logFile);
    }
    if (options.Table.empty())
        PlayRememberedTable = true;
    else
        tableFile = UseTableOfCommandLine(options.Table, folders, logFile, options.Watch, tableBroken);
    if (IsTablePath(options.Table))
        PlayedTableFile = tableFile;
    if (options.Watch && tableFile == "built-in")
    {
        std::fprintf(stderr,
                     "pinclimb: --watch: the built-in table has no file to watch; give a table file\n");
        return 2;
    }
    exInit(&Engine, logFile.c_str(), 0);
    if (!options.Table.empty() && !IsTablePath(options.Table))
        if (const std::string note = SharedNameNote(options.Table, folders); !note.empty())
            LogLine(note);
    if (options.Watch)
    {
        const bool watching = StartTableWatch(tableFile);
        if (tableBroken && !watching)
        {
            // No save could ever be seen: the start-up ends as it does without --watch.
            std::fprintf(stderr, "pinclimb: --watch: %s cannot be watched (see the log)\n",
                         EscapeControls(tableFile).c_str());
            exFree();
            return 1;
        }
        // The file's errors over the built-in table, read as a save would be.
        if (tableBroken)
            ReadWatchedTableNow();
    }
    GameMain();
    StopTableWatch();
    exFree();
    return 0;
}

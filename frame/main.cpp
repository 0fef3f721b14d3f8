#include "engine/eng_engine.h"
#include "engine/eng_log.h"
#include "engine/eng_paths.h"
#include "frame/game.h"
#include "frame/ini_params.h"
#include "frame/pin_command_line.h"
#include "frame/pin_high_scores.h"
#include "frame/pin_table_watch.h"
#include "table/pin_table_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

// --table PATH: the table file played instead of the built-in table. One that does not load ends the start-up
// before any window opens: every error on stderr as PATH:LINE:COLUMN: error: message, status 1.
void UseTableFile(const std::string &path)
{
    bool unreadable = false;
    const TTableLoad load = LoadTableFile(path, unreadable);
    for (const TTableError &error : load.Errors)
        std::fprintf(stderr, "%s\n", FormatTableError(path, error).c_str());
    if (!load.Errors.empty())
        std::exit(1);
    SetCurrentTable(load.Table);
}
} // namespace

int main(int argc, char **argv)
{
    TGameOptions options;
    if (const int status = ParseGameCommandLine(argc, argv, options); status != kRunGame)
        return status;
    FullscreenChoice = options.Fullscreen;
    HighScoresEnabled = true;
    const std::string exeDir = ExecutableDir();
    const TProgramPaths paths = FindProgramPaths("pinclimb", exeDir, PINCLIMB_DATA_FROM_BIN, std::getenv);
    if (options.PrintPaths)
    {
        if (!paths.Error.empty())
            FatalError(paths.Error);
        std::fputs(DescribeProgramPaths(paths, exeDir, "physics.ini", "system.ini").c_str(), stdout);
        return 0;
    }
    if (!paths.Error.empty())
        FatalError(paths.Error);
    if (!options.Table.empty())
        UseTableFile(options.Table);
    std::string logFile;
    UseProgramPaths(paths, logFile);
    exInit(&Engine, logFile.c_str(), 0);
    if (options.Watch)
        StartTableWatch(options.Table);
    GameMain();
    StopTableWatch();
    exFree();
    return 0;
}

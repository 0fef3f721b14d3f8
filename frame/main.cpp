#include "engine/eng_engine.h"
#include "engine/eng_log.h"
#include "engine/eng_paths.h"
#include "frame/game.h"
#include "frame/ini_params.h"
#include "frame/pin_command_line.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// Points the game's settings, data, log and screenshots at the folders of this run and creates the per-user
// folders an installed copy writes into.
void UseProgramPaths(const TProgramPaths &paths)
{
    SettingsDir = paths.SettingsDir;
    PhysicsSettingsFile = paths.SettingsPrefix + "physics.ini";
    SystemSettingsFile = paths.SettingsPrefix + "system.ini";
    DataFolder = paths.DataDir;
    ScreenshotFolder = paths.ScreenshotDir;
    CreateScreenshotFolder = paths.CreateScreenshotDir;
    // A folder that cannot be made is reported where it matters: a settings folder ends the start-up at the
    // first write with "Unable to write to", a log folder makes the engine say it goes on without a log.
    std::string error;
    if (!paths.ConfigDir.empty())
        CreateFolders(paths.ConfigDir, error);
    if (!paths.StateDir.empty())
        CreateFolders(paths.StateDir, error);
}
} // namespace

int main(int argc, char **argv)
{
    TGameOptions options;
    if (const int status = ParseGameCommandLine(argc, argv, options); status != kRunGame)
        return status;
    FullscreenChoice = options.Fullscreen;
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
    UseProgramPaths(paths);
    exInit(&Engine, paths.LogFile.c_str(), 0);
    GameMain();
    exFree();
    return 0;
}

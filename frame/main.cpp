#include "engine/eng_engine.h"
#include "engine/eng_log.h"
#include "engine/eng_paths.h"
#include "frame/game.h"
#include "frame/ini_params.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    std::string error;
    // A settings folder that cannot be made ends the start-up at the first write with "Unable to write to".
    if (!paths.ConfigDir.empty())
        CreateFolders(paths.ConfigDir, error);
    if (!paths.StateDir.empty() && !CreateFolders(paths.StateDir, error))
        std::fprintf(stderr, "pinball: no log is kept: %s\n", error.c_str());
}
} // namespace

int main(int argc, char **argv)
{
    const std::string exeDir = ExecutableDir();
    const TProgramPaths paths = FindProgramPaths("pinball", exeDir, PINBALL_DATA_FROM_BIN, std::getenv);
    if (argc > 1 && std::strcmp(argv[1], "--print-paths") == 0)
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

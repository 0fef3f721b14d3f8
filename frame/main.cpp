#include "engine/eng_engine.h"
#include "frame/game.h"
#include "frame/pin_command_line.h"

int main(int argc, char **argv)
{
    TGameOptions options;
    if (const int status = ParseGameCommandLine(argc, argv, options); status != kRunGame)
        return status;
    FullscreenChoice = options.Fullscreen;
    exInit(&Engine, "log.txt", 0);
    GameMain();
    exFree();
    return 0;
}

#include "frame/game.h"
#include "studio/pin_studio_window.h"

// The game program with its table studio: the frame runs the program and is handed the studio.
int main(int argc, char **argv)
{
    StudioHooks.EditMain = StudioEditMain;
    StudioHooks.EditFromGame = StudioEditFromGame;
    return GameProgramMain(argc, argv);
}

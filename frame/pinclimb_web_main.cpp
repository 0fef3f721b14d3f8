#include "frame/game.h"

// The web page's program: the game without the table studio, which the page does not carry.
int main(int argc, char **argv)
{
    return GameProgramMain(argc, argv);
}

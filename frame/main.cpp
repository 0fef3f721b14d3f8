#include "engine/eng_engine.h"
#include "frame/game.h"

int main()
{
    exInit(&Engine, "log.txt", 0);
    GameMain();
    exFree();
    return 0;
}

// The baseline of the memory and start-up figures: an empty 800 x 600 SDL2 window with an OpenGL
// compatibility context that clears (to dark grey) and swaps at 60 frames a second until it is closed or
// signalled.
// With --one-point it also draws one white point a frame: the least drawing there is. A clear alone never
// makes Mesa's llvmpipe compile a shader; the first point starts its LLVM compiler, whose start-up time and
// memory every program that draws anything pays.
#include <SDL.h>
#include <SDL_opengl.h>

#include <csignal>
#include <cstring>

namespace
{
volatile std::sig_atomic_t Stop = 0;
void OnSignal(int)
{
    Stop = 1;
}
} // namespace

int main(int argc, char **argv)
{
    const bool onePoint = argc > 1 && std::strcmp(argv[1], "--one-point") == 0;
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window *window = SDL_CreateWindow("empty", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 800, 600,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (window == nullptr)
        return 1;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr)
        return 1;
    while (!Stop)
    {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT)
                Stop = 1;
        // Dark grey rather than black, so that bench/measure_game.sh sees its first frame arrive.
        glClearColor(0.25f, 0.25f, 0.25f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (onePoint)
        {
            glBegin(GL_POINTS);
            glColor3f(1, 1, 1);
            glVertex2f(0, 0);
            glEnd();
        }
        SDL_GL_SwapWindow(window);
        SDL_Delay(16);
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

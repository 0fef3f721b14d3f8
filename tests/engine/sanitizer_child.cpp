// The program the sanitizer options' test runs: it loads the library with the large thread-local block and
// keeps a heap block only there (in the main thread, or in a thread still running at the exit), or lets go
// of one of the game's objects; at the exit LeakSanitizer checks it.
//   sanitizer_child LIBRARY main|thread|game-leak
#include "table/pin_map_objects.h"

#include <box2d/box2d.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
using THold = void (*)(void *);

// Made in a thread of its own, so that no copy of the pointer stays on the main thread's stack, where
// LeakSanitizer would find it.
void LeakACylinder()
{
    std::thread([] {
        b2World world(b2Vec2(0.0f, -10.0f));
        CreateCylinder(&world, 0.0f, 0.0f, 1.0, 0).release();
    }).join();
}

std::atomic<bool> Held{false};

// The thread keeps its block until the process ends.
void HoldInAThreadToTheEnd(THold hold)
{
    std::thread([hold] {
        hold(std::malloc(64));
        Held = true;
        for (;;)
            pause();
    }).detach();
    while (!Held)
        std::this_thread::yield();
}
} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s LIBRARY main|thread|game-leak\n", argv[0]);
        return 2;
    }
    void *library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    const auto hold =
        library != nullptr ? reinterpret_cast<THold>(dlsym(library, "HoldInThreadLocal")) : nullptr;
    if (hold == nullptr)
    {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    const std::string mode = argv[2];
    if (mode == "main")
        hold(std::malloc(64));
    else if (mode == "thread")
        HoldInAThreadToTheEnd(hold);
    else if (mode == "game-leak")
    {
        hold(nullptr);
        LeakACylinder();
    }
    else
        return 2;
    return 0;
}

#include "engine/eng_sdl_context.h"

#include <SDL.h>

#include <dlfcn.h>
#include <link.h>
#include <string>
#include <vector>

// Immediate-mode drawing needs the compatibility profile.
void SdlAskContextProfile()
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

// Keeps every library loaded so far (the OpenGL driver among them) for the life of the process. Without
// this, closing the last context unloads the driver: the next context loads it again, which costs a tenth
// of a second with llvmpipe, and what the driver kept in its globals shows up as leaked memory.
void SdlContextCreated()
{
    static bool pinned = false;
    if (pinned)
        return;
    pinned = true;
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                static_cast<std::vector<std::string> *>(data)->emplace_back(info->dlpi_name);
            return 0;
        },
        &names);
    for (const std::string &name : names)
        dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

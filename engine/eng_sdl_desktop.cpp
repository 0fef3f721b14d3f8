#include "engine/eng_sdl_desktop.h"

#include "engine/eng_log.h"

#include <png.h>

#include <cstdlib>
#include <vector>

// The icon file is assembled into the program's read-only data at build time, as the font is.
asm(".section .rodata\n"
    ".balign 16\n"
    "EngineWindowIconStart:\n"
    ".incbin \"" PINCLIMB_ICON_FILE "\"\n"
    "EngineWindowIconEnd:\n"
    ".previous\n");

extern "C" const unsigned char EngineWindowIconStart[];
extern "C" const unsigned char EngineWindowIconEnd[];

void SdlNameWindowClass()
{
    // The same class for X11 (res_name and res_class) and Wayland (the app id).
    for (const char *variable : {"SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_WAYLAND_WMCLASS"})
        setenv(variable, PINCLIMB_WINDOW_CLASS, 0);
}

bool SdlSetWindowIcon(SDL_Window *window, const unsigned char *png, size_t size, std::string &error)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (png == nullptr || png_image_begin_read_from_memory(&image, png, size) == 0)
    {
        error = image.message[0] != '\0' ? image.message : "not a PNG file";
        png_image_free(&image);
        return false;
    }
    if (image.width == 0 || image.height == 0 || image.width > kMaxWindowIconSide ||
        image.height > kMaxWindowIconSide)
    {
        error = "the icon is " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                " pixels; at most " + std::to_string(kMaxWindowIconSide) + " a side is taken";
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    // png_image_finish_read frees the reader, whether it succeeds or not.
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0)
    {
        error = image.message;
        return false;
    }
    const int width = static_cast<int>(image.width), height = static_cast<int>(image.height);
    SDL_Surface *surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32, width * 4,
                                                              SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr)
    {
        error = SDL_GetError();
        return false;
    }
    // SDL copies the pixels into the window's icon property at once.
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
    return true;
}

void SdlSetDesktopIcon(SDL_Window *window)
{
    std::string error;
    if (!SdlSetWindowIcon(window, EngineWindowIconStart,
                          static_cast<size_t>(EngineWindowIconEnd - EngineWindowIconStart), error))
        LogLine("window icon not set: " + error);
}

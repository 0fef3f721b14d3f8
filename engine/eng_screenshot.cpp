#include "engine/eng_screenshot.h"

#include "engine/eng_gl.h"
#include "engine/eng_log.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include <cerrno>
#include <cstring>
#include <string>

std::vector<uint8_t> ReadFrame(int width, int height, int components)
{
    if (width <= 0 || height <= 0 || (components != 3 && components != 4) || !GLAvailable())
        return {};
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(components);
    std::vector<uint8_t> bottomUp(rowBytes * static_cast<size_t>(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // An offscreen framebuffer (a screenshot of a scaled window) is read from its own colour buffer.
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    if (framebuffer == 0)
        glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, components == 4 ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<uint8_t> topDown(bottomUp.size());
    for (int row = 0; row < height; ++row)
        std::memcpy(&topDown[static_cast<size_t>(row) * rowBytes],
                    &bottomUp[static_cast<size_t>(height - 1 - row) * rowBytes], rowBytes);
    return topDown;
}

bool SaveFrameTga(const char *fileName, int width, int height)
{
    const std::string name = fileName != nullptr ? fileName : "";
    if (name.empty())
    {
        LogLine("screenshot: no file name");
        return false;
    }
    const std::vector<uint8_t> pixels = ReadFrame(width, height, 3);
    if (pixels.empty())
    {
        LogLine("screenshot " + name + " not written: no frame to read");
        return false;
    }
    errno = 0;
    if (stbi_write_tga(name.c_str(), width, height, 3, pixels.data()) == 0)
    {
        LogLine("screenshot " + name +
                " not written: " + (errno != 0 ? std::strerror(errno) : "write failed"));
        return false;
    }
    LogLine("screenshot " + name + " written");
    return true;
}

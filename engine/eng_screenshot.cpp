/*
 * Reads the drawn frame back from OpenGL, encodes pixels as TGA or PNG in memory, and saves a TGA
 * under a name not yet taken. SaveFrameTga gets its bytes from FrameTga, which gets its pixels
 * from ReadFrame; an empty result at either step means failure. The file is created only once the
 * image is complete in memory, so a failed read leaves no file behind. The frame must be read
 * before the buffer swap, after which the back buffer is undefined.
 */
#include "engine/eng_screenshot.h"

#include "engine/eng_file.h"
#include "engine/eng_gl.h"
#include "engine/eng_log.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

std::vector<uint8_t> ReadFrame(int width, int height, int components)
{
    if (width <= 0 || height <= 0 || (components != 3 && components != 4) || !GLAvailable())
        return {};
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(components);
    std::vector<uint8_t> bottomUp(rowBytes * static_cast<size_t>(height));
    // Rows are packed without padding to match rowBytes. Under OpenGL's default alignment of 4, an
    // RGB row 5 pixels wide would take 16 bytes instead of 15 and the read would run past the
    // buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // An offscreen framebuffer (a screenshot of a scaled window) is read from its own colour buffer.
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    // GL_BACK names a buffer of the default framebuffer only; selecting it with a framebuffer
    // object bound is an OpenGL error.
    if (framebuffer == 0)
        glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, components == 4 ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<uint8_t> topDown(bottomUp.size());
    // OpenGL delivers the bottom row first: at height 600, output row 0 is copied from row 599.
    for (int row = 0; row < height; ++row)
        std::memcpy(&topDown[static_cast<size_t>(row) * rowBytes],
                    &bottomUp[static_cast<size_t>(height - 1 - row) * rowBytes], rowBytes);
    return topDown;
}

std::string FrameTga(int width, int height)
{
    const std::vector<uint8_t> pixels = ReadFrame(width, height, 3);
    std::string tga;
    if (pixels.empty())
        return tga;
    // stb hands over the file in pieces, so each call appends to the string passed as context.
    const auto append = [](void *context, void *data, int size) {
        static_cast<std::string *>(context)->append(static_cast<const char *>(data),
                                                    static_cast<size_t>(size));
    };
    if (stbi_write_tga_to_func(append, &tga, width, height, 3, pixels.data()) == 0)
        tga.clear();
    return tga;
}

std::string EncodePng(const std::vector<uint8_t> &rgb, int width, int height)
{
    std::string png;
    // The encoder trusts the dimensions, so a buffer of another size is refused: 800 x 600 needs
    // exactly 1440000 bytes.
    if (width <= 0 || height <= 0 ||
        rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3)
        return png;
    const auto append = [](void *context, void *data, int size) {
        static_cast<std::string *>(context)->append(static_cast<const char *>(data),
                                                    static_cast<size_t>(size));
    };
    if (stbi_write_png_to_func(append, &png, width, height, 3, rgb.data(), width * 3) == 0)
        png.clear();
    return png;
}

namespace
{
// A screenshot that was asked for and not saved is worth a line on stderr as well as in the log.
bool NotWritten(const std::string &name, const std::string &reason)
{
    const std::string message = "screenshot " + name + " not written: " + reason;
    LogLine(message);
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, message.c_str());
    return false;
}

// How many names a screenshot tries before it gives up: "<name>.tga", then "_2" up to this.
constexpr int kMaxScreenshotNames = 1000;

// The name of the given try: the name itself, then "_2", "_3" ... before its extension.
std::string NumberedName(const std::string &name, int number)
{
    if (number == 1)
        return name;
    // A dot before the last slash belongs to a folder: "a.b/shot" becomes "a.b/shot_2", while
    // "a.b/shot.tga" becomes "a.b/shot_2.tga".
    const std::size_t slash = name.rfind('/');
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        dot = name.size();
    return name.substr(0, dot) + "_" + std::to_string(number) + name.substr(dot);
}
} // namespace

bool SaveFrameTga(const char *fileName, int width, int height)
{
    const std::string name = fileName != nullptr ? fileName : "";
    if (name.empty())
        return NotWritten(name, "no file name");
    const std::string tga = FrameTga(width, height);
    if (tga.empty())
        return NotWritten(name, "no frame to read");
    std::string error;
    std::string writtenName;
    int fd = -1;
    for (int number = 1; fd < 0 && number <= kMaxScreenshotNames; ++number)
    {
        writtenName = NumberedName(name, number);
        fd = CreateNewFile(writtenName, error);
        // Only a taken name moves on to the next number; other errors, such as a missing folder,
        // would fail for every name.
        if (fd < 0 && errno != EEXIST)
            return NotWritten(name, error);
    }
    if (fd < 0)
        return NotWritten(name, "every name up to _" + std::to_string(kMaxScreenshotNames) + " is taken");
    bool written = WriteAllToFile(fd, tga.data(), tga.size());
    // Kept at once because close may overwrite errno. A close that fails after a good write also
    // counts as a failure, since some file systems report write errors only then.
    int failure = errno;
    if (close(fd) != 0 && written)
    {
        written = false;
        failure = errno;
    }
    if (!written)
    {
        // A partial image is of no use to anyone.
        unlink(writtenName.c_str());
        return NotWritten(writtenName, std::strerror(failure));
    }
    LogLine("screenshot " + writtenName + " written");
    return true;
}

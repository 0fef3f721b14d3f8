// xwd_png: a screenshot as xwd writes it (on standard input) to a PNG file of one region, the colours as the
// X server holds them. scripts/take-screenshots.sh takes the README's screenshots with it, and the window
// tests check it on a frame whose colours are known.
//
// Usage: xwd -root -silent | xwd_png WIDTHxHEIGHT+LEFT+TOP OUT.png
#include "support/xwd_image.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <system_error>

namespace
{
// The largest input read: a screen of 8192 x 8192 pixels of 32 bits and the header.
constexpr size_t kMaxInputBytes = size_t{8192} * 8192 * 4 + 65536;

int Fail(const std::string &message)
{
    std::fprintf(stderr, "xwd_png: %s\n", message.c_str());
    return 1;
}
} // namespace

int main(int argc, char **argv)
{
    int width = 0, height = 0, left = 0, top = 0;
    char end = 0;
    if (argc != 3 || std::sscanf(argv[1], "%dx%d+%d+%d%c", &width, &height, &left, &top, &end) != 4)
    {
        std::fprintf(stderr, "usage: xwd -root -silent | xwd_png WIDTHxHEIGHT+LEFT+TOP OUT.png\n");
        return 2;
    }
    std::string input;
    char buffer[1 << 16];
    while (input.size() <= kMaxInputBytes)
    {
        const size_t n = std::fread(buffer, 1, sizeof buffer, stdin);
        if (n == 0)
            break;
        input.append(buffer, n);
    }
    if (std::ferror(stdin))
        return Fail("cannot read the screenshot");
    if (input.size() > kMaxInputBytes)
        return Fail("the screenshot is larger than 8192 x 8192 pixels");
    TXImage image;
    if (!ParseXwd(input, image))
        return Fail("not an xwd screenshot of 24 or 32 bits a pixel");
    const std::string png = XImagePng(image, left, top, width, height);
    if (png.empty())
        return Fail("the region " + std::string(argv[1]) + " is not inside the " +
                    std::to_string(image.Width) + " x " + std::to_string(image.Height) + " screenshot");
    // Written whole under another name first, so that a failure leaves no partial picture.
    const std::filesystem::path out = argv[2];
    const std::filesystem::path partial = out.string() + ".partial";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file.write(png.data(), static_cast<std::streamsize>(png.size()));
        file.close();
        if (!file)
        {
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            return Fail("cannot write " + partial.string());
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, out, error);
    if (error)
    {
        std::filesystem::remove(partial, error);
        return Fail("cannot write " + out.string());
    }
    return 0;
}

/*
 * Turns an xwd dump into 0xRRGGBB pixels and a region of them into a PNG. CaptureRootWindow runs
 * xwd and hands its output to ParseXwd, which checks the header before it reads pixels through the
 * colour masks. XImagePng then cuts from the parsed image.
 */
#include "support/xwd_image.h"

#include "engine/eng_screenshot.h"
#include "support/run_command.h"

namespace
{
uint32_t BigEndian32(const std::string &bytes, size_t offset)
{
    // The cast to uint8_t keeps bytes above 127 from sign-extending into the higher bits. The
    // caller makes sure that four bytes exist at offset.
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<uint8_t>(bytes[offset + i]);
    return value;
}

// The value of a masked colour channel scaled to 8 bits.
uint32_t Channel(uint32_t pixel, uint32_t mask)
{
    // An empty mask has no lowest set bit, so the loop below would never find one, and the
    // division would be by zero.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0)
        ++shift;
    const uint32_t value = (pixel & mask) >> shift;
    const uint32_t maximum = mask >> shift;
    // Mask 0xF800 gives shift 11 and maximum 31, so a channel value of 16 becomes 16 * 255 / 31 =
    // 131; the maximum becomes 255.
    return value * 255 / maximum;
}
} // namespace

bool ParseXwd(const std::string &bytes, TXImage &image)
{
    constexpr size_t kHeaderWords = 25;
    if (bytes.size() < kHeaderWords * 4)
        return false;
    uint32_t header[kHeaderWords];
    for (size_t i = 0; i < kHeaderWords; ++i)
        header[i] = BigEndian32(bytes, i * 4);
    const uint32_t headerSize = header[0], format = header[2], width = header[4], height = header[5];
    const uint32_t byteOrder = header[7], bitsPerPixel = header[11], bytesPerLine = header[12];
    const uint32_t redMask = header[14], greenMask = header[15], blueMask = header[16], colours = header[19];
    constexpr uint32_t kZPixmap = 2;
    if (format != kZPixmap || (bitsPerPixel != 24 && bitsPerPixel != 32) || width == 0 || height == 0 ||
        width > 16384 || height > 16384)
        return false;
    // The pixels follow the header, whose size the file itself declares, and a colour table of 12
    // bytes an entry.
    const size_t pixelsAt = static_cast<size_t>(headerSize) + static_cast<size_t>(colours) * 12;
    const size_t pixelBytes = bitsPerPixel / 8;
    // Rows may be padded, so bytesPerLine may exceed the pixels' bytes but not fall short; the
    // last row must end within the input.
    if (bytesPerLine < width * pixelBytes ||
        pixelsAt + static_cast<size_t>(bytesPerLine) * height > bytes.size())
        return false;
    // image is changed only from here on, so a rejected input leaves it as it was.
    image.Width = static_cast<int>(width);
    image.Height = static_cast<int>(height);
    image.Pixels.resize(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            const size_t at = pixelsAt + static_cast<size_t>(y) * bytesPerLine + x * pixelBytes;
            uint32_t pixel = 0;
            for (size_t i = 0; i < pixelBytes; ++i)
            {
                // byteOrder 0: least significant byte first.
                const size_t index = byteOrder == 0 ? pixelBytes - 1 - i : i;
                // With byteOrder 0, the bytes 33 22 11 are taken last first and give 0x112233.
                pixel = pixel << 8 | static_cast<uint8_t>(bytes[at + index]);
            }
            image.Pixels[static_cast<size_t>(y) * width + x] =
                Channel(pixel, redMask) << 16 | Channel(pixel, greenMask) << 8 | Channel(pixel, blueMask);
        }
    return true;
}

TXImage CaptureRootWindow(int display)
{
    const TCommandResult run = RunCommand("DISPLAY=:" + std::to_string(display) + " xwd -root -silent");
    TXImage image;
    if (run.ExitStatus != 0 || !ParseXwd(run.Out, image))
        return {};
    return image;
}

std::string XImagePng(const TXImage &image, int left, int top, int width, int height)
{
    // Subtracting the size instead of adding it to left or top avoids int overflow. In an image
    // 100 wide, a region 40 wide fits at left 60 but not at 61.
    if (left < 0 || top < 0 || width <= 0 || height <= 0 || left > image.Width - width ||
        top > image.Height - height)
        return "";
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
        {
            const uint32_t pixel = image.At(x, y);
            rgb.push_back(static_cast<uint8_t>(pixel >> 16));
            rgb.push_back(static_cast<uint8_t>(pixel >> 8));
            rgb.push_back(static_cast<uint8_t>(pixel));
        }
    return EncodePng(rgb, width, height);
}

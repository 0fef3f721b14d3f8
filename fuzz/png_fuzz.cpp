// libFuzzer target for the texture path: the fuzzed bytes are decoded as a PNG file and converted into
// texture pixels.
#include "fuzz/fuzz_support.h"
#include "presentation/mytex.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
// The path is put together on the first call and kept, so each input overwrites the same scratch
// file.
const std::string &FileName()
{
    static const std::string name = FuzzScratchFolder() + "image.png";
    return name;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        // The inner block ends the stream's life, which flushes and closes the file before
        // DecodePng opens it by name.
        std::ofstream out(FileName(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    }
    TPngImage image;
    std::string error;
    if (!DecodePng(FileName(), image, error))
    {
        FuzzCheck(!error.empty(), "a failed decode without a reason");
        return 0;
    }
    FuzzCheck(image.Width > 0 && image.Height > 0, "an image without pixels");
    FuzzCheck(image.Width <= kMaxPngDimension && image.Height <= kMaxPngDimension,
              "an image beyond the limit");
    // Both factors are widened first, so the product is computed in size_t.
    const size_t pixels = static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height);
    FuzzCheck(image.Colors.size() == pixels, "colours do not match the size");
    // PNG types 4 (grey) and 6 (RGB) carry an alpha channel; for the others Alpha must be empty.
    const bool alpha = image.ColorType == 4 || image.ColorType == 6;
    FuzzCheck(image.Alpha.size() == (alpha ? pixels : 0), "alpha does not match the colour type");
    for (uint32_t colour : image.Colors)
        FuzzCheck((colour >> 24) == 0, "a colour with a top byte");

    const std::vector<uint32_t> words = TexturePixels(image);
    if (image.ColorType == 3)
    {
        // Returning here also keeps words[0] below from indexing an empty vector.
        FuzzCheck(words.empty(), "a palette image converted");
        return 0;
    }
    FuzzCheck(words.size() == pixels, "pixels do not match the size");
    // The first word is the bottom-left pixel.
    const size_t bottomLeft = pixels - static_cast<size_t>(image.Width);
    // Colors runs from the top row down: in a 4 by 3 image bottomLeft is 12 - 4 = 8, the start of
    // the last row. The mask drops the alpha byte, which Colors keeps at zero.
    FuzzCheck((words[0] & 0x00FFFFFF) == image.Colors[bottomLeft], "rows not bottom first");
    FuzzCheck((words[0] >> 24) == (alpha ? image.Alpha[bottomLeft] : 255u), "wrong alpha");
    return 0;
}

// libFuzzer target for the texture path: the fuzzed bytes are decoded as a PNG file and converted into
// texture pixels.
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
// Aborting is how a broken rule reaches libFuzzer: it counts as a crash, and the input that caused
// it is kept.
void Check(bool condition, const char *what)
{
    if (!condition)
    {
        std::fprintf(stderr, "png_fuzz: %s\n", what);
        std::abort();
    }
}

// TMPDIR when set (fuzz/run.sh points it at a scratch folder, in memory where it can), else /tmp.
std::string TempFolder()
{
    const char *folder = std::getenv("TMPDIR");
    return folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
}

// The static is set up on the first call, so each input of a run overwrites the same file. mkstemp
// creates the file and writes the unique letters over the X's in the string, and the descriptor is
// closed at once because only the name is needed.
const std::string &FileName()
{
    static const std::string name = [] {
        std::string pattern = TempFolder() + "/pinclimb-png-fuzz-XXXXXX";
        const int fd = mkstemp(pattern.data());
        Check(fd >= 0, "cannot create a temporary file");
        close(fd);
        return pattern;
    }();
    return name;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        // The inner scope closes the stream, so the bytes are flushed before DecodePng opens the
        // file by name.
        std::ofstream out(FileName(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    }
    TPngImage image;
    std::string error;
    if (!DecodePng(FileName(), image, error))
    {
        Check(!error.empty(), "a failed decode without a reason");
        return 0;
    }
    Check(image.Width > 0 && image.Height > 0, "an image without pixels");
    Check(image.Width <= kMaxPngDimension && image.Height <= kMaxPngDimension, "an image beyond the limit");
    // Both sides are widened before the multiplication, so the product is not formed in a narrower
    // type.
    const size_t pixels = static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height);
    Check(image.Colors.size() == pixels, "colours do not match the size");
    // In PNG, types 4 and 6 are grey and RGB with an alpha channel.
    const bool alpha = image.ColorType == 4 || image.ColorType == 6;
    Check(image.Alpha.size() == (alpha ? pixels : 0), "alpha does not match the colour type");
    for (uint32_t colour : image.Colors)
        Check((colour >> 24) == 0, "a colour with a top byte");

    const std::vector<uint32_t> words = TexturePixels(image);
    if (image.ColorType == 3)
    {
        Check(words.empty(), "a palette image converted");
        return 0;
    }
    Check(words.size() == pixels, "pixels do not match the size");
    // The first word is the bottom-left pixel.
    const size_t bottomLeft = pixels - static_cast<size_t>(image.Width);
    // Colors starts at the top row, the texture at the bottom one: a 3 by 2 image has 6 pixels, so
    // word 0 must match Colors[3].
    Check((words[0] & 0x00FFFFFF) == image.Colors[bottomLeft], "rows not bottom first");
    Check((words[0] >> 24) == (alpha ? image.Alpha[bottomLeft] : 255u), "wrong alpha");
    return 0;
}

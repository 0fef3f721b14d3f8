/*
 * Runs the font subsetting script as a child process and judges it by the files and messages it
 * leaves. For a good font, the whole file and the subset are both read into memory, baked with
 * stb_truetype under the same settings and compared field by field. For bad input or an output
 * that cannot be written, the exit status, the one-line message and the absence of an output file
 * are checked. python3 has to be on the path. STBTT_STATIC keeps the stb functions compiled here
 * private to this file.
 */
#include "engine/eng_font.h"
#include "support/file_text.h"
#include "support/game_fixture.h"
#include "support/run_command.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <gtest/gtest.h>
#include <stb/stb_truetype.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// The web page's font (scripts/font-subset.py, run by web/web.cmake) against the whole font the desktop
// embeds: the atlas the game bakes is the same, byte for byte.
struct TAtlas
{
    // Stays 0 when the font cannot be read. Otherwise it is the result of stbtt_BakeFontBitmap:
    // positive for the rows used, negative or 0 when not all characters fitted.
    int Rows = 0;
    float Baseline = 0;
    // One byte for each pixel of a 256 by 64 bitmap. Both sizes must match those given to
    // stbtt_BakeFontBitmap, which writes into this buffer.
    std::vector<unsigned char> Pixels = std::vector<unsigned char>(256 * 64);
    // One entry for each character from 32 to 126, the printable ASCII range, so entry i belongs
    // to character 32 + i.
    std::vector<stbtt_bakedchar> Chars = std::vector<stbtt_bakedchar>(95);
};

TAtlas Bake(const std::string &font, float pixelHeight)
{
    TAtlas atlas;
    // stbtt_InitFont keeps this pointer and copies nothing, so font has to outlive info.
    const auto *data = reinterpret_cast<const unsigned char *>(font.data());
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, data, stbtt_GetFontOffsetForIndex(data, 0)))
        return atlas;
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
    // The ascent is in font units and the scale turns it into pixels, rounded to a whole row. With
    // an ascent of 1500, a descent of -500 and a height of 16, the scale is 16 / 2000 and the
    // baseline 12.
    atlas.Baseline = std::round(static_cast<float>(ascent) * stbtt_ScaleForPixelHeight(&info, pixelHeight));
    atlas.Rows =
        stbtt_BakeFontBitmap(data, 0, pixelHeight, atlas.Pixels.data(), 256, 64, 32, 95, atlas.Chars.data());
    return atlas;
}

// The paths go to the shell in single quotes, so they may hold spaces but no single quote. Errors
// are merged into the output, where the tests look for the script's message.
TCommandResult Subset(const std::filesystem::path &from, const std::filesystem::path &to)
{
    return RunCommand("python3 '" PINCLIMB_SOURCE_DIR "/scripts/font-subset.py' '" + from.string() + "' '" +
                          to.string() + "'",
                      true);
}

TEST(FontSubset, BakesTheSameAtlasAsTheWholeFont)
{
    TTempFolder folder;
    const std::filesystem::path subset = folder.Path() / "font-ascii.ttf";
    const TCommandResult result = Subset(PINCLIMB_FONT_FILE, subset);
    ASSERT_EQ(result.ExitStatus, 0) << result.Out;
    const std::string whole = ReadWholeFile(PINCLIMB_FONT_FILE);
    const std::string small = ReadWholeFile(subset);
    // The point of it: a small part of the font.
    EXPECT_LT(small.size(), whole.size() / 4);
    // Besides the height the game bakes at, two others are tried, so that a subset that matches at
    // one size by chance does not pass.
    for (const float pixelHeight : {kFontPixelHeight, 16.0f, 24.0f})
    {
        SCOPED_TRACE(pixelHeight);
        const TAtlas expected = Bake(whole, pixelHeight);
        const TAtlas got = Bake(small, pixelHeight);
        // Without this, two fonts that both failed to load would give equal empty atlases and
        // pass.
        ASSERT_NE(expected.Rows, 0);
        EXPECT_EQ(got.Rows, expected.Rows);
        EXPECT_EQ(got.Baseline, expected.Baseline);
        EXPECT_EQ(got.Pixels, expected.Pixels);
        for (size_t i = 0; i < expected.Chars.size(); ++i)
        {
            // Names the character in a failure: i = 33 gives 65, which is "A".
            SCOPED_TRACE(static_cast<char>(32 + i));
            const stbtt_bakedchar &a = expected.Chars[i], &b = got.Chars[i];
            // stbtt_bakedchar has no comparison of its own, so the fields are tied into tuples.
            // The floats are compared exactly, since the same outlines must give the same values.
            EXPECT_EQ(std::tie(a.x0, a.y0, a.x1, a.y1, a.xoff, a.yoff, a.xadvance),
                      std::tie(b.x0, b.y0, b.x1, b.y1, b.xoff, b.yoff, b.xadvance));
        }
    }
}

// What is not a font ends the build step with one line, and no font is left behind.
TEST(FontSubset, RefusesWhatIsNotAFontAndWritesNothing)
{
    TTempFolder folder;
    const std::string whole = ReadWholeFile(PINCLIMB_FONT_FILE);
    std::ofstream(folder.Path() / "truncated.ttf", std::ios::binary) << whole.substr(0, 200);
    std::ofstream(folder.Path() / "cut-in-a-table.ttf", std::ios::binary)
        << whole.substr(0, whole.size() / 2);
    std::ofstream(folder.Path() / "text.ttf") << "[table]\nname = \"not a font\"\n";
    std::ofstream(folder.Path() / "empty.ttf");
    std::filesystem::create_directory(folder.Path() / "folder.ttf");
    struct TCase
    {
        const char *Name;
        std::filesystem::path From, To;
    };
    // Most cases share one output path in a folder that starts without it, so a file left behind
    // by one case would fail the later ones too. In the last case /dev/full is a device and not a
    // folder, so creating a file below it fails even for root.
    const TCase cases[] = {
        {"truncated in its table directory", folder.Path() / "truncated.ttf", folder.Path() / "out.ttf"},
        {"cut in the middle of its tables", folder.Path() / "cut-in-a-table.ttf", folder.Path() / "out.ttf"},
        {"a text file", folder.Path() / "text.ttf", folder.Path() / "out.ttf"},
        {"an empty file", folder.Path() / "empty.ttf", folder.Path() / "out.ttf"},
        {"a folder", folder.Path() / "folder.ttf", folder.Path() / "out.ttf"},
        {"a missing file", folder.Path() / "missing.ttf", folder.Path() / "out.ttf"},
        {"an output nobody can write", PINCLIMB_FONT_FILE, "/dev/full/out.ttf"},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        const TCommandResult result = Subset(c.From, c.To);
        // Python also exits with 1 on an uncaught exception, so the status alone proves little.
        // The message prefix and the missing traceback show that the script handled the error
        // itself.
        EXPECT_EQ(result.ExitStatus, 1) << result.Out;
        EXPECT_EQ(result.Out.rfind("font-subset: ", 0), 0u) << result.Out;
        EXPECT_EQ(result.Out.find("Traceback"), std::string::npos) << result.Out;
        EXPECT_FALSE(std::filesystem::exists(c.To));
    }
}
} // namespace

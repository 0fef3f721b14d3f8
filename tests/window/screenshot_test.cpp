// The capture the README's screenshots are taken with (xwd, then xwd_png; scripts/take-screenshots.sh): a
// frame whose colours are known comes out in those colours, whether made up here in each layout an X
// server may write or drawn by the game under Xvfb.
#include "support/child_process.h"
#include "support/file_text.h"
#include "support/run_command.h"
#include "support/wait_for.h"
#include "support/xvfb_server.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// An RGB picture, rows top first.
struct TPicture
{
    int Width = 0, Height = 0;
    std::vector<uint8_t> Rgb;

    uint32_t At(int x, int y) const
    {
        const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)) * 3;
        return static_cast<uint32_t>(Rgb[at]) << 16 | Rgb[at + 1] << 8 | Rgb[at + 2];
    }
};

// A PNG or TGA file decoded; empty when it cannot be.
TPicture Decode(const std::string &bytes)
{
    TPicture picture;
    int components = 0;
    stbi_uc *pixels =
        stbi_load_from_memory(reinterpret_cast<const stbi_uc *>(bytes.data()), static_cast<int>(bytes.size()),
                              &picture.Width, &picture.Height, &components, 3);
    if (pixels == nullptr)
        return {};
    picture.Rgb.assign(pixels, pixels + static_cast<size_t>(picture.Width) * picture.Height * 3);
    stbi_image_free(pixels);
    return picture;
}

// A fresh folder under /tmp, removed with its contents by the destructor.
class TScratchFolder
{
  public:
    TScratchFolder()
    {
        char pattern[] = "/tmp/pinclimb_capture_XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            Path = pattern;
    }
    ~TScratchFolder()
    {
        std::error_code ignored;
        if (!Path.empty())
            fs::remove_all(Path, ignored);
    }
    TScratchFolder(const TScratchFolder &) = delete;
    TScratchFolder &operator=(const TScratchFolder &) = delete;

    fs::path Path;
};

std::string Quoted(const fs::path &path)
{
    std::string quoted = "'";
    quoted += path.string();
    quoted += '\'';
    return quoted;
}

// The xwd file's 32-bit header words are big-endian whatever the pixels' byte order.
void AppendWord(std::string &bytes, uint32_t word)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += static_cast<char>((word >> shift) & 0xFF);
}

// An xwd file of a TrueColor screen as X servers write them: 24-bit depth in 32 or 24 bits a pixel, either
// byte order, the unused byte of a 32-bit pixel set to padding, after a window name and a colour map.
std::string XwdFile(const std::vector<uint32_t> &pixels, int width, int height, bool mostSignificantFirst,
                    int bitsPerPixel, uint8_t padding)
{
    const std::string name = "xwdump";
    const uint32_t colours = 2;
    const uint32_t bytesPerLine = static_cast<uint32_t>(width * bitsPerPixel / 8 + 3) / 4 * 4;
    const uint32_t header[25] = {static_cast<uint32_t>(100 + name.size() + 1),
                                 7, // file version
                                 2, // ZPixmap
                                 24,
                                 static_cast<uint32_t>(width),
                                 static_cast<uint32_t>(height),
                                 0,
                                 mostSignificantFirst ? 1u : 0u,
                                 32,
                                 mostSignificantFirst ? 1u : 0u,
                                 32,
                                 static_cast<uint32_t>(bitsPerPixel),
                                 bytesPerLine,
                                 4, // TrueColor
                                 0xFF0000,
                                 0xFF00,
                                 0xFF,
                                 8,
                                 256,
                                 colours,
                                 static_cast<uint32_t>(width),
                                 static_cast<uint32_t>(height),
                                 0,
                                 0,
                                 0};
    std::string bytes;
    for (const uint32_t word : header)
        AppendWord(bytes, word);
    bytes += name;
    bytes += '\0';
    bytes += std::string(colours * 12, '\x55');
    const int pixelBytes = bitsPerPixel / 8;
    for (int y = 0; y < height; ++y)
    {
        std::string line;
        for (int x = 0; x < width; ++x)
        {
            const uint32_t value =
                static_cast<uint32_t>(padding) << 24 | pixels[static_cast<size_t>(y * width + x)];
            for (int i = 0; i < pixelBytes; ++i)
            {
                const int shift = mostSignificantFirst ? (pixelBytes - 1 - i) * 8 : i * 8;
                line += static_cast<char>((value >> shift) & 0xFF);
            }
        }
        line.resize(bytesPerLine, '\0');
        bytes += line;
    }
    return bytes;
}

// xwd_png on a made-up frame of known colours, in every layout: each pixel comes out as it went in, and a
// region is cut out where asked.
TEST(XwdPng, AFrameOfKnownColoursComesOutInThoseColours)
{
    // Red HUD text, Box2D's green of static bodies, blue, white, black and three odd values.
    const std::vector<uint32_t> pixels = {0xFF0000, 0x80E680, 0x0000FF, 0xFFFFFF, 0x000000, 0x010203,
                                          0x4C4CFF, 0xFF00FF, 0x00FFFF, 0x123456, 0xFEDCBA, 0x7F7F7F};
    constexpr int kWidth = 4, kHeight = 3;
    struct TCase
    {
        const char *Name;
        bool MostSignificantFirst;
        int BitsPerPixel;
        uint8_t Padding;
    };
    const TCase cases[] = {
        {"32 bits, least significant byte first (Xvfb on x86)", false, 32, 0x00},
        {"32 bits, least significant byte first, alpha in the padding", false, 32, 0xFF},
        {"32 bits, most significant byte first", true, 32, 0xFF},
        {"24 bits, least significant byte first", false, 24, 0},
        {"24 bits, most significant byte first", true, 24, 0},
    };
    const TScratchFolder scratch;
    ASSERT_FALSE(scratch.Path.empty());
    const fs::path &folder = scratch.Path;
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        std::ofstream(folder / "in.xwd", std::ios::binary | std::ios::trunc)
            << XwdFile(pixels, kWidth, kHeight, c.MostSignificantFirst, c.BitsPerPixel, c.Padding);
        const auto convert = [&](const std::string &geometry) {
            fs::remove(folder / "out.png");
            const TCommandResult run =
                RunCommand(BuiltProgram("xwd_png") + " " + geometry + " " + Quoted(folder / "out.png") +
                               " < " + Quoted(folder / "in.xwd"),
                           true);
            EXPECT_EQ(run.ExitStatus, 0) << run.Out;
            return Decode(ReadWholeFile(folder / "out.png"));
        };
        const TPicture whole = convert("4x3+0+0");
        ASSERT_EQ(whole.Width, kWidth);
        ASSERT_EQ(whole.Height, kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                EXPECT_EQ(whole.At(x, y), pixels[static_cast<size_t>(y * kWidth + x)]) << x << ", " << y;
        const TPicture part = convert("2x1+1+2");
        ASSERT_EQ(part.Width, 2);
        ASSERT_EQ(part.Height, 1);
        EXPECT_EQ(part.At(0, 0), pixels[9]);
        EXPECT_EQ(part.At(1, 0), pixels[10]);
    }
    // A region outside the picture, and what is not an xwd file, write nothing.
    for (const std::string &input : {std::string(), std::string(4096, 'x')})
    {
        std::ofstream(folder / "in.xwd", std::ios::binary | std::ios::trunc) << input;
        EXPECT_EQ(RunCommand(BuiltProgram("xwd_png") + " 1x1+0+0 " + Quoted(folder / "out.png") + " < " +
                             Quoted(folder / "in.xwd") + " 2>/dev/null")
                      .ExitStatus,
                  1);
    }
    std::ofstream(folder / "in.xwd", std::ios::binary | std::ios::trunc)
        << XwdFile(pixels, 4, 3, false, 32, 0);
    fs::remove(folder / "out.png");
    EXPECT_EQ(RunCommand(BuiltProgram("xwd_png") + " 4x3+1+0 " + Quoted(folder / "out.png") + " < " +
                         Quoted(folder / "in.xwd") + " 2>/dev/null")
                  .ExitStatus,
              1);
    EXPECT_FALSE(fs::exists(folder / "out.png"));
}

// The game paused under Xvfb, its frame saved by its own Print Screen (read from the frame buffer it drew)
// and captured the way the README's screenshots are: the two are the same pixels, among them the HUD's red
// text and the green of the table's walls.
TEST(XwdPng, ACaptureOfTheGamesFrameHasTheColoursTheGameDrew)
{
    if (RunCommand("command -v Xvfb && command -v xdotool && command -v xwd").ExitStatus != 0)
        GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
    const TScratchFolder scratch;
    ASSERT_FALSE(scratch.Path.empty());
    const fs::path &folder = scratch.Path;
    fs::create_directories(folder / "game/data");
    fs::create_directories(folder / "screenshots");
    fs::copy_file(BuiltProgram("pinclimb"), folder / "game/pinclimb");
    {
        TXvfbServer server(folder, "800x600x24");
        ASSERT_TRUE(server.WaitUntilReady(30s)) << server.Errors();
        const std::string display = server.DisplayVariable();
        TChild game({(folder / "game/pinclimb").string()},
                    {.Folder = folder / "game",
                     .Env = EnvironmentWith({display, "SDL_AUDIODRIVER=dummy"}),
                     .Out = folder / "out.txt",
                     .Err = folder / "err.txt"});
        const auto log = [&] { return ReadWholeFile(folder / "game/log.txt"); };
        const std::string window = server.WaitForGameWindow(30s);
        ASSERT_FALSE(window.empty()) << ReadWholeFile(folder / "err.txt");
        ASSERT_TRUE(WaitFor([&] { return log().find("first frame shown") != std::string::npos; }, 30s))
            << log();
        ASSERT_EQ(RunCommand(display + " xdotool windowmove --sync " + window + " 0 0").ExitStatus, 0);
        ASSERT_EQ(RunCommand(display + " xdotool key --window " + window + " p").ExitStatus, 0);
        ASSERT_TRUE(WaitFor([&] { return log().find("play paused") != std::string::npos; }, 30s)) << log();
        // A few frames on, the screen shows the paused frame that Print Screen saves.
        std::this_thread::sleep_for(300ms);
        ASSERT_EQ(RunCommand(display + " xdotool key --window " + window + " Print").ExitStatus, 0);
        ASSERT_TRUE(WaitFor([&] { return log().find(".tga written") != std::string::npos; }, 30s)) << log();
        const TCommandResult captured =
            RunCommand(display + " xwd -root -silent | " + BuiltProgram("xwd_png") + " 800x600+0+0 " +
                           Quoted(folder / "capture.png"),
                       true);
        ASSERT_EQ(captured.ExitStatus, 0) << captured.Out;
    }
    std::vector<fs::path> saved;
    for (const auto &entry : fs::directory_iterator(folder / "screenshots"))
        saved.push_back(entry.path());
    ASSERT_EQ(saved.size(), 1u);
    const TPicture drawn = Decode(ReadWholeFile(saved.front()));
    const TPicture capture = Decode(ReadWholeFile(folder / "capture.png"));
    ASSERT_EQ(drawn.Width, 800);
    ASSERT_EQ(drawn.Height, 600);
    ASSERT_EQ(capture.Width, 800);
    ASSERT_EQ(capture.Height, 600);
    int differing = 0, red = 0, wall = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
        {
            differing += capture.At(x, y) != drawn.At(x, y) ? 1 : 0;
            red += capture.At(x, y) == 0xFF0000 ? 1 : 0;
            wall += capture.At(x, y) == 0x80E680 ? 1 : 0;
        }
    EXPECT_EQ(differing, 0);
    // The HUD's lines are drawn in (1, 0, 0), the static bodies in Box2D's (0.5, 0.9, 0.5).
    EXPECT_GT(red, 200);
    EXPECT_GT(wall, 1000);
}
} // namespace

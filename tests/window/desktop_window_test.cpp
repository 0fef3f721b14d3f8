// The game program's window as a desktop sees it, under Xvfb: the class its desktop entry names, so that
// docks and task bars match the two, and the game's icon.
#include "engine/eng_screenshot.h"
#include "engine/eng_sdl_desktop.h"
#include "support/child_process.h"
#include "support/file_text.h"
#include "support/run_command.h"
#include "support/wait_for.h"
#include "support/xvfb_server.h"

#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kDesktopEntry = fs::path(PINCLIMB_SOURCE_DIR) / "dist/io.github.pinclimb.Pinclimb.desktop";
const fs::path kIcon = fs::path(PINCLIMB_SOURCE_DIR) / "dist/icons/io.github.pinclimb.Pinclimb_128.png";

// The value of "key=" in the desktop entry's text, or empty.
std::string EntryValue(const std::string &entry, const std::string &key)
{
    const size_t at = entry.find("\n" + key + "=");
    if (at == std::string::npos)
        return "";
    const size_t start = at + key.size() + 2;
    return entry.substr(start, entry.find('\n', start) - start);
}

// The icon file's pixels as _NET_WM_ICON holds them: width, height, then 0xAARRGGBB a pixel.
std::vector<unsigned long> IconProperty(const std::string &png)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0)
        return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> rgba(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0)
        return {};
    std::vector<unsigned long> values = {image.width, image.height};
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        values.push_back(static_cast<unsigned long>(rgba[i + 3]) << 24 | rgba[i] << 16 | rgba[i + 1] << 8 |
                         rgba[i + 2]);
    return values;
}

// The numbers of "NAME = 1, 2, 3" as xprop prints a property of 32-bit cardinals.
std::vector<unsigned long> Cardinals(const std::string &text)
{
    std::vector<unsigned long> values;
    const size_t equals = text.find(" = ");
    if (equals == std::string::npos)
        return values;
    std::istringstream in(text.substr(equals + 3));
    for (std::string item; std::getline(in, item, ',');)
        values.push_back(std::strtoul(item.c_str(), nullptr, 10));
    return values;
}

// A temporary folder holding the game in game/ with an empty data folder beside it.
class DesktopWindow : public testing::Test
{
  protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/pinclimb_desktop_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Folder = pattern;
        fs::create_directories(Folder / "game/data");
        fs::copy_file(BuiltProgram("pinclimb"), Folder / "game/pinclimb");
    }

    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(Folder, ignored);
    }

    fs::path Folder;
};

TEST_F(DesktopWindow, TheGamesWindowHasTheDesktopEntrysClassAndTheGamesIcon)
{
    if (RunCommand("command -v Xvfb && command -v xdotool && command -v xprop").ExitStatus != 0)
        GTEST_SKIP() << "Xvfb, xdotool or xprop is not installed";
    const std::string entry = ReadWholeFile(kDesktopEntry);
    // The entry's id is its file name; the window's class must be that id.
    const std::string id = kDesktopEntry.stem().string();
    ASSERT_EQ(EntryValue(entry, "StartupWMClass"), id);
    ASSERT_EQ(EntryValue(entry, "Icon"), id);

    TXvfbServer server(Folder);
    ASSERT_TRUE(server.WaitUntilReady(30s)) << server.Errors();
    const std::string display = server.DisplayVariable();
    TChild game({(Folder / "game/pinclimb").string()},
                {.Folder = Folder / "game",
                 .Env = EnvironmentWith({display, "SDL_AUDIODRIVER=dummy"}),
                 .Out = Folder / "out.txt",
                 .Err = Folder / "err.txt"});
    const std::string window = server.WaitForGameWindow(30s);
    ASSERT_FALSE(window.empty()) << ReadWholeFile(Folder / "err.txt");
    // The icon is set before the first frame.
    ASSERT_TRUE(WaitFor(
        [&] { return ReadWholeFile(Folder / "game/log.txt").find("first frame shown") != std::string::npos; },
        30s));

    // res_name and res_class both.
    EXPECT_EQ(RunCommand(display + " xprop -id " + window + " WM_CLASS").Out,
              "WM_CLASS(STRING) = \"" + id + "\", \"" + id + "\"\n");
    // The icon is the 128-pixel icon of the desktop entry's theme, pixel for pixel.
    const std::vector<unsigned long> expected = IconProperty(ReadWholeFile(kIcon));
    ASSERT_EQ(expected.size(), 2u + 128 * 128);
    const std::vector<unsigned long> shown = Cardinals(
        RunCommand(display + " xprop -id " + window + " -notype -f _NET_WM_ICON 32c _NET_WM_ICON").Out);
    ASSERT_EQ(shown.size(), expected.size());
    EXPECT_TRUE(shown == expected);
    EXPECT_EQ(ReadWholeFile(Folder / "game/log.txt").find("window icon not set"), std::string::npos);
    game.KillAndReap();
}

// Icon bytes that are not a whole PNG of a bounded size are refused with their reason before anything is
// decoded into the window.
TEST(WindowIcon, BytesThatAreNotABoundedPngAreRefused)
{
    const std::string icon = ReadWholeFile(kIcon);
    ASSERT_GT(icon.size(), 200u);
    // One row wider than the largest icon taken.
    const std::string wide =
        EncodePng(std::vector<uint8_t>((kMaxWindowIconSide + 1) * 3, 0x80), kMaxWindowIconSide + 1, 1);
    struct TCase
    {
        const char *Name;
        std::string Bytes;
        const char *Reason; // found in the error
    };
    const TCase cases[] = {
        {"empty", "", ""},
        {"not a PNG", std::string(1 << 20, '\0'), ""},
        {"cut short after its header", icon.substr(0, icon.size() / 2), ""},
        {"too wide", wide, "at most 512 a side"},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        std::string error;
        EXPECT_FALSE(SdlSetWindowIcon(nullptr, reinterpret_cast<const unsigned char *>(c.Bytes.data()),
                                      c.Bytes.size(), error));
        EXPECT_FALSE(error.empty());
        EXPECT_NE(error.find(c.Reason), std::string::npos) << error;
    }
}
} // namespace

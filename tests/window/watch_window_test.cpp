// The game program playing a table file with --watch under Xvfb: saves of the file as a player's editor makes
// them, seen in the window's pixels through xwd.
#include "support/child_process.h"
#include "support/file_text.h"
#include "support/run_command.h"
#include "support/wait_for.h"
#include "support/xvfb_server.h"
#include "support/xwd_image.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A point of the table in the frame, with the view on the lower part: (400 + 8 x, 324 - 8 y).
struct TPixel
{
    int X, Y;
};
constexpr TPixel kCylinderAtItsPlace{400 - 8 * 4, 324 - 8 * 6}; // cylinder 2 at (-4, 6)
constexpr TPixel kCylinderMoved{400 - 8 * 12, 324 - 8 * 2};     // the same moved to (-12, 2)
constexpr double kCylinderRadius = 8 * 2.1;
// The overlay's eighth line (under "best scores"), 12 pixels high, text from x = 8.
constexpr int kErrorLineTop = 96;

bool Lit(uint32_t pixel)
{
    return ((pixel >> 16) & 0xFF) > 40 || ((pixel >> 8) & 0xFF) > 40 || (pixel & 0xFF) > 40;
}

// How many of 32 directions around the point meet a lit pixel within 2 pixels of the cylinder's outline.
int OutlineSeen(const TXImage &image, TPixel centre)
{
    int seen = 0;
    for (int i = 0; i < 32; ++i)
    {
        const double angle = i * 2 * M_PI / 32;
        bool lit = false;
        for (double r = kCylinderRadius - 2; r <= kCylinderRadius + 2 && !lit; r += 0.5)
            lit = Lit(image.At(centre.X + static_cast<int>(std::lround(r * std::cos(angle))),
                               centre.Y + static_cast<int>(std::lround(r * std::sin(angle)))));
        seen += lit ? 1 : 0;
    }
    return seen;
}

bool CylinderAt(const TXImage &image, TPixel present, TPixel absent)
{
    return image.Width >= 800 && OutlineSeen(image, present) >= 28 && OutlineSeen(image, absent) <= 4;
}

// Red pixels of a line of the overlay from the error line on (0 the first), between left and right.
int ErrorLinePixels(const TXImage &image, int line = 0, int left = 200, int right = 700)
{
    int red = 0;
    for (int y = kErrorLineTop + 12 * line; y < kErrorLineTop + 12 * (line + 1); ++y)
        for (int x = left; x < right; ++x)
        {
            const uint32_t p = image.At(x, y);
            red += ((p >> 16) & 0xFF) > 100 && ((p >> 8) & 0xFF) < 60 && (p & 0xFF) < 60 ? 1 : 0;
        }
    return red;
}

bool SameRegion(const TXImage &a, const TXImage &b, int left, int top, int right, int bottom)
{
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (a.At(x, y) != b.At(x, y))
                return false;
    return true;
}

std::string BuiltInTable()
{
    return ReadWholeFile(fs::path(PINCLIMB_SOURCE_DIR) / "data/tables/classic.toml");
}

// The built-in table with its lower part's view moved from 0.
std::string TableWithLowerView(int view)
{
    std::string text = BuiltInTable();
    const std::string from = "[lower]\ntop = 35\nview = 0\n";
    const size_t at = text.find(from);
    return at == std::string::npos
               ? ""
               : text.replace(at, from.size(), "[lower]\ntop = 35\nview = " + std::to_string(view) + "\n");
}

std::string MovedCylinderTable()
{
    std::string text = BuiltInTable();
    const std::string from = "index = 2\nx = -4\ny = 6\n";
    const size_t at = text.find(from);
    return at == std::string::npos ? "" : text.replace(at, from.size(), "index = 2\nx = -12\ny = 2\n");
}

class WatchWindow : public testing::Test
{
  protected:
    void SetUp() override
    {
        if (RunCommand("command -v Xvfb && command -v xdotool && command -v xwd").ExitStatus != 0)
            GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
        char pattern[] = "/tmp/pinclimb_watch_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Folder = pattern;
        fs::create_directories(Folder / "game/data");
        fs::create_directories(Folder / "tables");
        fs::copy_file(BuiltProgram("pinclimb"), Folder / "game/pinclimb");
        ASSERT_FALSE(MovedCylinderTable().empty());
        Save(BuiltInTable());
    }

    void TearDown() override
    {
        Game.reset();
        Server.reset();
        std::error_code ignored;
        fs::remove_all(Folder, ignored);
    }

    std::string Table() const
    {
        return (Folder / "tables/my.toml").string();
    }

    // A save in place, as most editors make it.
    void Save(const std::string &text)
    {
        std::ofstream(Table(), std::ios::binary | std::ios::trunc) << text;
    }

    std::string Log() const
    {
        return ReadWholeFile(Folder / "game/log.txt");
    }

    // Starts the game on the table with --watch and moves its window to the screen's top-left corner.
    void StartGame()
    {
        Server.emplace(Folder);
        ASSERT_TRUE(Server->WaitUntilReady(30s)) << Server->Errors();
        Display = Server->DisplayVariable();
        Game.emplace(
            std::vector<std::string>{(Folder / "game/pinclimb").string(), "--table", Table(), "--watch"},
            TChildStart{.Folder = Folder / "game",
                        .Env = EnvironmentWith({Display, "SDL_AUDIODRIVER=dummy"}),
                        .Out = Folder / "out.txt",
                        .Err = Folder / "err.txt"});
        Window = Server->WaitForGameWindow(30s);
        ASSERT_FALSE(Window.empty()) << ReadWholeFile(Folder / "err.txt");
        ASSERT_TRUE(WaitFor([&] { return Log().find("first frame shown") != std::string::npos; }, 30s))
            << Log();
        ASSERT_EQ(RunCommand(Display + " xdotool windowmove --sync " + Window + " 0 0").ExitStatus, 0);
    }

    // Waits until the screen shows what is asked for; the last capture is kept in Screen.
    bool ScreenShows(const std::function<bool(const TXImage &)> &condition)
    {
        return WaitFor(
            [&] {
                Screen = CaptureRootWindow(Server->Display);
                return Screen.Width >= 800 && condition(Screen);
            },
            20s);
    }

    fs::path Folder;
    std::optional<TXvfbServer> Server;
    std::optional<TChild> Game;
    std::string Display, Window;
    TXImage Screen;
};

TEST_F(WatchWindow, SavesReplaceTheTableInTheWindowAndABrokenOneIsShownWhilePlayGoesOn)
{
    StartGame();
    ASSERT_TRUE(ScreenShows([](const TXImage &s) {
        return CylinderAt(s, kCylinderAtItsPlace, kCylinderMoved) && ErrorLinePixels(s) == 0;
    }));

    // Saved in place with the cylinder moved.
    Save(MovedCylinderTable());
    EXPECT_TRUE(ScreenShows([](const TXImage &s) {
        return CylinderAt(s, kCylinderMoved, kCylinderAtItsPlace);
    })) << Log();

    // A broken save: the error line appears, the moved cylinder stays, and the flipper still answers.
    Save("format = 1\nname = \n");
    EXPECT_TRUE(ScreenShows([](const TXImage &s) { return ErrorLinePixels(s) > 100; })) << Log();
    EXPECT_TRUE(CylinderAt(Screen, kCylinderMoved, kCylinderAtItsPlace));
    EXPECT_NE(Log().find(Table() + ":2:8: error: TOML syntax: "), std::string::npos) << Log();
    const TXImage atRest = Screen;
    ASSERT_EQ(RunCommand(Display + " xdotool keydown --window " + Window + " Left").ExitStatus, 0);
    EXPECT_TRUE(ScreenShows([&](const TXImage &s) { return !SameRegion(atRest, s, 300, 440, 500, 600); }));
    EXPECT_TRUE(ErrorLinePixels(Screen) > 100);
    ASSERT_EQ(RunCommand(Display + " xdotool keyup --window " + Window + " Left").ExitStatus, 0);

    // Saved as a new file renamed over the old one, as other editors do: the built-in layout again, and the
    // error line goes.
    const std::string temporary = Table() + ".tmp";
    std::ofstream(temporary, std::ios::binary) << BuiltInTable();
    fs::rename(temporary, Table());
    EXPECT_TRUE(ScreenShows([](const TXImage &s) {
        return CylinderAt(s, kCylinderAtItsPlace, kCylinderMoved) && ErrorLinePixels(s) == 0;
    })) << Log();

    ASSERT_EQ(RunCommand(Display + " xdotool keydown --window " + Window + " Escape").ExitStatus, 0);
    EXPECT_EQ(Game->Wait(30s), std::optional<int>(0)) << ReadWholeFile(Folder / "err.txt");
    // The window, its OpenGL context and the sound output were opened once.
    const std::string log = Log();
    for (const char *opened : {"] OpenGL ", "] sound: dummy, "})
    {
        const size_t first = log.find(opened);
        EXPECT_NE(first, std::string::npos) << opened;
        EXPECT_EQ(log.find(opened, first + 1), std::string::npos) << opened;
    }
}
// A table maker's first draft does not load yet: the window opens on the built-in table with every error
// shown, wrapped inside the window, and the first save that loads plays.
TEST_F(WatchWindow, AFileThatDoesNotLoadYetOpensWithItsErrorsAndTheFirstGoodSavePlays)
{
    // Four faults (the radius replaced by a long unknown key is missing too); the long key makes its line
    // wider than the window.
    std::string text = BuiltInTable();
    const auto replace = [&](const std::string &from, const std::string &to) {
        text.replace(text.find(from), from.size(), to);
    };
    replace("y = 6\nradius = 2.1", "y = 6\n" + std::string(120, 'q') + " = 2.1");
    replace("y = 6\nradius = 2.1", "y = 6\nradius = -1");
    replace("index = 4\n", "index = 4\nbogus = 1\n");
    Save(text);
    StartGame();
    // The built-in table and every error: the missing radius, the long key's over two lines (the second
    // short, at the left), then the other two; nothing past the edge.
    ASSERT_TRUE(ScreenShows([](const TXImage &s) {
        return CylinderAt(s, kCylinderAtItsPlace, kCylinderMoved) && ErrorLinePixels(s, 0) > 100 &&
               ErrorLinePixels(s, 1) > 100 && ErrorLinePixels(s, 2, 0, 200) > 100 &&
               ErrorLinePixels(s, 3) > 100 && ErrorLinePixels(s, 4) > 100;
    })) << Log();
    for (int line = 0; line < 6; ++line)
        EXPECT_EQ(ErrorLinePixels(Screen, line, 793, 800), 0) << line;
    EXPECT_NE(ReadWholeFile(Folder / "err.txt").find("the built-in table plays until a save of"),
              std::string::npos);

    Save(MovedCylinderTable());
    EXPECT_TRUE(ScreenShows([](const TXImage &s) {
        return CylinderAt(s, kCylinderMoved, kCylinderAtItsPlace) && ErrorLinePixels(s) == 0;
    })) << Log();
    ASSERT_EQ(RunCommand(Display + " xdotool keydown --window " + Window + " Escape").ExitStatus, 0);
    EXPECT_EQ(Game->Wait(30s), std::optional<int>(0)) << ReadWholeFile(Folder / "err.txt");
}

// The first game starts at the lower part's view of the table, not at 0.
TEST_F(WatchWindow, TheFirstGameStartsAtTheLowerPartsView)
{
    const std::string table = TableWithLowerView(4);
    ASSERT_FALSE(table.empty());
    Save(table);
    StartGame();
    // The frame's y of a point is 324 - 8 (y + view): a view of 4 draws the table 32 pixels higher.
    constexpr TPixel atView{kCylinderAtItsPlace.X, kCylinderAtItsPlace.Y - 8 * 4};
    // (Other lines of the table now cross the cylinder's old place, so a few of its directions stay lit.)
    EXPECT_TRUE(ScreenShows([&](const TXImage &s) {
        return OutlineSeen(s, atView) >= 28 && OutlineSeen(s, kCylinderAtItsPlace) <= 12;
    })) << OutlineSeen(Screen, atView)
        << " " << OutlineSeen(Screen, kCylinderAtItsPlace) << Log();
}
} // namespace

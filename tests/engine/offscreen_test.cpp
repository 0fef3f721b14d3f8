/*
 * Draws through the engine into an offscreen GL frame and judges the result from the pixels read
 * back, together with GL state, the headless records of texts and screenshots, and the log. The
 * fixture starts the engine for each test with an 800 by 600 mode, a black background and a 2-D
 * view, and frees it afterwards. Drawing tests typically clear, draw, read the frame and search it
 * for pixels of a given colour. The engine's objects are reached through globals, so a test
 * depends on the fixture having set them up first.
 */
#include "engine/eng_engine.h"
#include "engine/eng_font.h"
#include "engine/eng_gl.h"
#include "engine/eng_headless.h"
#include "presentation/eng_forms.h"
#include "support/file_text.h"
#include "support/game_fixture.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
constexpr int kWidth = 800;
constexpr int kHeight = 600;

struct TFrame
{
    int Width = 0, Height = 0;
    std::vector<uint8_t> Pixels;

    // Pixels take four bytes each and rows run from the top, so in an 800-wide frame (1, 2) starts
    // at byte (2 * 800 + 1) * 4 = 6404. The position must lie inside the frame.
    const uint8_t *At(int x, int y) const
    {
        return &Pixels[(static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)) * 4];
    }
};

TFrame ReadFrame()
{
    TFrame frame;
    // The call sets the width and height through its arguments, and FindPixels later takes its
    // loop bounds from them.
    frame.Pixels = HeadlessReadPixels(frame.Width, frame.Height);
    return frame;
}

// Starts inside out, with Left and Top beyond the last pixel and Right and Bottom at -1, so the
// first match sets all four edges. Without a match it stays that way and Count is 0. The edges are
// inclusive: a quad from x 100 to 110 gives Left 100 and Right 109.
struct TBox
{
    int Left = kWidth, Top = kHeight, Right = -1, Bottom = -1, Count = 0;
};

// The bounding box of the pixels that pass the test.
template <class TTest> TBox FindPixels(const TFrame &frame, TTest test)
{
    TBox box;
    for (int y = 0; y < frame.Height; ++y)
        for (int x = 0; x < frame.Width; ++x)
            if (test(frame.At(x, y)))
            {
                box.Left = std::min(box.Left, x);
                box.Right = std::max(box.Right, x);
                box.Top = std::min(box.Top, y);
                box.Bottom = std::max(box.Bottom, y);
                ++box.Count;
            }
    return box;
}

// Looks at colour only; the fourth byte, alpha, has no say in whether a pixel counts as
// background.
bool IsBlack(const uint8_t *p)
{
    return p[0] == 0 && p[1] == 0 && p[2] == 0;
}

class OffscreenEngine : public testing::Test
{
  protected:
    void SetUp() override
    {
        LogPath = Temp.Path() / "log.txt";
        HeadlessUseOffscreenGL(true);
        exInit(&Engine, LogPath.c_str(), 0);
        HeadlessInit();
        // The GL calls below and the test bodies need a context. A fatal failure here keeps the
        // test body from running, while TearDown still runs and frees the engine.
        ASSERT_TRUE(GLAvailable());
        EngineWindow->SetMode(0, kWidth, kHeight, 32, 75);
        // The searches for drawn pixels rely on a black background; a test that wants another
        // clear colour sets its own.
        glClearColor(0, 0, 0, 0);
        EngineRender->Clear(true, true, false);
        EngineRender->Set2DView(0, 0, kWidth, kHeight);
    }

    void TearDown() override
    {
        exFree();
        // The context has to go with the engine, so that the next test starts with fresh GL state.
        EXPECT_FALSE(GLAvailable());
    }

    TTempFolder Temp;
    std::filesystem::path LogPath;
};

TEST_F(OffscreenEngine, Set2DViewPutsTheOriginTopLeftWithYDown)
{
    glTranslatef(300, 300, 0); // reset by the next Set2DView
    EngineRender->Set2DView(0, 0, kWidth, kHeight);
    glColor3f(0, 1, 0);
    glBegin(GL_QUADS);
    glVertex2f(100, 50);
    glVertex2f(110, 50);
    glVertex2f(110, 60);
    glVertex2f(100, 60);
    glEnd();
    const TBox box = FindPixels(ReadFrame(), [](const uint8_t *p) { return p[1] == 255; });
    // GL fills the pixels whose centres lie inside the quad, here 100.5 to 109.5 across and 50.5
    // to 59.5 down, so column 110 and row 60 stay empty.
    EXPECT_EQ(box.Left, 100);
    EXPECT_EQ(box.Right, 109);
    EXPECT_EQ(box.Top, 50);
    EXPECT_EQ(box.Bottom, 59);
}

TEST_F(OffscreenEngine, TextOutDrawsTheTextInTheCurrentColourFromItsTopLeftCorner)
{
    struct TCase
    {
        const char *Text;
        float X, Y;
        float Colour[3];
    };
    const TCase cases[] = {
        {"Press 'R' to restart game", 8, 12, {1, 0, 0}},
        {"health: 50.00", 8, 36, {1, 0, 0}},
        {"best scores: 300", 8, 84, {1, 0, 0}},
        {"250", 431.5f, 297.25f, {1, 1, 0}},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Text);
        EngineRender->Clear(true, true, false);
        EngineRender->Set2DView(0, 0, kWidth, kHeight);
        glColor3fv(c.Colour);
        // Empties the records so that the single text expected below is the one this TextOut adds.
        HeadlessClearRecords();
        EngineRender->TextOut(0, c.Text, c.X, c.Y);
        const TFrame frame = ReadFrame();
        // Every pixel drawn has the text's colour, at some coverage.
        const TBox any = FindPixels(frame, [](const uint8_t *p) { return !IsBlack(p); });
        // Partial coverage dims a colour but brings in no new channel, so only the presence of
        // channels is compared: green must be 0 for the red texts and above 0 for the yellow one,
        // and blue is 0 for both.
        const TBox matching = FindPixels(frame, [&c](const uint8_t *p) {
            return !IsBlack(p) && (p[1] == 0) == (c.Colour[1] == 0) && p[2] == 0;
        });
        EXPECT_EQ(matching.Count, any.Count);
        // Asks for more than five lit pixels per character, 15 for "250", so that an empty or
        // nearly empty drawing cannot pass the checks above.
        EXPECT_GT(any.Count, 10 * static_cast<int>(std::string(c.Text).size()) / 2);
        // The glyphs sit in the 12-pixel line box that starts at (x, y).
        EXPECT_GE(any.Left, static_cast<int>(c.X));
        // At x = 431.5 the cast gives 431, so the first lit column may be 431, 432 or 433.
        EXPECT_LE(any.Left, static_cast<int>(c.X) + 2);
        EXPECT_LE(any.Right, c.X + FontTextWidth(c.Text) + 1);
        EXPECT_GE(any.Right, c.X + FontTextWidth(c.Text) - 4);
        EXPECT_GE(any.Top, static_cast<int>(c.Y));
        EXPECT_LE(any.Top, static_cast<int>(c.Y) + 4);
        EXPECT_LE(any.Bottom, c.Y + kFontPixelHeight);
        ASSERT_EQ(HeadlessTexts().size(), 1u);
        EXPECT_EQ(HeadlessTexts()[0].Colour[0], c.Colour[0]);
        EXPECT_EQ(HeadlessTexts()[0].Colour[1], c.Colour[1]);
        // glColor3fv sets alpha to 1, and the record must carry that value too.
        EXPECT_EQ(HeadlessTexts()[0].Colour[3], 1.0f);
    }
}

TEST_F(OffscreenEngine, TextOutLeavesDrawingUntexturedAndUnblended)
{
    const TTextLine lines[] = {{"life: 3", 8, 48}, {"scores: 0", 8, 72}};
    struct TCase
    {
        const char *Name;
        void (*Draw)(const TTextLine *lines);
    };
    // Lambdas without captures convert to the plain function pointer in TCase, which is why the
    // lines are passed in as an argument.
    const TCase cases[] = {
        {"TextOut", [](const TTextLine *l) { EngineRender->TextOut(0, l[0].Text, l[0].X, l[0].Y); }},
        {"TextOutLines", [](const TTextLine *l) { EngineRender->TextOutLines(0, l, 2); }},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        glColor3f(1, 0, 0);
        c.Draw(lines);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        // Later draws from the vertex array must not read texture coordinates from the text's vertices.
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
        GLint bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, 0);
        // GL keeps an error until it is read, so this also catches one raised by any call since
        // the last read.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(OffscreenEngine, TextOutLinesDrawsWhatTextOutDrawsLineByLine)
{
    // Mixes whole and fractional positions, an empty text and a line break, since the batch must
    // match the single calls byte for byte in all of them.
    const TTextLine lines[] = {{"Press 'R' to restart game", 8, 12},
                               {"health: 50.00", 8, 36},
                               {"best scores: 300", 8.5f, 84.25f},
                               {"", 8, 96},
                               {"two\nlines", 200, 100}};
    const auto draw = [&](bool together) {
        EngineRender->Clear(true, true, false);
        EngineRender->Set2DView(0, 0, kWidth, kHeight);
        glColor3f(1, 0.5f, 0);
        if (together)
            EngineRender->TextOutLines(0, lines, static_cast<int>(std::size(lines)));
        else
            for (const TTextLine &line : lines)
                EngineRender->TextOut(0, line.Text, line.X, line.Y);
        return ReadFrame();
    };
    const TFrame oneByOne = draw(false);
    // Drops the texts recorded by the one-by-one pass, leaving only those of the batch to be
    // counted.
    HeadlessClearRecords();
    const TFrame together = draw(true);
    // Two blank frames would also be equal, so the comparison means something only once a pixel is
    // known to be lit.
    EXPECT_TRUE(
        std::any_of(oneByOne.Pixels.begin(), oneByOne.Pixels.end(), [](uint8_t v) { return v != 0; }));
    EXPECT_TRUE(oneByOne.Pixels == together.Pixels);
    // The batch leaves one record per line handed in: the empty text has its own, and the text
    // with a line break is not split in two.
    ASSERT_EQ(HeadlessTexts().size(), std::size(lines));
    for (size_t i = 0; i < std::size(lines); ++i)
    {
        EXPECT_EQ(HeadlessTexts()[i].Text, lines[i].Text);
        EXPECT_EQ(HeadlessTexts()[i].Y, lines[i].Y);
    }
}

TEST_F(OffscreenEngine, CreateTextureGivesATextureThatDrawsItsPixels)
{
    // Bottom row blue, top row red, as the texture loader delivers them (red in the lowest byte); clamped at
    // the edges and sampled without filtering, so that every texel shows in its own colour.
    const uint32_t pixels[] = {0xFFFF0000u, 0xFFFF0000u, 0xFF0000FFu, 0xFF0000FFu};
    const int texture = EngineTextures->CreateTexture("data\\textures\\speeder.png", GL_RGBA8, GL_RGBA, 2, 2,
                                                      pixels, 1, 0, 0);
    ASSERT_GT(texture, 0);
    // The same name again keeps its number (a restart reloads the texture), other names get their own.
    EXPECT_EQ(EngineTextures->CreateTexture("data\\textures\\speeder.png", GL_RGBA8, GL_RGBA, 2, 2, pixels, 1,
                                            0, 0),
              texture);
    EXPECT_NE(EngineTextures->CreateTexture("other", GL_RGBA8, GL_RGBA, 2, 2, pixels, 1, 0, 0), texture);
    // A texture without size yields 0, the same number that stands for no texture in BindTexture
    // below.
    EXPECT_EQ(EngineTextures->CreateTexture("empty", GL_RGBA8, GL_RGBA, 0, 0, pixels, 1, 0, 0), 0);

    // GL takes the first row of pixel data as t = 0, the bottom of the image. The 2-D view has y
    // running down, so t = 1 goes with the smaller y to show the image upright.
    const auto drawQuad = [](float left) {
        glColor3f(1, 1, 1);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 1);
        glVertex2f(left, 100);
        glTexCoord2f(1, 1);
        glVertex2f(left + 64, 100);
        glTexCoord2f(1, 0);
        glVertex2f(left + 64, 164);
        glTexCoord2f(0, 0);
        glVertex2f(left, 164);
        glEnd();
    };
    EngineTextures->BindTexture(texture);
    drawQuad(100);
    // With texture 0 bound the same quad must come out in the plain white of glColor3f, although
    // texture coordinates are still given.
    EngineTextures->BindTexture(0);
    drawQuad(300);
    const TFrame frame = ReadFrame();
    // The samples lie 4 pixels inside the upper and lower edges of the first quad, which spans 100
    // to 164, and so fall in different texel rows. Both texels of a row share a colour, so x
    // matters only for staying inside the quad.
    const uint8_t *top = frame.At(132, 104);
    const uint8_t *bottom = frame.At(132, 160);
    const uint8_t *untextured = frame.At(332, 104);
    EXPECT_EQ(top[0], 255);
    EXPECT_EQ(top[2], 0);
    EXPECT_EQ(bottom[0], 0);
    EXPECT_EQ(bottom[2], 255);
    EXPECT_EQ(untextured[0], 255);
    EXPECT_EQ(untextured[1], 255);
    EXPECT_EQ(untextured[2], 255);
}

TEST_F(OffscreenEngine, SaveScreenshotWritesTheFrameAsTga)
{
    glClearColor(0, 0, 1, 0);
    EngineRender->Clear(true, true, false);
    glColor3f(1, 0, 0);
    glBegin(GL_QUADS);
    glVertex2f(0, 0);
    glVertex2f(10, 0);
    glVertex2f(10, 10);
    glVertex2f(0, 10);
    glEnd();
    const std::filesystem::path path = Temp.Path() / "prototype_2024.5.6-7.8.tga";
    EngineRender->SaveScreenshot(path.c_str());

    int width = 0, height = 0, components = 0;
    // Asking for 3 components gives three bytes per pixel whatever the file holds, and the offsets
    // below count on that.
    stbi_uc *image = stbi_load(path.c_str(), &width, &height, &components, 3);
    ASSERT_NE(image, nullptr) << stbi_failure_reason();
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    // stb_image returns rows from the top, so the first bytes are the red quad's corner and the
    // last three, from byte (800 * 600 - 1) * 3 = 1439997, are the blue background. Rows stored
    // upside down or swapped channels would show here.
    const stbi_uc *topLeft = image;
    const stbi_uc *bottomRight = image + (static_cast<size_t>(kWidth) * kHeight - 1) * 3;
    EXPECT_EQ(std::vector<int>(topLeft, topLeft + 3), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(std::vector<int>(bottomRight, bottomRight + 3), (std::vector<int>{0, 0, 255}));
    stbi_image_free(image);
    EXPECT_EQ(HeadlessScreenshots(), (std::vector<std::string>{path.string()}));
}

TEST_F(OffscreenEngine, ScreenshotIntoAMissingFolderIsLoggedAndTheFolderNotCreated)
{
    const std::filesystem::path missing = Temp.Path() / "screenshots";
    const std::filesystem::path path = missing / "prototype_2024.5.6-7.8.tga";
    EngineRender->SaveScreenshot(path.c_str());
    EXPECT_FALSE(std::filesystem::exists(missing));
    // The log has to name both the path and the system's reason, so that a lost screenshot can be
    // explained afterwards.
    const std::string log = ReadWholeFile(LogPath);
    EXPECT_NE(log.find("screenshot " + path.string() + " not written: No such file or directory"),
              std::string::npos)
        << log;
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before anything reads it. An existing file is emptied first.
void WriteText(const std::filesystem::path &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The names in a folder, sorted.
std::vector<std::string> SortedEntries(const std::filesystem::path &folder)
{
    // Directory iteration has no set order, so the names are sorted to make two listings
    // comparable. Entries are listed without being opened, which lets links and FIFOs appear like
    // files.
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(OffscreenEngine, AScreenshotNeverReplacesNorFollowsWhatHasItsName)
{
    // Two screenshots in one minute had one name, and the second replaced the first.
    const std::filesystem::path folder = Temp.Path() / "shots";
    // Lies outside the screenshot folder, so it can change only if a save writes through the
    // planted link.
    const std::filesystem::path victim = Temp.Path() / "victim.txt";
    // The stem has dots of its own, so the number must go before the final ".tga" and not at an
    // earlier dot.
    const std::string name = (folder / "prototype_2024.5.6-7.8.9").string();
    struct TCase
    {
        const char *Name;
        // Planted at "<name>.tga", "<name>_2.tga" ... in turn.
        std::vector<std::function<void(const std::filesystem::path &)>> Plant;
        // The ending of the first free name, where the screenshot is expected.
        const char *Written;
    };
    const auto earlier = [](const std::filesystem::path &p) { WriteText(p, "earlier screenshot"); };
    const auto link = [&](const std::filesystem::path &p) { std::filesystem::create_symlink(victim, p); };
    // The target does not exist, so a check that follows links would call the name free, and
    // creating the file through the link would make new.txt. The name must count as taken all the
    // same.
    const auto dangling = [&](const std::filesystem::path &p) {
        std::filesystem::create_symlink(Temp.Path() / "new.txt", p);
    };
    // Opening a FIFO for writing normally waits for a reader, so a save that tried to write into
    // it would hang rather than fail.
    const auto fifo = [](const std::filesystem::path &p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); };
    const TCase cases[] = {
        {"a free name", {}, ".tga"},
        {"an earlier screenshot", {earlier}, "_2.tga"},
        {"two earlier screenshots", {earlier, earlier}, "_3.tga"},
        {"a link to another file", {link}, "_2.tga"},
        {"a dangling link", {dangling}, "_2.tga"},
        {"a FIFO, then an earlier screenshot", {fifo, earlier}, "_3.tga"},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        // Each case starts from an empty folder. Removing a link removes the link itself and not
        // its target, and the victim is written anew anyway.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        WriteText(victim, "keep me\n");
        // The first slot is the bare name and the numbering starts at 2: index 0 gives ".tga",
        // index 1 gives "_2.tga".
        for (size_t i = 0; i < c.Plant.size(); ++i)
            c.Plant[i](i == 0 ? name + ".tga" : name + "_" + std::to_string(i + 1) + ".tga");
        // Listed before the save. Adding the expected name to this list later proves that exactly
        // one entry appeared and none went missing.
        std::vector<std::string> before = SortedEntries(folder);

        EngineRender->SaveScreenshot((name + ".tga").c_str());

        EXPECT_EQ(ReadWholeFile(victim), "keep me\n");
        EXPECT_FALSE(std::filesystem::exists(Temp.Path() / "new.txt"));
        // Starts at 1 because the first slot may hold a link or a FIFO, and reading a FIFO would
        // block. Later slots hold plain earlier screenshots in all the rows.
        for (size_t i = 1; i < c.Plant.size(); ++i)
            EXPECT_EQ(ReadWholeFile(name + "_" + std::to_string(i + 1) + ".tga"), "earlier screenshot");
        const std::string written = name + c.Written;
        before.push_back(std::filesystem::path(written).filename().string());
        std::sort(before.begin(), before.end());
        EXPECT_EQ(SortedEntries(folder), before);
        int width = 0, height = 0, components = 0;
        stbi_uc *image = stbi_load(written.c_str(), &width, &height, &components, 3);
        // A failed load does not stop the remaining cases, and stbi_image_free accepts null.
        EXPECT_NE(image, nullptr) << written;
        stbi_image_free(image);
        EXPECT_NE(ReadWholeFile(LogPath).find("screenshot " + written + " written\n"), std::string::npos)
            << ReadWholeFile(LogPath);
    }
}

TEST_F(OffscreenEngine, RunMainLoopRendersAfterEachUpdateWhenAsked)
{
    // A static can be used in a lambda without captures. It outlives the test body, so it is reset
    // for repeated runs.
    static int renders;
    renders = 0;
    Engine->RegisterCallback(kCallbackRender, [] {
        ++renders;
        EngineRender->Clear(true, true, false);
        EngineRender->Set2DView(0, 0, static_cast<float>(EngineWindow->Width()),
                                static_cast<float>(EngineWindow->Height()));
        glColor3f(1, 0, 0);
        EngineRender->TextOut(0, "scores: 0", 8, 12);
    });
    HeadlessSetRenderEachUpdate(true);
    // The hook is true for updates 1 to 3 and false at the fourth, which ends the loop before
    // another render, hence three renders and three texts.
    HeadlessSetLoopHook([](int64_t update) { return update <= 3; });
    Engine->RunMainLoop(60);
    EXPECT_EQ(renders, 3);
    EXPECT_EQ(HeadlessTexts().size(), 3u);
    // The frame still holds the last render after the loop has returned.
    const TBox text = FindPixels(ReadFrame(), [](const uint8_t *p) { return p[0] > 0; });
    EXPECT_GT(text.Count, 0);
    EXPECT_GE(text.Top, 12);
}

// The depth buffer's clear may be left out only while nothing can have written it. Frames end as the
// game's do, with the HUD switching the depth test off. After each kind of frame, a far quad drawn with
// the depth test in the next frame must show: the depth buffer then holds the cleared value, whatever the
// frame before drew.
TEST_F(OffscreenEngine, DepthClearLeftOutOnlyWhenNoDrawCanHaveWrittenDepth)
{
    // Under the 2-D view a quad at z 0.5 lies at depth 0.25, one at z -0.5 at depth 0.75.
    const auto quad = [](float z, float red, float green) {
        glColor3f(red, green, 0);
        glBegin(GL_QUADS);
        glVertex3f(100, 100, z);
        glVertex3f(200, 100, z);
        glVertex3f(200, 200, z);
        glVertex3f(100, 200, z);
        glEnd();
    };
    struct TCase
    {
        const char *Name;
        bool NearQuadWithTheTest; // the frame before draws a near quad with the depth test on
        bool HudEndsTheFrame;     // the frame before ends with the HUD, which switches the test off
    };
    // The rows share one engine and their order counts: the last repeats the first after depth has
    // been written, to show that a clear left out is again harmless by then.
    const TCase cases[] = {
        {"nothing drawn with the test", false, true},
        {"drawn with the test, switched off by the HUD", true, true},
        {"drawn with the test, still on at the clear", true, false},
        {"nothing drawn with the test again", false, true},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        EngineRender->Clear(true, true, false);
        EngineRender->Set2DView(0, 0, kWidth, kHeight);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        if (c.NearQuadWithTheTest)
            quad(0.5f, 1, 0);
        else
            glDisable(GL_DEPTH_TEST);
        if (c.HudEndsTheFrame)
            HudBegin();

        // This is the clear under test. Were depth left uncleared after a near quad, the buffer
        // would hold 0.25 there and the far quad at 0.75 would fail GL_LESS.
        EngineRender->Clear(true, true, false);
        EngineRender->Set2DView(0, 0, kWidth, kHeight);
        glEnable(GL_DEPTH_TEST);
        quad(-0.5f, 0, 1);
        HudBegin();

        // The far quad spans 100 by 100 pixels and must show whole; pure green also rules out
        // anything left of the red near quad.
        const TBox green = FindPixels(ReadFrame(), [](const uint8_t *p) { return p[1] == 255 && p[0] == 0; });
        EXPECT_EQ(green.Count, 100 * 100);
    }
}
} // namespace

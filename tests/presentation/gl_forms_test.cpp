/*
 * Drives the overlay text functions against a recording engine and compares the GL and text calls
 * they leave behind. HudBegin sets up the view and zeroes HudLine, the line functions queue text
 * and move HudLine on, and HudEnd hands the queue over in one TextOutLines call, so each overlay
 * needs that order. DrawnLines flattens the recorded calls and ExpectLines compares them with the
 * wanted text and heights. The number tests call FormatFixed and FormatInt directly, without a
 * recorder.
 */
#include "presentation/eng_forms.h"
#include "support/gl_recorder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
// One drawn line as the tests compare it. Font and X are the same for each line, so DrawnLines
// checks them itself and leaves them out.
struct TLine
{
    std::string Text;
    float Y;
};

// The lines of every TextOutLines call, in order; the overlay draws no text any other way.
std::vector<TLine> DrawnLines()
{
    // The loop below looks at TextOutLines alone, so a line drawn through TextOut would otherwise
    // go unnoticed.
    EXPECT_TRUE(GlCallsNamed("TextOut").empty());
    std::vector<TLine> lines;
    for (const TGlCall &call : GlCallsNamed("TextOutLines"))
    {
        EXPECT_EQ(call.Args[0], 0) << "font";
        for (const TTextLineRecord &line : call.Lines)
        {
            EXPECT_EQ(line.X, 8) << "x";
            lines.push_back({line.Text, line.Y});
        }
    }
    return lines;
}

void ExpectLines(const std::vector<TLine> &expected)
{
    const std::vector<TLine> lines = DrawnLines();
    // On a mismatch this leaves only the helper, before the loop can index past the shorter list;
    // the calling test carries on.
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i)
    {
        EXPECT_EQ(lines[i].Text, expected[i].Text);
        EXPECT_EQ(lines[i].Y, expected[i].Y) << expected[i].Text;
    }
}

TEST(Hud, BeginResetsTheLinesAndSetsARedPixelView)
{
    TRecordingEngine recording;
    recording.Window.ClientWidth = 1024;
    recording.Window.ClientHeight = 768;
    // A value other than zero, so that the reset by HudBegin shows.
    HudLine = 5;

    HudBegin();

    EXPECT_EQ(HudLine, 0);
    // The exact order is fixed here because the argument checks below pick the calls by index.
    EXPECT_EQ(GlCallNames(), (std::vector<std::string>{"glIsEnabled", "glDisable", "BindTexture",
                                                       "SetRenderMode", "Set2DView", "glColor3f"}));
    const std::vector<TGlCall> &calls = GlCalls();
    EXPECT_EQ(calls[0].Args, (std::vector<float>{GL_DEPTH_TEST}));
    EXPECT_EQ(calls[1].Args, (std::vector<float>{GL_DEPTH_TEST}));
    EXPECT_EQ(calls[2].Args, (std::vector<float>{0}));
    EXPECT_EQ(calls[3].Args, (std::vector<float>{0}));
    EXPECT_EQ(calls[4].Args, (std::vector<float>{0, 0, 1024, 768}));
    EXPECT_EQ(calls[5].Args, (std::vector<float>{1, 0, 0}));
}

TEST(Hud, LinesAreTwelvePixelsApartAndSkippedLinesKeepTheirPlace)
{
    TRecordingEngine recording;

    HudBegin();
    HudTextLine("Press 'R' to restart game");
    HudSkipLine();
    // The number of decimals comes before the value: 2 and 50 give "health: 50.00".
    HudFloatLine("health", 2, 50);
    HudIntLine(3, "life");
    HudSkipLine();
    HudIntLine(-120, "scores");
    // 16777217 is 2^24 + 1, which a float can't hold; the cast rounds it to 16777216, the text
    // expected below.
    HudFloatLine("best scores", 0, static_cast<float>(16777217.0));
    EXPECT_TRUE(GlCallsNamed("TextOutLines").empty()) << "drawn before HudEnd";
    HudEnd();

    // A line's Y is 12 * (index + 1), and a skipped line uses up an index: "health" has index 2
    // after the first text and one skip, so it is at 36.
    ExpectLines({{"Press 'R' to restart game", 12},
                 {"health: 50.00", 36},
                 {"life: 3", 48},
                 {"scores: -120", 72},
                 {"best scores: 16777216", 84}});
    // Five texts and two skips.
    EXPECT_EQ(HudLine, 7);
    const std::vector<TGlCall> draws = GlCallsNamed("TextOutLines");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].Colour, (TGlColour{1, 0, 0, 1}));
}

TEST(Hud, EachEndDrawsTheLinesSinceItsBeginInOneCall)
{
    TRecordingEngine recording;

    HudBegin();
    HudTextLine("a");
    HudTextLine("b");
    HudTextLine("c");
    HudEnd();
    HudBegin();
    HudTextLine("d");
    HudEnd();
    // An overlay with only a skipped line moves HudLine on but queues nothing, so its HudEnd must
    // make no call.
    HudBegin();
    HudSkipLine();
    HudEnd();

    ExpectLines({{"a", 12}, {"b", 24}, {"c", 36}, {"d", 12}});
    EXPECT_EQ(GlCallsNamed("TextOutLines").size(), 2u) << "an overlay without lines draws nothing";
}

// Runs a whole overlay of its own, HudBegin included, so listing it while another is open would
// wipe that one's lines and count unless HudTextOf keeps them apart.
void ComposeTwoLines()
{
    HudBegin();
    HudTextLine("x");
    HudSkipLine();
    HudIntLine(4, "y");
    HudEnd();
}

TEST(Hud, ListingTheLinesDrawsNothingAndKeepsTheOverlayInProgress)
{
    TRecordingEngine recording;
    HudBegin();
    HudTextLine("a");
    // Drops the calls made by HudBegin, so the check for no calls covers HudTextOf alone.
    GlReset();

    EXPECT_EQ(HudTextOf(ComposeTwoLines), (std::vector<std::string>{"x", "y: 4"}));
    EXPECT_TRUE(GlCalls().empty());

    HudTextLine("b");
    HudEnd();
    // ComposeTwoLines takes HudLine up to 3; "b" at 24 shows that the count was back at 1
    // afterwards.
    ExpectLines({{"a", 12}, {"b", 24}});
}

TEST(Hud, NumberForms)
{
    struct TCase
    {
        float Value;
        int32_t Decimals;
        const char *Text;
    };
    // Rounding is to the nearest and may carry into the whole part: 99.996 with 2 decimals gives
    // "100.00", and -0.75 with none gives "-1".
    const TCase cases[] = {
        {50, 2, "50.00"},
        {300, 0, "300"},
        {7.5f, 2, "7.50"},
        {-3.25f, 2, "-3.25"},
        {0.5f, 2, "0.50"},
        {0, 0, "0"},
        {0, 2, "0.00"},
        {2.345f, 1, "2.3"},
        {99.996f, 2, "100.00"},
        {-0.75f, 0, "-1"},
        {0.1f, 3, "0.100"},
        // Values beyond 2^24 show as the nearest single-precision value.
        {static_cast<float>(16777217.0), 0, "16777216"},
        {static_cast<float>(123456789.0), 0, "123456792"},
        {1e20f, 0, "100000002004087734272"},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(FormatFixed(c.Value, c.Decimals), c.Text);
    }

    struct TIntCase
    {
        int32_t Value;
        const char *Text;
    };
    // INT32_MIN has no positive counterpart in 32 bits, so a conversion that negates first would
    // overflow on it.
    const TIntCase intCases[] = {
        {0, "0"}, {42, "42"}, {-7, "-7"}, {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"}};
    for (const TIntCase &c : intCases)
    {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(FormatInt(c.Value), c.Text);
    }
}

TEST(Hud, NumberFormsIgnoreTheProcessLocale)
{
    // Copied into a string because a later setlocale call may overwrite the text the returned
    // pointer refers to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // The two spellings cover systems that name the locale differently. A failed setlocale changes
    // nothing, so the skip has nothing to restore.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr && std::setlocale(LC_ALL, "de_DE.utf8") == nullptr)
        GTEST_SKIP() << "no German locale installed";

    // Both texts are made while the German locale, with its decimal comma, is in force; the saved
    // locale is back before the checks.
    const std::string fixed = FormatFixed(1234.5f, 2);
    const std::string integer = FormatInt(1234567);
    std::setlocale(LC_ALL, saved.c_str());

    EXPECT_EQ(fixed, "1234.50");
    EXPECT_EQ(integer, "1234567");
}
} // namespace

// The picture, pixel for pixel: pinclimb-sim renders each state of reference_frames/ and the frame must equal
// the recorded one on this machine's Mesa. The recorded frames were made with
//   pinclimb-sim --data <copy of the settings> --input NAME.txt --updates N --frame NAME.tga
// by the drawing code as it was before its calls were batched; a changed drawing path has to reproduce them.
// The longer scripts are keys recorded from pinclimb-sim --autoplay --seed 3 (--record): a change of the
// physics that moves these states needs new scripts, and new frames made by a drawing that is known to be
// right (the build before the change), never frames made by the drawing under test.
#include "support/game_fixture.h"
#include "support/run_command.h"

#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_TGA
#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

namespace
{
const std::filesystem::path kFolder =
    std::filesystem::path(PINCLIMB_SOURCE_DIR) / "tests/presentation" / "reference_frames";

struct TFrameCase
{
    const char *Name;    // NAME.txt is the input script, NAME.tga the recorded frame
    int Updates;         // updates run before the frame is drawn
    const char *Setting; // a settings folder under reference_frames/, or "" for the defaults
};

const TFrameCase kCases[] = {
    {"lower_rest", 60, ""},             // lower part, HUD with health, a dark table
    {"flippers_left", 20, ""},          // both bats held at their lower limit
    {"flippers_right", 15, ""},         // both bats up, the ball in flight
    {"bonus_numbers", 25, ""},          // number particles and sparks over the bumpers
    {"gate_open_particles", 1134, ""},  // the gate open: speeders shown, direction lines, sparks
    {"camera_moving", 1943, ""},        // the view between the two parts
    {"upper_lit", 2073, ""},            // upper part, HUD without health, lit lights, coloured bumpers
    {"lower_lit", 13051, ""},           // lower part with most of its lights on
    {"plain_gate_open", 1134, "plain"}, // direction lines and particles switched off in the settings
};

void PrintTo(const TFrameCase &c, std::ostream *out)
{
    *out << c.Name;
}

struct TImage
{
    int Width = 0, Height = 0;
    std::unique_ptr<unsigned char, void (*)(void *)> Pixels{nullptr, stbi_image_free};
};

TImage LoadTga(const std::filesystem::path &path)
{
    TImage image;
    int components = 0;
    image.Pixels.reset(stbi_load(path.c_str(), &image.Width, &image.Height, &components, 3));
    return image;
}

class ReferenceFrames : public testing::TestWithParam<TFrameCase>
{
};

TEST_P(ReferenceFrames, TheFrameEqualsTheRecordedOnePixelForPixel)
{
    const TFrameCase &c = GetParam();
    TTempFolder folder;
    const auto settings = folder.Path() / "settings";
    std::filesystem::create_directory(settings);
    // The game writes missing keys into its settings folder: it gets a copy, never the source tree.
    if (*c.Setting != '\0')
        std::filesystem::copy(kFolder / c.Setting, settings);
    const auto frame = folder.Path() / "frame.tga";
    const std::string command = BuiltProgram("pinclimb-sim") + " --data " + settings.string() + " --input " +
                                (kFolder / (std::string(c.Name) + ".txt")).string() + " --updates " +
                                std::to_string(c.Updates) + " --frame " + frame.string();
    const TCommandResult run = RunCommand(command, true);
    ASSERT_EQ(run.ExitStatus, 0) << run.Out;

    const TImage expected = LoadTga(kFolder / (std::string(c.Name) + ".tga"));
    const TImage actual = LoadTga(frame);
    ASSERT_TRUE(expected.Pixels) << "recorded frame unreadable";
    ASSERT_TRUE(actual.Pixels) << "no frame written: " << run.Out;
    ASSERT_EQ(actual.Width, expected.Width);
    ASSERT_EQ(actual.Height, expected.Height);
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < expected.Height; ++y)
        for (int x = 0; x < expected.Width; ++x)
        {
            const size_t at = (static_cast<size_t>(y) * expected.Width + x) * 3;
            const unsigned char *e = expected.Pixels.get() + at;
            const unsigned char *a = actual.Pixels.get() + at;
            if (e[0] == a[0] && e[1] == a[1] && e[2] == a[2])
                continue;
            if (differing++ == 0)
            {
                firstX = x;
                firstY = y;
            }
        }
    EXPECT_EQ(differing, 0) << "first difference at (" << firstX << ", " << firstY << ") from the top left";
}

INSTANTIATE_TEST_SUITE_P(States, ReferenceFrames, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TFrameCase> &info) { return info.param.Name; });
} // namespace

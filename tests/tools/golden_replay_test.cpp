#include "support/run_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{
// The hash of the final state of the scripted game below. It changes whenever a rule of play, a physics
// setting or the scoring changes the game; update it only on purpose, saying why in the commit.
constexpr uint64_t kExpectedHash = 0x2d9b42639c79b11aull;

uint64_t Fnv1a(const std::string &text)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : text)
    {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// The state of play: the report up to its last play statistic. The keys after it describe the window side
// (pause, held inputs, the overlay), which a replay of play does not depend on.
std::string PlayState(const std::string &report)
{
    const size_t last = report.find("\"upper_reached\":");
    if (last == std::string::npos)
        return report;
    const size_t end = report.find_first_of(",}", last);
    return report.substr(0, end) + "}\n";
}

// 24,000 updates of recorded play (ball losses, game overs, the gate opening, the upper part) with a
// restart in the middle.
TEST(GoldenReplay, ScriptedGameEndsInTheRecordedState)
{
    const TCommandResult run =
        RunCommand(BuiltProgram("pinclimb-sim") + " --seed 3 --updates 24000 --json - --input " +
                   std::string(PINCLIMB_SOURCE_DIR) + "/tests/tools/golden_input.txt");
    ASSERT_EQ(run.ExitStatus, 0);
    // The run covers what it is meant to cover.
    EXPECT_THAT(run.Out, testing::Not(testing::HasSubstr("\"balls_lost\":0,")));
    EXPECT_THAT(run.Out, testing::Not(testing::HasSubstr("\"gate_openings\":0,")));
    EXPECT_THAT(run.Out, testing::Not(testing::HasSubstr("\"upper_reached\":0")));
    EXPECT_EQ(Fnv1a(PlayState(run.Out)), kExpectedHash) << run.Out;
}
} // namespace

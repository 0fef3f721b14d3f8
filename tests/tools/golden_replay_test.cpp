#include "support/run_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{
// A scripted headless game and the hash of its final state. The hash changes whenever a rule of play, a
// physics setting, the scoring or the table's file changes the game; update it only on purpose, saying why
// in the commit.
struct TGoldenReplay
{
    const char *Name;
    const char *TableFile; // empty: the built-in table
    const char *Seed;
    const char *Updates;
    const char *Input; // relative to the source folder
    uint64_t ExpectedHash;
};

// The built-in table: 24,000 updates of recorded play (ball losses, game overs, the gate opening, the upper
// part) with a restart in the middle. The second shipped table: 16,000 updates of the same kinds.
const TGoldenReplay kReplays[] = {
    {"classic", "", "3", "24000", "/tests/tools/golden_input.txt", 0x2d9b42639c79b11aull},
    {"spire", "/data/tables/spire.toml", "4", "16000", "/tests/tools/golden_input_spire.txt",
     0xc2145eb4f4cfa09dull},
};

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

class GoldenReplay : public testing::TestWithParam<TGoldenReplay>
{
};

TEST_P(GoldenReplay, ScriptedGameEndsInTheRecordedState)
{
    const TGoldenReplay &replay = GetParam();
    const std::string source = PINCLIMB_SOURCE_DIR;
    const std::string table = *replay.TableFile == 0 ? "" : " --table " + source + replay.TableFile;
    const TCommandResult run =
        RunCommand(BuiltProgram("pinclimb-sim") + table + " --seed " + replay.Seed + " --updates " +
                   replay.Updates + " --json - --input " + source + replay.Input);
    ASSERT_EQ(run.ExitStatus, 0);
    // The run covers what it is meant to cover.
    EXPECT_THAT(run.Out, testing::Not(testing::HasSubstr("\"balls_lost\":0,")));
    EXPECT_THAT(run.Out, testing::Not(testing::HasSubstr("\"gate_openings\":0,")));
    EXPECT_THAT(run.Out, testing::Not(testing::HasSubstr("\"upper_reached\":0")));
    EXPECT_EQ(Fnv1a(PlayState(run.Out)), replay.ExpectedHash) << run.Out;
}

INSTANTIATE_TEST_SUITE_P(ShippedTables, GoldenReplay, testing::ValuesIn(kReplays),
                         [](const testing::TestParamInfo<TGoldenReplay> &info) { return info.param.Name; });
} // namespace

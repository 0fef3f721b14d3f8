// libFuzzer target for the high scores: the fuzzed bytes become scores.ini, whose list is read, then an entry
// is merged into it as a game over does. The list stays valid, and every good entry of the built-in table's
// section that belongs among the ten survives the merge.
#include "frame/ini_file.h"
#include "frame/ini_params.h"
#include "frame/pin_high_scores.h"
#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

void CheckList(const std::vector<THighScore> &list)
{
    FuzzCheck(list.size() <= kHighScoreCount, "more than ten entries");
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        THighScore again;
        FuzzCheck(ParseHighScore(FormatHighScore(list[i]), again), "an entry read does not parse again");
        FuzzCheck(i == 0 || list[i - 1].Score >= list[i].Score, "the list is not best first");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SettingsDir = FuzzScratchFolder();
    ScoresSettingsFile = "scores.ini";
    {
        std::ofstream out(FuzzScratchFolder() + "scores.ini", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    }
    const std::string text(reinterpret_cast<const char *>(data), size);
    THighScore parsed;
    if (ParseHighScore(text, parsed))
        CheckList({parsed});

    LoadHighScores();
    CheckList(HighScores);
    const std::vector<THighScore> before = HighScores;
    const THighScore entry{"NEW", before.empty() ? 1 : before.back().Score, "2026-12-16"};
    SaveHighScore(entry);
    LoadHighScores();
    CheckList(HighScores);
    // The new entry went below those of its score, so everything read before it is still there, in order.
    std::vector<THighScore> expected = before;
    InsertHighScore(expected, entry);
    FuzzCheck(HighScores.size() == expected.size(), "an entry was lost or added");
    for (std::size_t i = 0; i < expected.size(); ++i)
        FuzzCheck(FormatHighScore(HighScores[i]) == FormatHighScore(expected[i]), "an entry was changed");
    return 0;
}

/*
 * Checks the text ReportSummary makes of a table and its play totals, without running the
 * simulator: the totals are filled in by hand. SmallTable supplies the table and Games the
 * finished games; a test then sets the counters it needs, asks for the summary with seed 7 and
 * matches one line cut out by Line, or whole blocks of the text. The counters are keyed by the
 * wall and object indices that SmallTable gives out, so a change there must be carried into the
 * tests.
 */
#include "table/pin_map.h"
#include "table/pin_table_file.h"
#include "tools/sim_summary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A table of two walls and three objects, and totals of `games` games with nothing counted yet.
TTableDesc SmallTable()
{
    TTableDesc table;
    table.Name = "known";
    table.Walls = {TWallDesc{1, false, 0, 0, 0, 1, 1}, TWallDesc{4, false, 0, 0, 0, 1, 1}};
    for (const auto &[kind, index] :
         {std::pair<uint8_t, int32_t>{KindCylinder, 9}, {KindTrigger, 2}, {KindHole, 5}})
    {
        TObjectDesc object;
        object.Kind = kind;
        object.Index = index;
        table.Objects.push_back(object);
    }
    return table;
}

// Games of the given lengths in updates, the first `upper` of them reaching the upper part.
TReportTotals Games(const std::vector<int64_t> &updates, size_t upper)
{
    TReportTotals totals;
    // The index `i` also decides who reached the upper part: with `upper` 3 of 10 games, games 0
    // to 2 did, which is 30 %.
    for (size_t i = 0; i < updates.size(); ++i)
        totals.Games.push_back({static_cast<int64_t>(i), 100, updates[i], 3, false, i < upper, 0});
    return totals;
}

// The line of one figure.
std::string Line(const std::string &summary, const std::string &figure)
{
    // The newline in front ties the match to the start of a line, so a figure named in the middle
    // of another line is not taken. The summary's very first line can't be found this way.
    const size_t at = summary.find("\n" + figure);
    if (at == std::string::npos)
        return "";
    // With newlines at 10 and 25 this takes the 14 characters from 11 to 24. If no newline
    // follows, the count is still huge and the rest of the text is returned.
    return summary.substr(at + 1, summary.find('\n', at + 1) - at - 1);
}

// Each figure just inside and just outside its target, on totals made to have it.
TEST(SimSummary, EachFigureIsGivenWithItsTargetAndPassesOnlyWithinIt)
{
    struct TCase
    {
        const char *Name;
        TReportTotals Totals;
        const char *Figure;
        const char *Expected; // the line's value and target, as written, and then the result
    };
    const auto withStuck = [](int64_t stuck) {
        TReportTotals t = Games(std::vector<int64_t>(10, 6000), 5);
        t.StuckBalls = stuck;
        return t;
    };
    // The three counts add up to the lost balls. With 3, 6 and 1 the right drain has 6 of 10,
    // exactly 60 %; leaving out the stuck ball would make it 6 of 9, above the target.
    const auto withDrains = [](int64_t left, int64_t right, int64_t stuck) {
        TReportTotals t = Games(std::vector<int64_t>(10, 6000), 5);
        t.Drains[DrainLeft] = left;
        t.Drains[DrainRight] = right;
        t.StuckBalls = stuck;
        return t;
    };
    // One game of 20 is 5 %, so 2 games sit on the 10 % limit and 1 falls below it. Objects 9 and
    // 5 stay at 20 and 15 games, which keeps trigger 2 the least hit.
    const auto withHits = [](int64_t leastGames) {
        TReportTotals t = Games(std::vector<int64_t>(20, 6000), 10);
        t.ObjectGames[9] = t.ObjectHits[9] = 20;
        t.ObjectGames[2] = t.ObjectHits[2] = leastGames;
        t.ObjectGames[5] = t.ObjectHits[5] = 15;
        return t;
    };
    // Limits count as passing at both ends. Lengths are in updates, 60 to the second: 3600 is 60.0
    // s and 18060 is 301.0 s. The outliers show that the median is used: the mean of 100, 3600 and
    // 99999 would be about 576 s.
    const TCase cases[] = {
        {"no stuck ball", withStuck(0), "stuck balls", "0 .* none .* pass"},
        {"one stuck ball", withStuck(1), "stuck balls", "1 .* none .* miss"},
        {"upper part in 3 of 10 games", Games(std::vector<int64_t>(10, 6000), 3), "upper part reached",
         "30.0 % of games .* 30 % to 70 % .* pass"},
        {"upper part in 7 of 10 games", Games(std::vector<int64_t>(10, 6000), 7), "upper part reached",
         "70.0 % of games .* pass"},
        {"upper part in 8 of 10 games", Games(std::vector<int64_t>(10, 6000), 8), "upper part reached",
         "80.0 % of games .* miss"},
        {"upper part in 2 of 10 games", Games(std::vector<int64_t>(10, 6000), 2), "upper part reached",
         "20.0 % of games .* miss"},
        {"least-hit object in 2 of 20 games", withHits(2), "least-hit object",
         "trigger 2: hit in 10.0 % of games .* at least 10 % .* pass"},
        {"least-hit object in 1 of 20 games", withHits(1), "least-hit object",
         "trigger 2: hit in 5.0 % of games .* miss"},
        {"never hit", withHits(0), "least-hit object", "trigger 2: hit in 0.0 % of games .* miss"},
        // The stuck balls count among the lost, as in the report's balls.lost.
        {"right drain 6 of 10", withDrains(3, 6, 1), "largest drain",
         "right: 6 of 10 lost \\(60.0 %\\) .* at most 60 % .* pass"},
        {"left drain 7 of 10", withDrains(7, 3, 0), "largest drain",
         "left: 7 of 10 lost \\(70.0 %\\) .* miss"},
        // The median by the nearest rank, as game_seconds.p50: the 2nd of 3.
        {"median game of 60 s", Games({100, 3600, 99999}, 1), "median game length",
         "60.0 s .* 60 s to 300 s .* pass"},
        {"median game of 300 s", Games({18000, 18000, 1}, 1), "median game length", "300.0 s .* pass"},
        {"median game a second too long", Games({18060, 18060, 1}, 1), "median game length",
         "301.0 s .* miss"},
        {"median game a second too short", Games({3540, 3540, 999999}, 1), "median game length",
         "59.0 s .* miss"},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        const std::string summary = ReportSummary(SmallTable(), 7, c.Totals);
        // The pattern must match the whole line, so the result has to be its last word, and the
        // empty string for a figure that was not found fails too.
        EXPECT_THAT(Line(summary, c.Figure),
                    testing::MatchesRegex(std::string(c.Figure) + " +" + c.Expected));
    }
}

TEST(SimSummary, StuckPlacesAreGatheredWithWhatTheBallTouchedAndTheNeverHitAreListed)
{
    TReportTotals totals = Games(std::vector<int64_t>(4, 6000), 2);
    const TElement wall4{KindWall, 4}, hole5{KindHole, 5};
    // The first, third and fourth balls lie within half a unit of (10, 20) and form one place: x
    // is (10 + 10.5 + 9.5) / 3 = 10. All three touched hole 5 and one touched wall 4. The second
    // ball is far off and touched nothing.
    totals.Stuck = {{0, 700, 10.0f, 20.0f, {wall4, hole5}},
                    {1, 800, -5.0f, 3.0f, {}},
                    {2, 900, 10.5f, 20.5f, {hole5}},
                    {3, 650, 9.5f, 19.5f, {hole5}}};
    totals.StuckBalls = 4;
    // Hits come from these counters alone: hole 5 is still listed as never hit below, although
    // three stuck balls touched it.
    totals.WallHits[1] = 3;
    totals.ObjectHits[9] = 5;
    const std::string summary = ReportSummary(SmallTable(), 7, totals);
    EXPECT_THAT(summary, testing::HasSubstr("known: 4 games from seed 7\n"));
    // Most balls first, at their mean position.
    EXPECT_THAT(summary, testing::HasSubstr("stuck places (2):\n"
                                            "  balls        x        y  touched (balls)\n"
                                            "      3    10.00    20.00  wall 4 (1), hole 5 (3)\n"
                                            "      1    -5.00     3.00  nothing\n"));
    // As never_hit has them: the walls first, then the objects by index.
    EXPECT_THAT(summary, testing::EndsWith("never hit: wall 4, trigger 2, hole 5\n"));
}

TEST(SimSummary, ATableThatMeetsEveryTargetSaysNothingIsStuckOrNeverHit)
{
    TReportTotals totals = Games(std::vector<int64_t>(10, 6000), 5);
    totals.WallHits[1] = totals.WallHits[4] = 1;
    for (int index : {9, 2, 5})
        totals.ObjectHits[index] = totals.ObjectGames[index] = 10;
    // An even split, 15 of 30 lost, keeps the largest drain at 50 %, under its 60 % limit.
    totals.Drains[DrainLeft] = totals.Drains[DrainRight] = 15;
    const std::string summary = ReportSummary(SmallTable(), 7, totals);
    EXPECT_THAT(summary, testing::Not(testing::HasSubstr("miss")));
    EXPECT_THAT(summary, testing::HasSubstr("\nstuck places: none\nnever hit: none\n"));
}
} // namespace

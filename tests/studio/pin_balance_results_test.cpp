/*
 * Checks how a tab-separated results text becomes figures, stuck places, elements that were not
 * hit and a heat grid, and that a damaged text is refused as a whole. One well-formed text, kGood,
 * feeds the three tests: the first parses it as it stands, the second parses damaged variants of
 * it, and the third reads it from a file. Results and error text are passed by reference, and a
 * refused parse must leave the results as they were.
 */
#include "studio/pin_balance_results.h"
#include "support/ini_test_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace
{
// The order of the lines matters: a touched line belongs to the stuck place above it, and a cell
// line needs the heat line before it. The heat line gives 4 columns, 2 rows, 2 cells per world
// unit and the top left corner (-1, 10), so cell indices run from 0 to 7.
const std::string kGood = "pinclimb-balance 1\n"
                          "games\t300\n"
                          "figure\tstuck_balls\tstuck balls\t2\tnone\tmiss\n"
                          "figure\tmedian_game\tmedian game length\t74.2 s\t60 s to 300 s\tpass\n"
                          "stuck\t2\t1.5\t-3.25\n"
                          "touched\tcylinder\t4\t2\n"
                          "touched\twall\t0\t1\n"
                          "never\ttrigger\t23\n"
                          "heat\t4\t2\t2\t-1\t10\n"
                          "cell\t0\t5\n"
                          "cell\t7\t9\n"
                          "end\n";

TEST(BalanceResults, ReadsEveryKindOfLine)
{
    TBalanceResults r;
    std::string error;
    ASSERT_TRUE(ParseBalanceResults(kGood, r, error)) << error;
    EXPECT_EQ(r.Games, 300);
    ASSERT_EQ(r.Figures.size(), 2u);
    EXPECT_EQ(r.Figures[0].Key, "stuck_balls");
    EXPECT_EQ(r.Figures[0].Value, "2");
    EXPECT_FALSE(r.Figures[0].Pass);
    EXPECT_EQ(r.Figures[1].Target, "60 s to 300 s");
    EXPECT_TRUE(r.Figures[1].Pass);
    ASSERT_EQ(r.Stuck.size(), 1u);
    EXPECT_DOUBLE_EQ(r.Stuck[0].Y, -3.25);
    ASSERT_EQ(r.Stuck[0].Touched.size(), 2u);
    EXPECT_EQ(r.Stuck[0].Touched[0].first, (TBalanceElement{"cylinder", 4}));
    EXPECT_EQ(r.Stuck[0].Touched[1].second, 1);
    ASSERT_EQ(r.NeverHit.size(), 1u);
    EXPECT_EQ(r.NeverHit[0], (TBalanceElement{"trigger", 23}));
    EXPECT_EQ(r.Heat.Most, 9);
    // Cell 0 spans x -1 to -0.5 and y 10 to 9.5; cell 7 (row 1, column 3) x 0.5 to 1, y 9.5 to 9.
    EXPECT_EQ(r.Heat.At(-0.9, 9.9), 5);
    EXPECT_EQ(r.Heat.At(0.9, 9.1), 9);
    EXPECT_EQ(r.Heat.At(0.9, 9.9), 0);
    EXPECT_EQ(r.Heat.At(1.1, 9.1), 0) << "off the grid";
    EXPECT_EQ(r.Heat.At(-1.1, 9.9), 0) << "off the grid";
}

TEST(BalanceResults, RefusesWhatIsOutOfShapeAndKeepsTheResults)
{
    // Swaps the first occurrence, so the searched text must be long enough to hit the intended
    // line: "\t4\t2\t2" finds the heat line because the earlier touched line ends after "\t4\t2".
    // A text that does not occur makes std::string::replace throw.
    const auto replaced = [](const std::string &from, const std::string &to) {
        std::string text = kGood;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // The two cut-off cases differ: taking 4 characters drops the whole end line, taking 1 drops
    // just its newline, and that is refused too.
    const struct
    {
        const char *Name;
        std::string Text;
    } cases[] = {
        {"empty", ""},
        {"another version", replaced("balance 1", "balance 2")},
        {"cut off before the end", kGood.substr(0, kGood.size() - 4)},
        {"cut off within a line", kGood.substr(0, kGood.size() - 1)},
        {"a line after the end", kGood + "games\t1\n"},
        {"a figure neither pass nor miss", replaced("\tmiss\n", "\tmaybe\n")},
        {"a figure short of a field", replaced("\tnone\tmiss\n", "\tmiss\n")},
        {"a stuck place at NaN", replaced("stuck\t2\t1.5", "stuck\t2\tnan")},
        {"a stuck place of no balls", replaced("stuck\t2", "stuck\t0")},
        {"a touched element before any place", replaced("stuck\t2\t1.5\t-3.25\n", "")},
        {"a negative index", replaced("trigger\t23", "trigger\t-1")},
        {"a heat grid too wide", replaced("heat\t4", "heat\t4097")},
        {"a heat grid of no rows", replaced("\t4\t2\t2", "\t4\t0\t2")},
        {"a heat scale of zero", replaced("\t4\t2\t2", "\t4\t2\t0")},
        {"a second heat grid", replaced("cell\t0\t5\n", "cell\t0\t5\nheat\t1\t1\t1\t0\t0\n")},
        {"a cell off the grid", replaced("cell\t7", "cell\t8")},
        {"a cell before the grid", replaced("heat\t4\t2\t2\t-1\t10\n", "")},
        {"a negative count", replaced("\t9\n", "\t-9\n")},
        {"an unknown line", replaced("end\n", "more\nend\n")},
        {"a number with a tail", replaced("games\t300", "games\t300x")},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.Name);
        TBalanceResults r;
        // No case has a games line of 7, so a parser that stored the games before it met the bad
        // line would show here.
        r.Games = 7;
        std::string error;
        EXPECT_FALSE(ParseBalanceResults(c.Text, r, error));
        EXPECT_NE(error.find("balance results line"), std::string::npos) << error;
        EXPECT_EQ(r.Games, 7);
    }
}

TEST(BalanceResults, ReadsOnlyARegularFile)
{
    TIniTestFolder folder;
    WriteFileText(folder.Path / "good", kGood);
    // Opening a FIFO for reading normally waits for a writer and there is none here, so a plain
    // open would hang the test.
    ASSERT_EQ(mkfifo((folder.Path / "fifo").c_str(), 0600), 0);
    TBalanceResults r;
    std::string error;
    EXPECT_TRUE(ReadBalanceResults((folder.Path / "good").string(), r, error)) << error;
    for (const char *name : {"fifo", "missing", "."})
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ReadBalanceResults((folder.Path / name).string(), r, error));
        EXPECT_FALSE(error.empty());
    }
}
} // namespace

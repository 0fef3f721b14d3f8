#include "frame/pin_game.h"
#include "support/game_fixture.h"
#include "support/table_text.h"
#include "table/pin_table_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

// The shapes of a table's walls and objects are held to Box2D 2.4.1's rules when the table is read: each
// kind at the edge of what Box2D takes, once just refused, with the least size the message offers, and once
// at that size, which must build in the game and play without Box2D stopping the program.
namespace
{
const std::string kHead = SmallTableHead("shapes");

struct TShapeCase
{
    const char *What;
    // The object's lines with @ where the size goes.
    const char *Object;
    const char *Refused;
    // A part of the refusal, after "shapes.toml:".
    const char *Message;
};

const TShapeCase kCases[] = {
    {"a wall's hx", "[[walls]]\nslot = 2\nx = 10\ny = 60\nangle = 30\nhx = @\nhy = 1\n", "1e-46",
     "36:6: error: walls[1] (slot 2): `hx` 1e-46 is too small for its box (a half size is 0 in single "
     "precision); at least "},
    {"a wall's hy", "[[walls]]\nslot = 2\nx = 10\ny = 60\nangle = 30\nhx = 1\nhy = @\n", "1e-46",
     "37:6: error: walls[1] (slot 2): `hy` 1e-46 is too small for its box"},
    {"a cylinder's radius", "[[cylinders]]\nindex = 6\nx = 15\ny = 60\nradius = @\n", "1e-46",
     "35:10: error: cylinders[0] (index 6): `radius` 1e-46 is too small for its core"},
    {"a hole's radius", "[[holes]]\nindex = 7\nx = -15\ny = 60\nradius = @\nkick_angle = 30\n", "1e-46",
     "35:10: error: holes[0] (index 7): `radius` 1e-46 is too small for its sensor"},
    {"a trigger's radius", "[[triggers]]\nindex = 8\nx = -15\ny = 70\nradius = @\n", "1e-46",
     "35:10: error: triggers[0] (index 8): `radius` 1e-46 is too small for its sensor"},
    {"a kicker's hx", "[[kickers]]\nindex = 9\nx = 0\ny = 70\nhx = @\nhy = 1\nangle = 20\n", "1e-46",
     "35:6: error: kickers[0] (index 9): `hx` 1e-46 is too small for its box"},
    {"a kicker's hy", "[[kickers]]\nindex = 9\nx = 0\ny = 70\nhx = 1\nhy = @\nangle = 20\n", "1e-46",
     "36:6: error: kickers[0] (index 9): `hy` 1e-46 is too small for its box"},
    // Set welds the arrow's two back corners into one and finds no hull.
    {"a speeder's hx", "[[speeders]]\nindex = 3\nx = 0\ny = 60\nhx = @\nhy = 3\nangle = 90\n", "0.001",
     "35:6: error: speeders[0] (index 3): `hx` 0.001 is too small for its arrow (two corners are closer than "
     "0.0025, which Box2D welds into one); at least 0.00125 is accepted"},
    // The arrow's area is what Set's centroid divides by.
    {"a speeder's hy", "[[speeders]]\nindex = 3\nx = 0\ny = 60\nhx = 19\nhy = @\nangle = 90\n", "1e-9",
     "36:6: error: speeders[0] (index 3): `hy` 1e-09 is too small for its arrow (its area 3.8e-08 is not "
     "above "
     "Box2D's least, 1.19209e-07); at least "},
    {"a huinya's third corner",
     "[[huinya]]\nindex = 4\nx = -10\ny = 60\ncorners = [[1, 0], [0.5, @], [0, 0]]\nkick_from = 2\n"
     "kick_to = 0\nstrip_angle = 0\n",
     "1e-7",
     "35:11: error: huinya[0] (index 4): corner 1 is 1e-07 from the edge between corners 2 and 0, too thin "
     "for its triangle (its area 5e-08 is not above Box2D's least, 1.19209e-07); at least "},
};

std::string TableWith(const TShapeCase &c, const std::string &size)
{
    std::string object = c.Object;
    object.replace(object.find('@'), 1, size);
    return std::string(kHead) + object;
}

std::vector<std::string> Errors(const std::string &text)
{
    std::vector<std::string> errors;
    for (const TTableError &error : LoadTableText(text).Errors)
        errors.push_back(FormatTableError("shapes.toml", error));
    return errors;
}

// The size a refusal offers: "at least SIZE".
std::string Offered(const std::vector<std::string> &errors)
{
    std::smatch match;
    for (const std::string &error : errors)
        if (std::regex_search(error, match, std::regex("at least ([-+.e0-9]+)")))
            return match[1];
    return "";
}

class TableShapes : public TGameFixture
{
  protected:
    void TearDown() override
    {
        SetCurrentTable(BuiltInTable());
        TGameFixture::TearDown();
    }
};

TEST_F(TableShapes, EachKindIsRefusedJustBelowTheSizeItOffersAndBuildsAndPlaysAtIt)
{
    for (const TShapeCase &c : kCases)
    {
        SCOPED_TRACE(c.What);
        const std::vector<std::string> refused = Errors(TableWith(c, c.Refused));
        ASSERT_THAT(refused, testing::Contains(testing::StartsWith(std::string("shapes.toml:") + c.Message)));
        const std::string offered = Offered(refused);
        ASSERT_FALSE(offered.empty());
        // A thousandth below the offered size is refused: the offer is the edge, not a safe distance from it.
        char below[40];
        std::snprintf(below, sizeof below, "%.17g", std::strtod(offered.c_str(), nullptr) * (1 - 1e-3));
        EXPECT_THAT(Errors(TableWith(c, below)), testing::Not(testing::IsEmpty())) << below;

        const TTableLoad accepted = LoadTableText(TableWith(c, offered));
        for (const TTableError &error : accepted.Errors)
            ADD_FAILURE() << FormatTableError("shapes.toml", error);
        ASSERT_TRUE(accepted.Errors.empty());
        // The game builds the table's world and plays it: Box2D's assertions would stop the test program.
        SetCurrentTable(accepted.Table);
        RestartGame();
        Updates(120);
    }
}
} // namespace

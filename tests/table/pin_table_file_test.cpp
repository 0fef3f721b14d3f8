#include "support/replace_text.h"
#include "support/table_text.h"
#include "table/pin_map.h"
#include "table/pin_table_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The smallest valid table: bounds, parts, ball, flippers, one gate and one cylinder in a group.
const std::string kHead = SmallTableHead("small");
// Line 31 onwards.
const std::string kCylinder = SmallTableCylinder(-4) + "[[groups]]\nmembers = [5]\n";

// Text owns its string because most rows build it at run time, while the other two fields point to
// literals.
struct TBrokenCase
{
    const char *What;
    std::string Text;
    const char *Expected; // one of the errors, as "LINE:COLUMN: error: message"
};

std::string Valid()
{
    // One side has to be a std::string, as two character pointers cannot be added.
    return std::string(kHead) + kCylinder;
}

TEST(TableFileTest, BuiltInTableIsValid)
{
    const TTableLoad load = LoadTableText(BuiltInTableText());
    // Each error becomes a failure of its own, so a broken table shows all its messages at once
    // and not just a count.
    for (const TTableError &error : load.Errors)
        ADD_FAILURE() << FormatTableError("classic.toml", error);
    EXPECT_EQ(load.Table.Name, "classic");
    EXPECT_EQ(load.Table.GateSlot, kGateWall);
}

// Corners belong to slingshots only; every other object has none, so nothing that measures an object by its
// corners (the picture's labels) reads stray values.
TEST(TableFileTest, OnlyHuinyaHaveCorners)
{
    const TTableLoad load = LoadTableText(BuiltInTableText());
    ASSERT_TRUE(load.Errors.empty());
    for (const TObjectDesc &object : load.Table.Objects)
    {
        if (object.Kind == KindHuinya)
            continue;
        SCOPED_TRACE(object.Index);
        for (const b2Vec2 &corner : object.Corners)
        {
            EXPECT_EQ(corner.x, 0.0f);
            EXPECT_EQ(corner.y, 0.0f);
        }
    }
}

TEST(TableFileTest, SmallTableIsValid)
{
    // The broken cases below all start from this text, so it must load without errors, or they
    // would not show the effect of their own change.
    const TTableLoad load = LoadTableText(Valid());
    for (const TTableError &error : load.Errors)
        ADD_FAILURE() << FormatTableError("small.toml", error);
    // Stops the test if the size is wrong, since element 0 is read next.
    ASSERT_EQ(load.Table.Objects.size(), 1u);
    EXPECT_EQ(load.Table.Objects[0].Index, 5);
}

TEST(TableFileTest, EachFaultIsReportedAtItsPlace)
{
    const TBrokenCase cases[] = {
        {"syntax", Valid() + "x = \n",
         "38:5: error: TOML syntax: Error while parsing key-value pair: expected value, saw '\\n'"},
        {"unknown key", Replace(Valid(), "radius = 2", "radios = 2"),
         "35:1: error: cylinders[0] (index 5): unknown key `radios`; did you mean `radius`?"},
        {"author too long", "author = \"" + std::string(101, 'a') + "\"\n" + Valid(),
         "1:10: error: `author` must be at most 100 bytes long"},
        {"version too long", "version = \"" + std::string(41, '1') + "\"\n" + Valid(),
         "1:11: error: `version` must be at most 40 bytes long"},
        {"description too long", "description = \"" + std::string(1001, 'd') + "\"\n" + Valid(),
         "1:15: error: `description` must be at most 1000 bytes long"},
        {"version not a string", "version = 2\n" + Valid(), "1:11: error: `version` must be a string"},
        {"unknown top key", "titel = \"x\"\n" + Valid(),
         "1:1: error: unknown key `titel`; did you mean `title`?"},
        {"missing key", Replace(Valid(), "radius = 2\n", ""),
         "31:1: error: cylinders[0] (index 5): missing key `radius`"},
        {"wrong type", Replace(Valid(), "radius = 2", "radius = \"2\""),
         "35:10: error: cylinders[0] (index 5): `radius` must be a number greater than 0 and at most 20"},
        {"not finite", Replace(Valid(), "radius = 2", "radius = nan"),
         "35:10: error: cylinders[0] (index 5): `radius` must be a finite number greater than 0 and at most "
         "20"},
        {"radius out of range", Replace(Valid(), "radius = 2", "radius = -1"),
         "35:10: error: cylinders[0] (index 5): `radius` must be greater than 0 and at most 20, not -1"},
        {"outside bounds", Replace(Valid(), "x = -4", "x = -40"),
         "33:5: error: cylinders[0] (index 5): position (-40, 6) is outside the table's bounds: x from -25 "
         "to 25, y from -31 to 90"},
        {"index out of range", Replace(Valid(), "index = 5", "index = 100"),
         "32:9: error: cylinders[0] (index 100): `index` must be from 0 to 99, not 100"},
        {"index twice", Valid() + "[[triggers]]\nindex = 5\nx = 0\ny = 0\nradius = 1\n",
         "39:9: error: triggers[0] (index 5): index 5 is already used by another object; each object needs "
         "its own index"},
        {"slot twice",
         Replace(Valid(), "[[cylinders]]",
                 "[[walls]]\nslot = 1\nx = 0\ny = 0\nangle = 0\nhx = 1\nhy = 1\n[[cylinders]]"),
         "32:8: error: walls[1] (slot 1): slot 1 is already used by another wall; each wall needs its own "
         "slot"},
        {"no gate", Replace(Valid(), "gate = true\n", ""),
         "23:1: error: no wall is the gate; mark exactly one with `gate = true`"},
        {"two gates",
         Replace(Valid(), "[[cylinders]]",
                 "[[walls]]\nslot = 2\ngate = true\nx = 0\ny = 60\nangle = 0\nhx = 1\nhy = 1\n[[cylinders]]"),
         "33:8: error: a second gate; exactly one wall may have `gate = true`"},
        {"group names nothing", Replace(Valid(), "members = [5]", "members = [5, 7]"),
         "37:15: error: groups[0]: no object has index 7; members name the `index` of cylinders, holes, "
         "triggers, slingshots, speeders or kickers"},
        {"ball inside a cylinder", Replace(Valid(), "x = -4\ny = 6", "x = 5\ny = -23"),
         "14:1: error: the ball's start (5, -23) lies inside cylinder 5; it must be in free space"},
        {"clockwise huinya",
         Valid() + "[[huinya]]\nindex = 0\nx = -18\ny = -17\ncorners = [[6, 0], [0, 4], [0, 12]]\nkick_from "
                   "= 1\nkick_to = 0\nstrip_angle = -63\n",
         "42:11: error: huinya[0] (index 0): `corners` must go counter-clockwise around a triangle with an "
         "area"},
        {"corners too close",
         Valid() + "[[huinya]]\nindex = 0\nx = -18\ny = -17\ncorners = [[6, 0], [0, 12], [0, "
                   "11.999]]\nkick_from = 1\nkick_to = 0\nstrip_angle = -63\n",
         "42:11: error: huinya[0] (index 0): corners 1 and 2 are closer than 0.005; corners must be apart"},
        {"bad name", Replace(Valid(), "\"small\"", "\"Small Table\""),
         "2:8: error: `name` must be 1 to 40 characters of a-z, 0-9, - and _"},
        {"format 2", Replace(Valid(), "format = 1", "format = 2"),
         "1:10: error: `format` must be 1, the only format this program reads"},
        {"non-UTF-8", Replace(Valid(), "\"small\"", "\"sm\xff\""),
         "2:10: error: TOML syntax: Encountered invalid utf-8 sequence"},
        // toml++ 3.3 cannot test such a letter for whitespace: it is refused before the parser sees it.
        {"a Cyrillic letter outside a string", Valid() + "f\xD0\x91\n",
         "38:2: error: TOML syntax: a character that is not ASCII outside a string or a comment"},
        // Found by fuzzing: the parser met the letter U+0254 in a value whose quote opens no string, and its
        // test for whitespace stopped the program. The same for a letter of each range that test cannot take.
        {"a letter after a quote inside a bare value", Valid() + "f = 1J'\xC9\x94\n",
         "38:6: error: TOML syntax: Error while parsing decimal integer: expected digit, saw 'J'"},
        {"U+2E80 after a quote inside a bare value", Valid() + "f = 1J'\xE2\xBA\x80\n",
         "38:6: error: TOML syntax: Error while parsing decimal integer: expected digit, saw 'J'"},
        {"U+FE70 after a quote inside a bare value", Valid() + "f = 1J'\xEF\xB9\xB0\n",
         "38:6: error: TOML syntax: Error while parsing decimal integer: expected digit, saw 'J'"},
        {"a private-use letter of the range shielded letters take",
         Replace(Valid(), "\"small\"", "\"small\"\ntitle = \"\xC3\xA9\xF3\xB0\x83\xA9\""),
         "3:11: error: TOML syntax: a private-use character from U+F00A1 to U+FFEFE, which a table file may "
         "not hold"},
        {"deep nesting", "deep = " + std::string(300, '[') + std::string(300, ']') + "\n" + Valid(),
         "1:264: error: TOML syntax: Error while parsing value: exceeded maximum nested value depth of 256 "
         "(TOML_MAX_NESTED_VALUES)"},
    };
    for (const TBrokenCase &c : cases)
    {
        SCOPED_TRACE(c.What);
        const TTableLoad load = LoadTableText(c.Text);
        std::vector<std::string> errors;
        for (const TTableError &error : load.Errors)
            errors.push_back(FormatTableError("t.toml", error));
        EXPECT_THAT(errors, testing::Contains(std::string("t.toml:") + c.Expected));
    }
}

// The words for sharing a table are read as written, at their largest sizes too.
TEST(TableFileTest, AuthorVersionAndDescriptionAreRead)
{
    const std::string description = "A line.\n" + std::string(992, 'd');
    const TTableLoad load = LoadTableText("author = \"" + std::string(100, 'a') +
                                          "\"\nversion = \"1.2-beta\"\ndescription = \"\"\"" + description +
                                          "\"\"\"\n" + Valid());
    for (const TTableError &error : load.Errors)
        ADD_FAILURE() << FormatTableError("t.toml", error);
    EXPECT_EQ(load.Table.Author, std::string(100, 'a'));
    EXPECT_EQ(load.Table.Version, "1.2-beta");
    EXPECT_EQ(load.Table.Description, description);
    const TTableLoad none = LoadTableText(Valid());
    EXPECT_EQ(none.Table.Author + none.Table.Version + none.Table.Description, "");
}

// The slingshots' old key `[[huinya]]` reads the same table as `[[slingshots]]`, and both may share a file:
// the objects are taken in the order of the file whichever key each is under.
TEST(TableFileTest, TheSlingshotsOldKeyReadsTheSameTable)
{
    const std::string shipped(BuiltInTableText());
    const auto replaceAll = [](std::string text, const std::string &from, const std::string &to, int every) {
        int seen = 0;
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            if (seen++ % every == 0)
                text.replace(at, from.size(), to);
        return text;
    };
    ASSERT_NE(shipped.find("[[slingshots]]"), std::string::npos);
    const TTableLoad ref = LoadTableText(shipped);
    ASSERT_TRUE(ref.Errors.empty());
    for (const int every : {1, 2})
    {
        SCOPED_TRACE(every == 1 ? "all under the old key" : "the keys mixed");
        const std::string old = replaceAll(shipped, "[[slingshots]]", "[[huinya]]", every);
        ASSERT_NE(old.find("[[huinya]]"), std::string::npos);
        const TTableLoad load = LoadTableText(old);
        ASSERT_TRUE(load.Errors.empty()) << load.Errors[0].Message;
        ASSERT_EQ(load.Table.Objects.size(), ref.Table.Objects.size());
        for (size_t i = 0; i < ref.Table.Objects.size(); ++i)
        {
            const TObjectDesc &a = load.Table.Objects[i], &b = ref.Table.Objects[i];
            SCOPED_TRACE(b.Index);
            EXPECT_EQ(a.Kind, b.Kind);
            EXPECT_EQ(a.Index, b.Index);
            EXPECT_EQ(a.X, b.X);
            EXPECT_EQ(a.Y, b.Y);
            EXPECT_EQ(a.Angle, b.Angle);
            EXPECT_EQ(a.Points, b.Points);
            EXPECT_EQ(a.KickFrom, b.KickFrom);
            EXPECT_EQ(a.KickTo, b.KickTo);
            for (int c = 0; c < 3; ++c)
                EXPECT_TRUE(a.Corners[c] == b.Corners[c]);
        }
        EXPECT_EQ(load.Table.Groups, ref.Table.Groups);
    }
    // A fault names the key the block is under.
    const TTableLoad broken = LoadTableText(
        Replace(replaceAll(shipped, "[[slingshots]]", "[[huinya]]", 1), "kick_to = 0", "kick_to = 7"));
    ASSERT_FALSE(broken.Errors.empty());
    EXPECT_THAT(broken.Errors[0].Message, testing::StartsWith("huinya["));
}

// Letters the parser cannot test for whitespace are read back exactly wherever TOML allows them.
TEST(TableFileTest, TitlesAndCommentsKeepEveryLetter)
{
    const struct
    {
        const char *What, *Line, *Title;
    } cases[] = {
        {"Latin and Cyrillic", "title = \"Flipper \xC3\xA0 deux, \xD0\x91\"",
         "Flipper \xC3\xA0 deux, \xD0\x91"},
        {"CJK marks and U+3000", "title = '\xE3\x80\x9C\xE3\x80\x80\xE2\xBA\x80'",
         "\xE3\x80\x9C\xE3\x80\x80\xE2\xBA\x80"},
        {"presentation forms", "title = \"\xEF\xB9\xB0\xEF\xAC\xA6\" # \xC3\xA9", "\xEF\xB9\xB0\xEF\xAC\xA6"},
        {"after a line-ending backslash", "title = \"\"\"a \\\n  \xC3\xA9\"\"\"", "a \xC3\xA9"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.What);
        const TTableLoad load =
            LoadTableText(Replace(Valid(), "name = \"small\"", std::string("name = \"small\"\n") + c.Line));
        for (const TTableError &error : load.Errors)
            ADD_FAILURE() << FormatTableError("t.toml", error);
        EXPECT_EQ(load.Table.Title, c.Title);
    }
}

// Some editors start a UTF-8 file with a byte-order mark; it is skipped, and the columns of the first line
// count from after it as the editor shows them.
TEST(TableFileTest, AByteOrderMarkIsSkipped)
{
    const std::string mark = "\xEF\xBB\xBF";
    const TTableLoad valid = LoadTableText(mark + Valid());
    for (const TTableError &error : valid.Errors)
        ADD_FAILURE() << FormatTableError("t.toml", error);
    EXPECT_EQ(valid.Table.Name, "small");
    const TTableLoad broken = LoadTableText(mark + Replace(Valid(), "format = 1", "format = 2"));
    ASSERT_EQ(broken.Errors.size(), 1u);
    EXPECT_EQ(FormatTableError("t.toml", broken.Errors[0]),
              "t.toml:1:10: error: `format` must be 1, the only format this program reads");
}

// A key or value is quoted in a message at most 40 characters long, its control characters escaped, whether
// the loader or the parser quotes it.
TEST(TableFileTest, MessagesQuoteAShortEscapedPieceOfAKeyOrValue)
{
    const std::string key(100000, 'k');
    const std::string piece = std::string(40, 'k') + "...";
    const struct
    {
        const char *What;
        std::string Text;
        std::string Expected;
    } cases[] = {
        {"an unknown key", key + " = 1\n" + Valid(),
         "t.toml:1:1: error: unknown key `" + piece + "`; the keys"},
        {"an unknown key with control characters",
         std::string("\"\\u0001\\t").append(key).append("\" = 1\n").append(Valid()),
         std::string("t.toml:1:1: error: unknown key `\\x01\\t").append(38, 'k').append("...`; the keys")},
        // The parser's own message is cut short by the parser, before its closing quote.
        {"a key defined twice", key + " = 1\n" + key + " = 2\n" + Valid(),
         "error: TOML syntax: Error while parsing key-value pair: cannot redefine existing integer '" +
             piece},
        {"a letter cut whole",
         std::string("\"").append(39, 'k').append("\xC3\xA9\xC3\xA9\" = 1\n").append(Valid()),
         std::string("t.toml:1:1: error: unknown key `").append(39, 'k').append("\xC3\xA9...`")},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.What);
        const TTableLoad load = LoadTableText(c.Text);
        ASSERT_FALSE(load.Errors.empty());
        for (const TTableError &error : load.Errors)
            EXPECT_LT(error.Message.size(), 1000u);
        EXPECT_THAT(FormatTableError("t.toml", load.Errors.front()), testing::HasSubstr(c.Expected));
    }
}

// The built-in table's name is its own: a file of another text that takes it plays, but --check refuses it.
TEST(TableFileTest, OnlyTheBuiltInTablesOwnFileMayBeNamedClassic)
{
    const TTableLoad mine = LoadTableText(Replace(Valid(), "\"small\"", "\"classic\""));
    EXPECT_TRUE(mine.Errors.empty());
    ASSERT_EQ(mine.CheckErrors.size(), 1u);
    EXPECT_EQ(
        FormatTableError("t.toml", mine.CheckErrors[0]),
        "t.toml:2:8: error: `name` classic belongs to the built-in table (its best score is that table's); "
        "give this table a name of its own");
    EXPECT_TRUE(LoadTableText(BuiltInTableText()).CheckErrors.empty());
    EXPECT_TRUE(LoadTableText(Valid()).CheckErrors.empty());
}

TEST(TableFileTest, TooManyObjectsIsOneError)
{
    // The array goes before the valid text because in TOML a key written after a table header
    // would belong to that table.
    std::string text = "triggers = [";
    for (int i = 0; i < 100000; ++i)
        text += "{},";
    text += "]\n" + Valid();
    const TTableLoad load = LoadTableText(text);
    // Each empty entry lacks its required keys, so checking them one by one would give at least
    // 100000 errors. Exactly one means that the number of objects is refused before the entries
    // are looked at.
    ASSERT_EQ(load.Errors.size(), 1u);
}
} // namespace

// One cause gives one message: a fault reported where it is read is not reported again by a check that
// leans on the value.
TEST(TableFileTest, OneCauseGivesOneMessage)
{
    const struct
    {
        const char *What;
        std::string Text;
        const char *Expected;
    } cases[] = {
        // The gate of the wrong type is not also "no wall is the gate".
        {"gate of another type", Replace(Valid(), "gate = true", "gate = \"true\""),
         "t.toml:25:8: error: walls[0] (slot 1): `gate` must be true or false"},
        // An object whose index is refused is not also "no object has index" in its group.
        {"index out of range", Replace(Replace(Valid(), "index = 5", "index = 150"), "[5]", "[150]"),
         "t.toml:32:9: error: cylinders[0] (index 150): `index` must be from 0 to 99, not 150"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.What);
        const TTableLoad load = LoadTableText(c.Text);
        std::vector<std::string> errors;
        for (const TTableError &error : load.Errors)
            errors.push_back(FormatTableError("t.toml", error));
        EXPECT_THAT(errors, testing::ElementsAre(c.Expected));
    }
}

/*
 * Checks the editing of a table file as text: each edit changes just the lines it needs, the
 * loader accepts the result, and undo brings back the opened text to the letter. Items are found
 * by key, then selected or passed by index; the edit runs, and text, loaded table and undo history
 * are compared. A refused edit must leave a message, the text untouched and no undo step. Nearly
 * all tests start from `kSmallTable`, whose numbers, order and blank lines the expectations rely
 * on, so a change there reaches far.
 */
#include "studio/pin_studio_table.h"
#include "support/studio_fixture.h"
#include "table/pin_map.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace
{
// The smallest table with one of each kind the edits treat apart, and a group; the comments and the hand-
// written numbers are what an edit must leave alone.
const std::string kSmallTable = "# a small table\n" + StudioTableHead("small") + R"(
[[walls]]
slot = 2
x = -10.0  # written by hand
y = 0
angle = 30
hx = 3
hy = 0.5

[[cylinders]]
index = 3
x = -4
y = 6
radius = 2.1
points = 70

[[huinya]]
index = 0
x = -15
y = -17
corners = [[6, 0], [0, 12], [0, 4]]
kick_from = 1
kick_to = 0
strip_angle = -63
points = 50

[[holes]]
index = 6
x = -16
y = 17
radius = 2
kick_angle = 38
points = 1000

[[kickers]]
index = 14
x = 15
y = 8
hx = 3
hy = 0.9
angle = -38
points = 20

[[speeders]]
index = 7
x = 3
y = 20
hx = 2
hy = 2
angle = 80

[[triggers]]
index = 24
x = 0
y = 10
radius = 2
points = 5000

[[groups]]
members = [3, 24]
)";

// `Entry` counts within the loader's list for the item's kind. The item must therefore be an
// object; a wall's entry belongs to `Walls` and would pick an unrelated object here.
const TObjectDesc &ObjectOf(const TStudioTable &table, size_t item)
{
    return table.Load().Table.Objects[table.Items()[item].Entry];
}

TEST(StudioTable, ListsTheItemsInTheOrderOfTheFileAndTabsThroughThem)
{
    TStudioTable table(kSmallTable);
    ASSERT_TRUE(table.Editable());
    ASSERT_TRUE(table.Load().Errors.empty()) << table.Load().Errors[0].Message;
    std::vector<std::string> keys;
    for (const TSourceItem &item : table.Items())
        keys.push_back(item.Key);
    // The ball, both flippers and the first wall come from the table head, so the wall written in
    // `kSmallTable` is the second of its key, `ItemOf(table, "walls", 1)`.
    EXPECT_THAT(keys, testing::ElementsAre("ball", "flippers", "flippers", "walls", "walls", "cylinders",
                                           "huinya", "holes", "kickers", "speeders", "triggers"));
    // The loader's objects are in the same order, so each item reads its own description.
    EXPECT_EQ(ObjectOf(table, ItemOf(table, "holes")).Index, 6);
    EXPECT_EQ(ObjectOf(table, ItemOf(table, "triggers")).Index, 24);

    // With nothing selected, going forward starts at the first item and going back at the last
    // one; forward from the last wraps to the first.
    table.SelectNext();
    EXPECT_THAT(table.Selection(), testing::ElementsAre(0u));
    table.SelectNext();
    table.SelectNext();
    EXPECT_THAT(table.Selection(), testing::ElementsAre(2u));
    table.SelectPrevious();
    EXPECT_THAT(table.Selection(), testing::ElementsAre(1u));
    table.ClearSelection();
    table.SelectPrevious();
    EXPECT_THAT(table.Selection(), testing::ElementsAre(table.Items().size() - 1));
    table.SelectNext();
    EXPECT_THAT(table.Selection(), testing::ElementsAre(0u));
}

// One edit of one item with the change it should make to the text. Every case becomes a test of
// its own through `StudioEdit`.
struct TEditCase
{
    // Also turned into the test's name, so two cases must differ in more than punctuation.
    const char *Name;
    const char *Key; // the item edited, the Nth of its key
    size_t Nth;
    // Runs with the item already selected. Edits that work on the selection ignore the index;
    // those that set a key take it. Several calls joined by `&&` are several undo steps.
    std::function<bool(TStudioTable &, size_t)> Edit;
    // Empty when the text must stay as it was, which also means that the table must not count as
    // modified.
    std::vector<std::string> Diff; // the lines changed, "-" before, "+" after
};

// A diff spans everything from the first changed line to the last, so moving corner 0 lists
// `kick_from` and `kick_to` on both sides although they stay the same. An arrow step is half a
// unit: four to the right take x from -4 to -2, one down takes y from 6 to 5.5. The kicker's turn
// gives -38 - 330 = -368, written as -8. `SetCorner` and `SetKickEdge` leave the strip alone,
// while `MoveCorner` and `MoveKickEdge` turn it when the kicking edge changes.
const TEditCase kEdits[] = {
    {"arrow keys move one grid step from where the item stands",
     "cylinders",
     0,
     [](TStudioTable &t, size_t) { return t.Nudge(4, 0) && t.Nudge(0, -1); },
     {"-x = -4", "-y = 6", "+x = -2", "+y = 5.5"}},
    {"a move by a vector keeps the hand-written comment and the number it did not change",
     "walls",
     1,
     [](TStudioTable &t, size_t) { return t.MoveBy(b2Vec2(0, 1.25f)); },
     {"-y = 0", "+y = 1.25"}},
    {"a move of the ball's start",
     "ball",
     0,
     [](TStudioTable &t, size_t) { return t.MoveBy(b2Vec2(0.5f, 0)); },
     {"-x = 5", "+x = 5.5"}},
    {"a turn of a hole's kick",
     "holes",
     0,
     [](TStudioTable &t, size_t) { return t.RotateBy(15); },
     {"-kick_angle = 38", "+kick_angle = 53"}},
    {"a turn past 360 degrees wraps",
     "kickers",
     0,
     [](TStudioTable &t, size_t) { return t.RotateBy(-330); },
     {"-angle = -38", "+angle = -8"}},
    {"a radius",
     "cylinders",
     0,
     [](TStudioTable &t, size_t i) { return t.SetNumber(i, "radius", 2.5); },
     {"-radius = 2.1", "+radius = 2.5"}},
    {"half-extents",
     "kickers",
     0,
     [](TStudioTable &t, size_t i) { return t.SetNumber(i, "hx", 4) && t.SetNumber(i, "hy", 0.25); },
     {"-hx = 3", "-hy = 0.9", "+hx = 4", "+hy = 0.25"}},
    {"a wall's angle",
     "walls",
     0,
     [](TStudioTable &t, size_t i) { return t.SetNumber(i, "angle", -12.5); },
     {"-angle = 0", "+angle = -12.5"}},
    {"a huinya's corner changes only its own numbers",
     "huinya",
     0,
     [](TStudioTable &t, size_t i) { return t.SetCorner(i, 1, b2Vec2(0, 10)); },
     {"-corners = [[6, 0], [0, 12], [0, 4]]", "+corners = [[6, 0], [0, 10], [0, 4]]"}},
    {"a huinya's kicking edge in one step",
     "huinya",
     0,
     [](TStudioTable &t, size_t i) { return t.SetKickEdge(i, 0, 2); },
     {"-kick_from = 1", "-kick_to = 0", "+kick_from = 0", "+kick_to = 2"}},
    {"a huinya's corner on its kicking edge turns its strip along the edge",
     "huinya",
     0,
     [](TStudioTable &t, size_t i) { return t.MoveCorner(i, 0, b2Vec2(8, 0)); },
     {"-corners = [[6, 0], [0, 12], [0, 4]]", "-kick_from = 1", "-kick_to = 0", "-strip_angle = -63",
      "+corners = [[8, 0], [0, 12], [0, 4]]", "+kick_from = 1", "+kick_to = 0", "+strip_angle = -56"}},
    {"a huinya's corner off its kicking edge leaves the strip",
     "huinya",
     0,
     [](TStudioTable &t, size_t i) { return t.MoveCorner(i, 2, b2Vec2(1, 5)); },
     {"-corners = [[6, 0], [0, 12], [0, 4]]", "+corners = [[6, 0], [0, 12], [1, 5]]"}},
    {"a huinya's kicking edge moved with its strip along it",
     "huinya",
     0,
     [](TStudioTable &t, size_t i) { return t.MoveKickEdge(i, 2, 1); },
     {"-kick_from = 1", "-kick_to = 0", "-strip_angle = -63", "+kick_from = 2", "+kick_to = 1",
      "+strip_angle = 90"}},
    {"a missing optional key is added under the block",
     "triggers",
     0,
     [](TStudioTable &t, size_t i) { return t.SetFlag(i, "bonus", true); },
     {"+bonus = true"}},
    {"an unchanged value is left as written",
     "walls",
     1,
     [](TStudioTable &t, size_t i) { return !t.SetNumber(i, "x", -10) || t.Text() == kSmallTable; },
     {}},
};

// Needs nothing of its own; it gives the parameterised test a suite to which the cases are
// attached.
class StudioEdit : public testing::TestWithParam<TEditCase>
{
};

TEST_P(StudioEdit, ChangesExactlyTheLinesOfTheEditAndUndoesToTheOpenedText)
{
    const TEditCase &c = GetParam();
    TStudioTable table(kSmallTable);
    // Looked up before the edit and still good inside it, since none of the cases adds or removes
    // an item.
    const size_t target = ItemOf(table, c.Key, c.Nth);
    table.Select(target);
    ASSERT_TRUE(c.Edit(table, target)) << table.LastError();
    EXPECT_EQ(ChangedLines(kSmallTable, table.Text()), c.Diff);
    EXPECT_TRUE(table.Load().Errors.empty()) << table.Load().Errors[0].Message;
    EXPECT_EQ(table.Modified(), !c.Diff.empty());
    // Undoes until nothing is left, because a case may take more than one step, as the two nudges
    // do.
    while (table.Undo())
    {
    }
    EXPECT_EQ(table.Text(), kSmallTable);
    EXPECT_FALSE(table.Modified());
}

INSTANTIATE_TEST_SUITE_P(Edits, StudioEdit, testing::ValuesIn(kEdits),
                         [](const testing::TestParamInfo<TEditCase> &info) {
                             // GoogleTest does not accept spaces or punctuation in a parameter's
                             // name, so each such character becomes an underscore. The cast
                             // matters because `std::isalnum` is undefined for negative values,
                             // which a plain `char` can hold.
                             std::string name = info.param.Name;
                             for (char &ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// The corners turn about the slingshot's position, which is their origin: (6, 0) goes to (0, 6)
// and (0, 12) to (-12, 0). The strip turns by the same angle, -63 + 90 = 27.
TEST(StudioTable, TurnsAHuinyaAboutItsPositionWithItsStrip)
{
    TStudioTable table(kSmallTable);
    const size_t item = ItemOf(table, "huinya");
    table.Select(item);
    ASSERT_TRUE(table.RotateBy(90)) << table.LastError();
    const TObjectDesc &o = ObjectOf(table, item);
    // Compared exactly, not nearly: the corners must be written as clean numbers, without the
    // small remainders that sines and cosines leave.
    EXPECT_EQ(o.Corners[0].x, 0);
    EXPECT_EQ(o.Corners[0].y, 6);
    EXPECT_EQ(o.Corners[1].x, -12);
    EXPECT_EQ(o.Corners[1].y, 0);
    EXPECT_EQ(o.Angle, 27);
    EXPECT_TRUE(table.Load().Errors.empty());
    EXPECT_THAT(table.Text(), testing::HasSubstr("corners = [[0, 6], [-12, 0], [-4, 0]]\n"));
}

TEST(StudioTable, RefusesAValueOutOfRangeWithTheCheckersMessage)
{
    TStudioTable table(kSmallTable);
    const size_t item = ItemOf(table, "cylinders");
    // Each call below is refused for a different reason: a radius too large, a value that is not a
    // number, a position of -4 + 100 = 96 far beyond the right edge, a key that cylinders do not
    // have, and a corner number that is not whole.
    EXPECT_FALSE(table.SetNumber(item, "radius", 25));
    EXPECT_THAT(table.LastError(), testing::HasSubstr("radius"));
    EXPECT_FALSE(table.SetNumber(item, "radius", std::nan("")));
    table.Select(item);
    EXPECT_FALSE(table.MoveBy(b2Vec2(100, 0)));
    EXPECT_THAT(table.LastError(), testing::HasSubstr("outside the table's bounds"));
    EXPECT_FALSE(table.SetNumber(item, "hx", 2));
    EXPECT_FALSE(table.SetNumber(ItemOf(table, "huinya"), "kick_from", 0.5));
    EXPECT_EQ(table.Text(), kSmallTable);
    // Refused edits leave no step behind, or undo would appear to do nothing.
    EXPECT_FALSE(table.CanUndo());
}

// A kind to add and the key under which its block must be written. The two names can differ:
// `Huinya` is written as `slingshots`.
struct TAddCase
{
    TAddKind Kind;
    const char *Key;
};

// A file written with the slingshots' old key is still edited as it stands: its `[[huinya]]` blocks keep
// their key, and a new or copied slingshot goes under `[[slingshots]]` right after the last of them; the file
// then holds both keys and loads.
TEST(StudioTable, EditsAFileOfTheSlingshotsOldKeyAndWritesTheNewOne)
{
    TStudioTable table(kSmallTable);
    const size_t old = ItemOf(table, "huinya");
    ASSERT_TRUE(table.SetNumber(old, "points", 60)) << table.LastError();
    EXPECT_EQ(ChangedLines(kSmallTable, table.Text()),
              (std::vector<std::string>{"-points = 50", "+points = 60"}));
    table.Select(ItemOf(table, "huinya"));
    ASSERT_TRUE(table.DuplicateSelection()) << table.LastError();
    // The selection moves from the original to the copy, which is how the new item is found here
    // and in the tests below.
    const TSourceItem &copy = table.Items()[table.Selection()[0]];
    EXPECT_EQ(copy.Key, "slingshots");
    EXPECT_TRUE(table.Load().Errors.empty()) << table.Load().Errors[0].Message;
    const std::string &text = table.Text();
    // The old block must come first and the new one next. The search for a line starting with `[[`
    // from the old header finds the next block, and it has to be the new one; the `- 1` accounts
    // for the newline in front of it.
    const size_t oldBlock = text.find("[[huinya]]"), newBlock = text.find("[[slingshots]]");
    ASSERT_NE(newBlock, std::string::npos);
    // Nothing between the old block and the new one but the old block itself.
    EXPECT_EQ(text.find("\n[[", oldBlock), newBlock - 1) << text;
    // Both keys load as the same kind, so the loaded table counts two of them whichever way they
    // were written.
    const auto &objects = table.Load().Table.Objects;
    EXPECT_EQ(std::count_if(objects.begin(), objects.end(),
                            [](const TObjectDesc &o) { return o.Kind == KindHuinya; }),
              2);
}

TEST(StudioTable, AddsEachKindWithAFreshNumberAfterTheLastBlockOfItsKind)
{
    const TAddCase cases[] = {{TAddKind::Wall, "walls"},        {TAddKind::Cylinder, "cylinders"},
                              {TAddKind::Hole, "holes"},        {TAddKind::Trigger, "triggers"},
                              {TAddKind::Huinya, "slingshots"}, {TAddKind::Kicker, "kickers"},
                              {TAddKind::Speeder, "speeders"}};
    for (const TAddCase &c : cases)
    {
        SCOPED_TRACE(c.Key);
        TStudioTable table(kSmallTable);
        ASSERT_TRUE(table.Add(c.Kind, b2Vec2(8, -5))) << table.LastError();
        ASSERT_EQ(table.Selection().size(), 1u);
        const TSourceItem &added = table.Items()[table.Selection()[0]];
        EXPECT_EQ(added.Key, c.Key);
        EXPECT_TRUE(table.Load().Errors.empty()) << table.Load().Errors[0].Message;
        // A wall is numbered by `slot` and found in `Walls`, the other kinds by `index` in
        // `Objects`, so the two need different checks. Slot 0 is the free one, with 1 the gate's
        // and 2 taken by the wall in the text.
        if (added.Kind == TItemKind::Wall)
        {
            const TWallDesc &w = table.Load().Table.Walls[added.Entry];
            EXPECT_EQ(w.Slot, 0);
            EXPECT_FALSE(w.Gate);
            EXPECT_EQ(w.X, 8);
        }
        else
        {
            // 0 is the huinya's, 1 the first free.
            EXPECT_EQ(ObjectOf(table, table.Selection()[0]).Index, 1);
            EXPECT_EQ(ObjectOf(table, table.Selection()[0]).Y, -5);
        }
        // The new block directly follows the last block of its kind; every old line stays.
        const std::vector<std::string> diff = ChangedLines(kSmallTable, table.Text());
        ASSERT_FALSE(diff.empty());
        // Adding may only insert lines: a single "-" would mean that something already in the file
        // was rewritten.
        for (const std::string &line : diff)
            EXPECT_EQ(line[0], '+') << line;
        EXPECT_THAT(diff, testing::Contains(std::string("+[[") + c.Key + "]]"));
        // Looks for the header together with its number line, since the header alone would find an
        // older block of the same kind.
        const size_t header =
            table.Text().find(std::string("[[") + c.Key + "]]\n" +
                              (added.Kind == TItemKind::Wall ? "slot = 0\n" : "index = 1\n"));
        ASSERT_NE(header, std::string::npos);
        // The following block must be of another kind, which makes the new one the last of its
        // own. There is one to find in each case, because `[[groups]]` ends the file; the `+ 3`
        // skips the newline and the two brackets.
        const size_t next = table.Text().find("\n[[", header);
        EXPECT_NE(table.Text().substr(next + 3, std::string(c.Key).size()), c.Key);
        ASSERT_TRUE(table.Undo());
        EXPECT_EQ(table.Text(), kSmallTable);
        // Redo has to bring back the same text, number included, and not add the item afresh.
        ASSERT_TRUE(table.Redo());
        EXPECT_EQ(ChangedLines(kSmallTable, table.Text()), diff);
    }
}

TEST(StudioTable, DeletesBlocksWithTheirSpacingAndTheirGroupMembership)
{
    TStudioTable table(kSmallTable);
    table.Select(ItemOf(table, "cylinders"));
    table.Select(ItemOf(table, "speeders"), true);
    // The ball cannot be deleted. Selected together with others it is passed over, and the
    // deletion still succeeds.
    table.Select(ItemOf(table, "ball"), true);
    ASSERT_TRUE(table.DeleteSelection()) << table.LastError();
    EXPECT_TRUE(table.Load().Errors.empty()) << table.Load().Errors[0].Message;
    // Six objects less the cylinder and the speeder. Index 3 has to leave the group as well, as
    // the loader does not accept a member that names no object.
    EXPECT_EQ(table.Load().Table.Objects.size(), 4u);
    EXPECT_THAT(table.Load().Table.Groups, testing::ElementsAre(testing::ElementsAre(24)));
    EXPECT_THAT(table.Text(), testing::HasSubstr("members = [24]\n"));
    EXPECT_THAT(table.Text(), testing::Not(testing::HasSubstr("\n\n\n")));
    EXPECT_THAT(table.Text(), testing::HasSubstr("points = 20\n\n[[triggers]]"));
    // Each deletion is one block with the blank line after it.
    std::string expected = kSmallTable;
    for (const char *block : {"[[cylinders]]\nindex = 3\nx = -4\ny = 6\nradius = 2.1\npoints = 70\n\n",
                              "[[speeders]]\nindex = 7\nx = 3\ny = 20\nhx = 2\nhy = 2\nangle = 80\n\n"})
        expected.erase(expected.find(block), std::string(block).size());
    // 17 is the length of the text replaced, `members = [3, 24]`.
    expected.replace(expected.find("members = [3, 24]"), 17, "members = [24]");
    EXPECT_EQ(table.Text(), expected);
    // The ball and the flippers stay.
    table.ClearSelection();
    // With nothing but a flipper selected there is nothing to delete, so the call is refused. It
    // adds no step either: the one undo below takes back the deletion before it.
    table.Select(ItemOf(table, "flippers"));
    EXPECT_FALSE(table.DeleteSelection());
    ASSERT_TRUE(table.Undo());
    EXPECT_EQ(table.Text(), kSmallTable);
}

TEST(StudioTable, DeletesTheLastBlockOfTheFile)
{
    // The added block ends the file without a newline and has a blank line before it. With no
    // blank line after it to take along, the one before has to go, or the text would end in an
    // empty line.
    TStudioTable table(std::string(kSmallTable) + "\n[[cylinders]]\nindex = 40\nx = 1\ny = 1\nradius = 1");
    table.Select(table.Items().size() - 1);
    ASSERT_TRUE(table.DeleteSelection()) << table.LastError();
    EXPECT_EQ(table.Text(), kSmallTable);
}

TEST(StudioTable, DuplicatesIntoTheSameGroupsOneGridStepAway)
{
    TStudioTable table(kSmallTable);
    table.Select(ItemOf(table, "cylinders"));
    table.Select(ItemOf(table, "walls", 0), true);
    // Both copies are one step. They are selected in the order in which the originals were
    // selected, not in the order of the file, where the wall comes first.
    ASSERT_TRUE(table.DuplicateSelection()) << table.LastError();
    EXPECT_TRUE(table.Load().Errors.empty()) << table.Load().Errors[0].Message;
    ASSERT_EQ(table.Selection().size(), 2u);
    const TObjectDesc &copy = ObjectOf(table, table.Selection()[0]);
    // Index 0 is taken by the slingshot, so 1 is the lowest free. The copy stands half a unit
    // right and down: -4 + 0.5 and 6 - 0.5.
    EXPECT_EQ(copy.Index, 1);
    EXPECT_EQ(copy.X, -3.5f);
    EXPECT_EQ(copy.Y, 5.5f);
    EXPECT_EQ(copy.Radius, 2.1);
    EXPECT_EQ(copy.Points, 70);
    const TWallDesc &wall = table.Load().Table.Walls[table.Items()[table.Selection()[1]].Entry];
    // The first wall is the gate and a table has one `GateSlot`, so its copy becomes an ordinary
    // wall with a free slot and the gate keeps slot 1.
    EXPECT_FALSE(wall.Gate);
    EXPECT_EQ(wall.Slot, 0);
    EXPECT_EQ(table.Load().Table.GateSlot, 1);
    // The copy of member 3 joins at the end of the group. The wall's copy does not, having no
    // index to be named by.
    EXPECT_THAT(table.Load().Table.Groups, testing::ElementsAre(testing::ElementsAre(3, 24, 1)));
    EXPECT_THAT(table.Text(), testing::HasSubstr("members = [3, 24, 1]\n"));
    ASSERT_TRUE(table.Undo());
    EXPECT_EQ(table.Text(), kSmallTable);
}

TEST(StudioTable, MirrorsAsATableMakerDoesByHand)
{
    TStudioTable table(kSmallTable);
    // The order of this list matters: the mirrored copies are selected in the same order, and the
    // checks below pick them by their place in it. For walls the second is taken, since the first
    // is the gate.
    for (const char *key : {"huinya", "holes", "kickers", "speeders", "walls", "cylinders"})
        table.Select(ItemOf(table, key, std::string(key) == "walls" ? 1 : 0), true);
    ASSERT_TRUE(table.MirrorSelection()) << table.LastError();
    EXPECT_TRUE(table.Load().Errors.empty()) << table.Load().Errors[0].Message;
    ASSERT_EQ(table.Selection().size(), 6u);
    // The built-in table's right slingshot is its left one mirrored by hand.
    const TObjectDesc &huinya = ObjectOf(table, table.Selection()[0]);
    // The bounds run from -20 to 20, so the mirror line is x = 0 and -15 becomes 15. Mirroring
    // reverses the sense of the corners, so the last two change places to stay counter-clockwise;
    // the kicking edge then starts at corner 2 instead of 1 to remain the same edge.
    EXPECT_EQ(huinya.X, 15);
    EXPECT_THAT(table.Text(), testing::HasSubstr("x = 15\ny = -17\ncorners = [[-6, 0], [0, 4], [0, 12]]\n"
                                                 "kick_from = 2\nkick_to = 0\nstrip_angle = 63\n"));
    const b2Vec2 *c = huinya.Corners;
    EXPECT_GT(b2Cross(c[1] - c[0], c[2] - c[0]), 0) << "counter-clockwise";
    // A direction is mirrored as 180 minus the angle, so 38 gives 142 and 80 gives 100. A box
    // looks the same after half a turn, so changing the sign is enough: -38 gives 38, and the
    // wall's 30 gives -30.
    EXPECT_EQ(ObjectOf(table, table.Selection()[1]).Angle, 142); // a hole's kick, a direction
    EXPECT_EQ(ObjectOf(table, table.Selection()[2]).Angle, 38);  // a kicker, a box
    EXPECT_EQ(ObjectOf(table, table.Selection()[3]).Angle, 100); // a speeder's push, a direction
    const TWallDesc &wall = table.Load().Table.Walls[table.Items()[table.Selection()[4]].Entry];
    EXPECT_EQ(wall.X, 10);
    EXPECT_EQ(wall.Angle, -30);
    EXPECT_EQ(ObjectOf(table, table.Selection()[5]).X, 4);
    // The mirrored bumper scores with the original.
    const int32_t bumper = ObjectOf(table, table.Selection()[5]).Index;
    EXPECT_THAT(table.Load().Table.Groups[0], testing::Contains(bumper));
    ASSERT_TRUE(table.Undo());
    EXPECT_EQ(table.Text(), kSmallTable);
}

TEST(StudioTable, MirrorsAcrossTheCentreOfUnevenBounds)
{
    std::string text = kSmallTable;
    // With the edges at -20 and 30 the centre is x = 5, and the cylinder at -4 lands at 2 * 5 + 4
    // = 14. A mirror about 0 would put it at 4.
    text.replace(text.find("right = 20"), 10, "right = 30");
    TStudioTable table(text);
    table.Select(ItemOf(table, "cylinders"));
    ASSERT_TRUE(table.MirrorSelection()) << table.LastError();
    EXPECT_EQ(ObjectOf(table, table.Selection()[0]).X, 14);
}

TEST(StudioTable, EditsScoreGroupMembership)
{
    TStudioTable table(kSmallTable);
    ASSERT_TRUE(table.SetGroupMember(0, 6, true)) << table.LastError();
    EXPECT_THAT(table.Text(), testing::HasSubstr("members = [3, 24, 6]\n"));
    ASSERT_TRUE(table.SetGroupMember(0, 3, false)) << table.LastError();
    EXPECT_THAT(table.Text(), testing::HasSubstr("members = [24, 6]\n"));
    // Taking out the last member leaves the group in place with an empty list, so that it can be
    // filled again; only `DeleteGroup` removes the block.
    ASSERT_TRUE(table.SetGroupMember(0, 6, false)) << table.LastError();
    ASSERT_TRUE(table.SetGroupMember(0, 24, false)) << table.LastError();
    EXPECT_THAT(table.Text(), testing::HasSubstr("members = []\n"));
    ASSERT_TRUE(table.SetGroupMember(0, 14, true)) << table.LastError();
    EXPECT_THAT(table.Text(), testing::HasSubstr("members = [14]\n"));
    // No object has index 55. The refusal does not count among the steps redone below.
    EXPECT_FALSE(table.SetGroupMember(0, 55, true));
    ASSERT_TRUE(table.AddGroup({6, 7})) << table.LastError();
    EXPECT_THAT(table.Load().Table.Groups,
                testing::ElementsAre(testing::ElementsAre(14), testing::ElementsAre(6, 7)));
    EXPECT_TRUE(table.Load().Errors.empty());
    ASSERT_TRUE(table.DeleteGroup(0)) << table.LastError();
    EXPECT_THAT(table.Load().Table.Groups, testing::ElementsAre(testing::ElementsAre(6, 7)));
    // Deleting the first group takes its spacing along: a single blank line remains before the
    // other, and the file still ends in one newline.
    EXPECT_THAT(table.Text(), testing::EndsWith("points = 5000\n\n[[groups]]\nmembers = [6, 7]\n"));
    while (table.Undo())
    {
    }
    EXPECT_EQ(table.Text(), kSmallTable);
    int redone = 0;
    while (table.Redo())
        ++redone;
    // Five changes of members, one group added and one deleted make seven steps.
    EXPECT_EQ(redone, 7);
    EXPECT_THAT(table.Load().Table.Groups, testing::ElementsAre(testing::ElementsAre(6, 7)));
}

// A click on an item with a group chosen: an object joins or leaves, each click one step that changes only
// the group's line; what the checker refuses as a member is refused with its words.
TEST(StudioTable, AClickTogglesAnObjectsMembershipOfTheChosenGroup)
{
    const struct
    {
        const char *Key;
        const char *Members; // the line after the click; empty: refused
        const char *Refusal;
    } cases[] = {
        {"kickers", "members = [3, 24, 14]", ""},
        {"cylinders", "members = [24]", ""},
        {"triggers", "members = [3]", ""},
        {"huinya", "members = [3, 24, 0]", ""},
        {"walls", "", "groups[0]: a wall has no `index`; members name the `index` of cylinders, holes"},
        {"ball", "", "groups[0]: a ball has no `index`"},
        {"flippers", "", "groups[0]: a flipper has no `index`"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.Key);
        TStudioTable table(kSmallTable);
        const size_t item = ItemOf(table, c.Key);
        const bool done = table.ToggleGroupMember(0, item);
        // The refused cases end here: message, text and history are checked, and the rest of the
        // loop is about clicks that took effect.
        if (c.Members[0] == '\0')
        {
            EXPECT_FALSE(done);
            EXPECT_THAT(table.LastError(), testing::StartsWith(c.Refusal));
            EXPECT_EQ(table.Text(), kSmallTable);
            EXPECT_FALSE(table.CanUndo());
            continue;
        }
        ASSERT_TRUE(done) << table.LastError();
        EXPECT_THAT(ChangedLines(kSmallTable, table.Text()),
                    testing::ElementsAre("-members = [3, 24]", std::string("+") + c.Members));
        // Its members are outlined: the group's objects in the order of the file.
        std::vector<size_t> members;
        // Works out the expected items independently, from the loaded group's indexes. These four
        // kinds are the ones that the cases can put into the group. Sorting gives the order of the
        // file, because items are numbered in that order.
        for (const char *key : {"cylinders", "huinya", "kickers", "triggers"})
            for (const int32_t index : table.Load().Table.Groups[0])
                if (ObjectOf(table, ItemOf(table, key)).Index == index)
                    members.push_back(ItemOf(table, key));
        std::sort(members.begin(), members.end());
        EXPECT_EQ(table.GroupMemberItems(0), members);
        // The same click again takes it back out (or, a member taken out, back in at the end); each click is
        // one step.
        ASSERT_TRUE(table.ToggleGroupMember(0, item)) << table.LastError();
        // Order is left open here: cylinder 3, taken out and put back, ends up behind 24.
        EXPECT_THAT(table.Load().Table.Groups[0], testing::UnorderedElementsAre(3, 24));
        ASSERT_TRUE(table.Undo());
        ASSERT_TRUE(table.Undo());
        EXPECT_EQ(table.Text(), kSmallTable);
        EXPECT_FALSE(table.CanUndo());
    }
    TStudioTable table(kSmallTable);
    // The table has one group, number 0, so 1 is the first that does not exist: toggling is
    // refused and asking for its members gives none.
    EXPECT_FALSE(table.ToggleGroupMember(1, ItemOf(table, "cylinders")));
    EXPECT_EQ(table.LastError(), "no such score group");
    EXPECT_TRUE(table.GroupMemberItems(1).empty());
}

// A new group beyond the most a table holds is refused as the loader refuses the file.
TEST(StudioTable, ANewGroupBeyondTheMostIsRefusedWithTheLoadersMessage)
{
    std::string text = kSmallTable;
    // Starts at 1 because `kSmallTable` already has a group, so the text ends with exactly
    // `kMaxGroups`, which still loads.
    for (int g = 1; g < kMaxGroups; ++g)
        text += "\n[[groups]]\nmembers = [3]\n";
    TStudioTable table(text);
    ASSERT_TRUE(table.Load().Errors.empty());
    EXPECT_FALSE(table.AddGroup({}));
    EXPECT_EQ(table.LastError(), "`groups` has 101 entries; at most 100 are accepted");
    EXPECT_EQ(table.Text(), text);
    // What the loader says of such a file.
    TStudioTable over(text + "\n[[groups]]\nmembers = [3]\n");
    ASSERT_FALSE(over.Load().Errors.empty());
    // Compares the two messages directly, so that the edit and the loader cannot come to word the
    // limit differently.
    EXPECT_EQ(over.Load().Errors.front().Message, table.LastError());
}

TEST(StudioTable, ADragIsOneStepSnappedToTheGridUnlessFree)
{
    TStudioTable table(kSmallTable);
    const size_t cylinder = ItemOf(table, "cylinders");
    table.Select(cylinder);
    table.Select(ItemOf(table, "triggers"), true);
    table.BeginGesture();
    // Each call gives the whole distance from where the gesture began, not from the call before.
    // Only the last counts: 2.2 snaps to 2 and 0.3 to 0.5, taking the cylinder from (-4, 6) to
    // (-2, 6.5). Were the calls added up, it would have moved by more than 4.
    for (float dx : {0.1f, 0.7f, 1.3f, 2.2f})
        ASSERT_TRUE(table.MoveFromGestureStart(b2Vec2(dx, 0.3f), false)) << table.LastError();
    table.EndGesture();
    EXPECT_EQ(ObjectOf(table, cylinder).X, -2);
    EXPECT_EQ(ObjectOf(table, cylinder).Y, 6.5f);
    // The trigger keeps its place beside the cylinder.
    EXPECT_EQ(ObjectOf(table, ItemOf(table, "triggers")).X, 2);
    // A second gesture is a step of its own and starts from where the first one ended. Being free
    // it does not snap: -2 + 0.3 = -1.7.
    table.BeginGesture();
    ASSERT_TRUE(table.MoveFromGestureStart(b2Vec2(0.3f, 0), true));
    table.EndGesture();
    EXPECT_EQ(ObjectOf(table, cylinder).X, -1.7f);
    ASSERT_TRUE(table.Undo());
    EXPECT_EQ(ObjectOf(table, cylinder).X, -2);
    ASSERT_TRUE(table.Undo());
    EXPECT_EQ(table.Text(), kSmallTable);
    // Undo keeps the selection, so that the dragged items can be dragged again at once.
    EXPECT_THAT(table.Selection(), testing::ElementsAre(cylinder, ItemOf(table, "triggers")));
    EXPECT_FALSE(table.Undo());
    ASSERT_TRUE(table.Redo());
    ASSERT_TRUE(table.Redo());
    EXPECT_EQ(ObjectOf(table, cylinder).X, -1.7f);
    EXPECT_FALSE(table.Redo());
}

TEST(StudioTable, AFileThatIsNotTomlIsNotEdited)
{
    // The second header lacks a bracket, so there is no document to edit: no items are listed and
    // even adding one is refused.
    TStudioTable table("format = 1\n[[walls]\n");
    EXPECT_FALSE(table.Editable());
    EXPECT_FALSE(table.Load().Errors.empty());
    EXPECT_TRUE(table.Items().empty());
    EXPECT_FALSE(table.Add(TAddKind::Cylinder, b2Vec2(0, 0)));
}
} // namespace

namespace
{
// Files the studio did not write: every edit either works and reads back, or is refused; none crashes.
struct THostileText
{
    const char *Name;
    std::string Text;
    // Whether the studio takes the text for editing at all. That is not the same as loading
    // without errors: two objects with one index can still be edited, which is how such a file
    // gets mended.
    bool Editable;
};

TEST(StudioTable, EditsOrRefusesWhatAHandWrittenFileHolds)
{
    // A hundred triggers with indexes of their own, 30 to 129, so that only their number is at
    // fault and not a repeated index.
    std::string crowded = kSmallTable;
    for (int i = 30; i < 130; ++i)
        crowded += "\n[[triggers]]\nindex = " + std::to_string(i) + "\nx = 0\ny = 0\nradius = 1\n";
    const std::string base = kSmallTable;
    const THostileText texts[] = {
        {"an inline ball and inline cylinders",
         [&] {
             std::string t = base;
             // 21 is the length of the three lines replaced, newlines included.
             t.replace(t.find("[ball]\nx = 5\ny = -23\n"), 21, "ball = { x = 5, y = -23 }\n");
             return t + "\ncylinders = [{ index = 40, x = 1, y = 1, radius = 1 }]\n";
         }(),
         true},
        {"a dotted ball",
         [&] {
             std::string t = base;
             t.replace(t.find("[ball]\nx = 5\ny = -23\n"), 21, "");
             // Dotted keys belong to the top of the document only before the first table header,
             // so they go in front of everything else.
             return "ball.x = 5\nball.y = -23\n" + t;
         }(),
         true},
        {"two objects with one index", base + "\n[[cylinders]]\nindex = 3\nx = 9\ny = 9\nradius = 1\n", true},
        {"a cylinder without x", base + "\n[[cylinders]]\nindex = 41\ny = 9\nradius = 1\n", true},
        {"more objects than a table holds", crowded, false},
        {"a file over 1 MB", base + "#" + std::string(kMaxTableFileBytes, 'x') + "\n", false},
        {"broken syntax", "format = 1\n[[walls]\n", false},
    };
    for (const THostileText &c : texts)
    {
        SCOPED_TRACE(c.Name);
        TStudioTable table(c.Text);
        EXPECT_EQ(table.Editable(), c.Editable);
        // The list of items stays the same throughout the loop, because every edit that succeeds
        // is undone before the next.
        for (size_t item = 0; item < table.Items().size(); ++item)
        {
            table.Select(item);
            // A copy, as the edits below change the table's text.
            const std::string before = table.Text();
            // Each edit is tried on every item, whether it fits or not: setting a radius on a wall
            // or a corner on a ball must be refused, not crash.
            const std::function<bool()> edits[] = {
                [&] { return table.Nudge(1, 1); },
                [&] { return table.RotateBy(10); },
                [&] { return table.SetNumber(item, "radius", 1.25); },
                [&] { return table.SetNumber(item, "x", 2); },
                [&] { return table.SetCorner(item, 0, b2Vec2(1, 0)); },
                [&] { return table.DuplicateSelection(); },
                [&] { return table.MirrorSelection(); },
                [&] { return table.DeleteSelection(); },
            };
            for (const auto &edit : edits)
            {
                if (edit())
                {
                    // Success has to mean a change here, so the values set above should differ
                    // from those the texts hold; setting a number to what it already is could
                    // succeed with the text unchanged.
                    EXPECT_NE(table.Text(), before);
                    ASSERT_TRUE(table.Undo());
                }
                else
                    EXPECT_FALSE(table.LastError().empty());
                EXPECT_EQ(table.Text(), before);
                // Duplicating, mirroring and deleting change the selection, and the next edit must
                // start from this item again.
                table.Select(item);
            }
        }
        EXPECT_EQ(table.Text(), c.Text);
    }
}

TEST(StudioTable, RefusesADegenerateSlingshot)
{
    TStudioTable table(kSmallTable);
    const size_t item = ItemOf(table, "huinya");
    // On the line between the other two corners, and on top of one of them.
    EXPECT_FALSE(table.SetCorner(item, 2, b2Vec2(3, 6)));
    // (3, 6) is the middle of the edge from (6, 0) to (0, 12). The three corners then enclose no
    // area, so they have no sense of turning and fail the counter-clockwise check.
    EXPECT_THAT(table.LastError(), testing::HasSubstr("counter-clockwise"));
    EXPECT_FALSE(table.SetCorner(item, 2, b2Vec2(6, 0)));
    EXPECT_THAT(table.LastError(), testing::HasSubstr("apart"));
    // A kicking edge needs two corners, each of the three.
    EXPECT_FALSE(table.SetKickEdge(item, 1, 1));
    EXPECT_THAT(table.LastError(), testing::HasSubstr("two different corners"));
    // Corners are numbered 0 to 2, so 3 is just past the end, as -1 below is just before the
    // start. A cylinder has no corners and so no edge to choose.
    EXPECT_FALSE(table.SetKickEdge(item, 0, 3));
    EXPECT_FALSE(table.SetKickEdge(ItemOf(table, "cylinders"), 0, 1));
    // The handles' edits refuse the same, with the strip they would have turned.
    EXPECT_FALSE(table.MoveCorner(item, 0, b2Vec2(0, 4)));
    EXPECT_THAT(table.LastError(), testing::HasSubstr("apart"));
    EXPECT_FALSE(table.MoveCorner(item, 3, b2Vec2(1, 1)));
    EXPECT_FALSE(table.MoveKickEdge(item, 1, 1));
    EXPECT_FALSE(table.MoveKickEdge(item, -1, 1));
    EXPECT_FALSE(table.MoveKickEdge(ItemOf(table, "cylinders"), 0, 1));
    // One check for all the refusals above: none may leave part of its change behind, such as a
    // turned strip without the moved corner.
    EXPECT_EQ(table.Text(), kSmallTable);
}
} // namespace

namespace
{
TEST(StudioTable, EditsTheTablesFrame)
{
    TStudioTable table(kSmallTable);
    // Frame numbers are addressed by section and key, without an item or a selection.
    ASSERT_TRUE(table.SetFrameNumber("bounds", "left", -21.5)) << table.LastError();
    ASSERT_TRUE(table.SetFrameNumber("upper", "view", -48)) << table.LastError();
    EXPECT_EQ(table.Load().Table.Left, -21.5f);
    EXPECT_EQ(table.Load().Table.Upper.View, -48);
    std::string expected = kSmallTable;
    // Both texts replaced are 10 characters long, and the rest of the file must come through
    // unchanged.
    expected.replace(expected.find("left = -20"), 10, "left = -21.5");
    expected.replace(expected.find("view = -50"), 10, "view = -48");
    EXPECT_EQ(table.Text(), expected);
    // The checker's own refusals: the lower part's top below the upper part's bottom, a left edge past the
    // right one, and a key the frame does not have.
    EXPECT_FALSE(table.SetFrameNumber("lower", "top", 10));
    EXPECT_THAT(table.LastError(), testing::HasSubstr("at most the lower part's `top`"));
    // 30 lies beyond the right edge at 20.
    EXPECT_FALSE(table.SetFrameNumber("bounds", "left", 30));
    EXPECT_FALSE(table.SetFrameNumber("bounds", "middle", 0));
    // Two undos for the two accepted changes reach the opened text, so the three refusals in
    // between added no steps.
    ASSERT_TRUE(table.Undo());
    ASSERT_TRUE(table.Undo());
    EXPECT_EQ(table.Text(), kSmallTable);
}
} // namespace

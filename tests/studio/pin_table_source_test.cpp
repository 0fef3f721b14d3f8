/*
 * Checks the text side of the studio: numbers become text, a parsed value leads back to its place
 * in the source, and edits replace just that place. Edits are made against the old text and
 * applied together, so later offsets have to be mapped. The last tests go through a whole table
 * and through a rename, comparing the complete text wherever an untouched byte could change.
 */
#include "studio/pin_studio_table.h"
#include "studio/pin_table_source.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>

namespace
{
TEST(TableSource, WritesNumbersInTheirShortestFormThatReadsBack)
{
    const std::pair<float, const char *> floats[] = {
        {0.1f, "0.1"},    {-17.9f, "-17.9"},   {5, "5"},
        {-0.0f, "0"},     {0.5f, "0.5"},       {1e-4f, "0.0001"},
        {1000, "1000"},   {-63.43f, "-63.43"}, {16777216.0f, "16777216"},
        {1e-7f, "1e-07"}, {3e20f, "3e+20"}};
    for (const auto &[value, text] : floats)
        EXPECT_EQ(FloatText(value), text);
    EXPECT_EQ(DoubleText(2.1), "2.1");
    EXPECT_EQ(DoubleText(-0.0), "0");
    EXPECT_EQ(DoubleText(1.0 / 3), "0.3333333333333333");
    // Every float of the world's range reads back to itself through TOML's (and the loader's) double.
    for (int step = -2000000; step <= 2000000; step += 7)
    {
        // Covers -1000 to 1000 in steps of 0.0035. No step is 0, so a failed from_chars, which
        // leaves read at 0, cannot pass as a match.
        const float value = step * 0.0005f;
        const std::string text = FloatText(value);
        double read = 0;
        std::from_chars(text.data(), text.data() + text.size(), read);
        ASSERT_EQ(static_cast<float>(read), value) << text;
    }
}

TEST(TableSource, FindsValuesByLettersNotBytes)
{
    // Letters of two, three and four bytes before a value on the same line, and a shielded one.
    const std::string text = "[t]\nv = { s = \"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB1\xD0\x96\", x = 5 }\n";
    // The four letters in the string take 11 bytes, so a column counted in letters but used as
    // bytes would put the edit 7 bytes too early.
    TTableSource source;
    ASSERT_TRUE(source.Parse(text));
    const toml::node *x = source.Root()["t"]["v"]["x"].node();
    ASSERT_NE(x, nullptr);
    const std::string edited = ApplyEdits(text, {source.Replace(*x, "6.5")});
    EXPECT_EQ(edited, "[t]\nv = { s = \"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB1\xD0\x96\", x = 6.5 }\n");
}

TEST(TableSource, MapsOffsetsAcrossEdits)
{
    // Each edit is a start, an end and the new text, in offsets of the old text and in no
    // particular order. Offset 6 loses 1 to the deletion, gains 1 from abc and 2 from the
    // insertion at 6 itself, which gives 8.
    const std::vector<TTextEdit> edits = {{2, 4, "abc"}, {6, 6, "zz"}, {0, 1, ""}};
    EXPECT_EQ(ApplyEdits("0123456789", edits), "1abc45zz6789");
    EXPECT_EQ(MapOffset(edits, 1), 0u);
    EXPECT_EQ(MapOffset(edits, 4), 4u);
    EXPECT_EQ(MapOffset(edits, 6), 8u);
    EXPECT_EQ(MapOffset(edits, 9), 11u);
}

TEST(TableSource, KeepsTheFilesLineBreaksAndItsLastLineWithoutOne)
{
    const std::string text = "format = 1\r\nname = \"crlf\"\r\n[ball]\r\nx = 5\r\ny = -23\r\n"
                             "[[triggers]]\r\nindex = 1\r\nx = 0\r\ny = 0\r\nradius = 1";
    TStudioTable table(text);
    ASSERT_TRUE(table.Editable());
    const size_t trigger = table.Items().size() - 1;
    ASSERT_EQ(table.Items()[trigger].Key, "triggers");
    // The last line has no line break, so one must be added before the new key, in the file's own
    // CRLF form.
    ASSERT_TRUE(table.SetFlag(trigger, "bonus", true)) << table.LastError();
    EXPECT_EQ(table.Text(), text + "\r\nbonus = true\r\n");
    ASSERT_TRUE(table.SetNumber(0, "x", 7)) << table.LastError();
    EXPECT_THAT(table.Text(), testing::HasSubstr("[ball]\r\nx = 7\r\ny = -23\r\n"));
}

// A copy saved under a new name: only the top-level name's value changes, however it is written, and
// nothing that only looks like it.
TEST(TableSource, WithTableNameSetsTheTopLevelNameWhereItStands)
{
    const std::pair<const char *, const char *> cases[] = {
        {"name = \"spire\"\n", "name = \"mine\"\n"},
        {"name='spire' # the name\n", "name=\"mine\" # the name\n"},
        {"# name = \"spire\"\ntitle = 'name = \"spire\"'\nname = \"spire\"\n",
         "# name = \"spire\"\ntitle = 'name = \"spire\"'\nname = \"mine\"\n"},
        {"title = \"x\"\n[ball]\nname = \"spire\"\n", "title = \"x\"\n[ball]\nname = \"spire\"\n"},
        {"name = 5\n", "name = 5\n"},
        {"name = \"unclosed\n", "name = \"unclosed\n"},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(WithTableName(text, "mine"), expected) << text;
    // A quote and a backslash in the new name are escaped, or the first would end the string
    // early.
    EXPECT_EQ(WithTableName("name = \"a\"\n", "q\"\\"), "name = \"q\\\"\\\\\"\n");
}
} // namespace

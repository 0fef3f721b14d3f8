#include "table/pin_table_file.h"
#include "table/pin_toml_syntax.h"

#include <gtest/gtest.h>

#include <string>

// The common slips of a hand-written table read in plain words, each at the place of the slip, through the
// loader as --check shows them; the parser's own words stay for the rest.
TEST(PinTomlSyntax, CommonSlipsReadInPlainWordsAtTheSlip)
{
    const struct
    {
        const char *What;
        const char *Text;
        const char *Expected;
    } cases[] = {
        {"unclosed string", "format = 1\nname = \"small\ntitle = \"x\"\n",
         "2:8: TOML syntax: this string is not closed: its \" has no partner before the end of the line"},
        {"unclosed literal string", "format = 1\ntitle = 'a # b\n",
         "2:9: TOML syntax: this string is not closed: its ' has no partner before the end of the line"},
        {"table header without its ]", "format = 1\n[bounds\nleft = 1\n",
         "2:8: TOML syntax: a `]` is missing here to close the table header"},
        {"array-of-tables header without its ]]", "format = 1\n[[walls]  \nslot = 1\n",
         "2:9: TOML syntax: a `]]` is missing here to close the array-of-tables header"},
        {"array without its ]",
         "format = 1\ncorners = [[6, 0], [0, 12], [0, 4]  # the triangle\n\nkick_from = 1\n",
         "2:35: TOML syntax: a `]` is missing here to close the array (or a `,` before the next value)"},
        {"integer too large", "format = 1\npoints = 99999999999999999999\n",
         "2:10: TOML syntax: the integer 99999999999999999999 is too large; integers run from "
         "-9223372036854775808 to 9223372036854775807"},
        {"float too large", "format = 1\n[bounds]\nleft = -1e999\n",
         "3:8: TOML syntax: the number -1e999 is too large for a floating-point number"},
        // Not one of the slips: the parser's words and place.
        {"a control character inside a string", "format = 1\nname = \"a\x01b\"\n",
         "2:10: TOML syntax: Error while parsing string: unescaped control characters other than TAB "
         "(U+0009) "
         "are explicitly prohibited"},
        {"a missing value", "format = 1\nname =\n",
         "2:7: TOML syntax: Error while parsing key-value pair: expected value, saw '\\n'"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.What);
        const TTableLoad load = LoadTableText(c.Text);
        ASSERT_EQ(load.Errors.size(), 1u);
        const TTableError &e = load.Errors[0];
        EXPECT_EQ(std::to_string(e.Line) + ":" + std::to_string(e.Column) + ": " + e.Message, c.Expected);
    }
}

// A place outside the text, or a line that is not ASCII (where the parser's columns count letters), keeps
// the parser's error as it is.
TEST(PinTomlSyntax, PlacesItCannotReadKeepTheParsersWords)
{
    const char *description = "Error while parsing table header: expected ']', saw '\\n'";
    for (const auto &[text, line] : {std::pair{"[bounds\n", 5}, std::pair{"[b\xC3\xA9\n", 1}})
    {
        const TTableError e = PlainSyntaxError(text, line, 3, description);
        EXPECT_EQ(e.Line, line);
        EXPECT_EQ(e.Column, 3);
        EXPECT_EQ(e.Message, std::string("TOML syntax: ") + description);
    }
}

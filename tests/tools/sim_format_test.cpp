#include "tools/sim_format.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(FormatText, WritesTheWholeTextShortOrPastItsBuffer)
{
    EXPECT_EQ(FormatText("%s %d %.2f", "ball", 3, 0.125), "ball 3 0.12");
    EXPECT_EQ(FormatText("%s", ""), "");
    const std::string name(1000, 'n');
    EXPECT_EQ(FormatText("%s:%d", name.c_str(), 7), name + ":7");
    // A finite number at full width: the report writes its figures this way and must not lose digits.
    const std::string huge = FormatText("%.*f", 2, 1e300);
    EXPECT_EQ(huge.size(), 304u);
    EXPECT_EQ(huge.substr(huge.size() - 3), ".00");
}
} // namespace

/*
 * Replaces one piece of a fixture's text; a missing piece is a non-fatal failure returning the
 * text unchanged.
 */
#include "support/replace_text.h"

#include <gtest/gtest.h>

std::string Replace(std::string text, const std::string &from, const std::string &to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

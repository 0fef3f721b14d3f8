/*
 * Reads the text of a balance run into a TBalanceResults, one tab-separated record per line, and
 * looks up heat counts by world point. The parser checks each line as it comes and builds a
 * private copy, which replaces the caller's results only once the whole text has proved sound.
 * Order matters: the version line comes first, a touched line follows its stuck line, cells follow
 * the heat line, and the end line closes the text.
 */
#include "studio/pin_balance_results.h"

#include "engine/eng_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace
{
// Empty fields are kept, so a, tab, tab, b gives three, and even an empty line gives one, which
// makes f[0] valid in the parser. The views point into the caller's text and must not outlive it.
std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    for (size_t start = 0;;)
    {
        const size_t tab = line.find('\t', start);
        fields.push_back(
            line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            return fields;
        start = tab + 1;
    }
}

// The number must fill the field: "12x", an empty field, a leading space or a value too large for
// T all fail.
template <typename T> bool Whole(std::string_view text, T &value)
{
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// from_chars also accepts "inf" and "nan", which would spoil the grid's geometry, hence the finite
// check.
bool Real(std::string_view text, double &value)
{
    return Whole(text, value) && std::isfinite(value);
}

bool Element(std::string_view kind, std::string_view index, TBalanceElement &element)
{
    element.Kind = std::string(kind);
    return !kind.empty() && Whole(index, element.Index) && element.Index >= 0;
}
} // namespace

// Floor, not a plain cast, which would pull a point just left of the grid (-0.5) into column 0.
// The range is tested on the doubles before any cast, in a form that NaN fails too. With Left -25
// and Scale 4, x = -24.6 gives 1.6, so column 1.
int64_t TBalanceHeat::At(double x, double y) const
{
    const double column = std::floor((x - Left) * Scale), row = std::floor((Top - y) * Scale);
    if (!(column >= 0 && column < Width && row >= 0 && row < Height))
        return 0;
    return Counts[static_cast<size_t>(row) * static_cast<size_t>(Width) + static_cast<size_t>(column)];
}

bool ParseBalanceResults(const std::string &text, TBalanceResults &results, std::string &error)
{
    TBalanceResults read;
    bool ended = false, heat = false;
    size_t lineNumber = 0;
    // Captures lineNumber by reference, so the message names the line reached when it is called.
    const auto fail = [&](const char *why) {
        error = "balance results line " + std::to_string(lineNumber) + ": " + why;
        return false;
    };
    for (size_t start = 0; start < text.size();)
    {
        const size_t end = text.find('\n', start);
        // Even the last line needs its newline; without one, a number cut short could pass for a
        // whole one.
        if (end == std::string::npos)
        {
            ++lineNumber;
            return fail("cut off");
        }
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        ++lineNumber;
        if (ended)
            return fail("after the end");
        const std::vector<std::string_view> f = Fields(line);
        const std::string_view what = f[0];
        if (lineNumber == 1)
        {
            if (line != "pinclimb-balance 1")
                return fail("not balance results of this version");
            continue;
        }
        if (what == "end" && f.size() == 1)
            ended = true;
        else if (what == "games" && f.size() == 2)
        {
            if (!Whole(f[1], read.Games) || read.Games < 0)
                return fail("a bad count of games");
        }
        else if (what == "figure" && f.size() == 6)
        {
            if (f[5] != "pass" && f[5] != "miss")
                return fail("a figure neither passes nor misses");
            read.Figures.push_back(
                {std::string(f[1]), std::string(f[2]), std::string(f[3]), std::string(f[4]), f[5] == "pass"});
        }
        else if (what == "stuck" && f.size() == 4)
        {
            TBalanceStuck stuck;
            if (!Whole(f[1], stuck.Balls) || stuck.Balls < 1 || !Real(f[2], stuck.X) || !Real(f[3], stuck.Y))
                return fail("a bad stuck place");
            read.Stuck.push_back(std::move(stuck));
        }
        else if (what == "touched" && f.size() == 4)
        {
            TBalanceElement element;
            int64_t balls = 0;
            // The element belongs to the latest stuck line, so one must have come before.
            if (read.Stuck.empty() || !Element(f[1], f[2], element) || !Whole(f[3], balls) || balls < 1)
                return fail("a bad element touched");
            read.Stuck.back().Touched.push_back({std::move(element), balls});
        }
        else if (what == "never" && f.size() == 3)
        {
            TBalanceElement element;
            if (!Element(f[1], f[2], element))
                return fail("a bad element never hit");
            read.NeverHit.push_back(std::move(element));
        }
        else if (what == "heat" && f.size() == 6)
        {
            TBalanceHeat &h = read.Heat;
            // The sides are bounded before the grid is allocated: at most 4096 x 4096 counts of 8
            // bytes, 128 MiB. A second heat line is refused.
            if (heat || !Whole(f[1], h.Width) || !Whole(f[2], h.Height) || h.Width < 1 || h.Height < 1 ||
                h.Width > kMaxBalanceHeatSide || h.Height > kMaxBalanceHeatSide || !Real(f[3], h.Scale) ||
                !(h.Scale > 0) || !Real(f[4], h.Left) || !Real(f[5], h.Top))
                return fail("a bad heat grid");
            // Starts every cell at 0, so cells without a line of their own count as unvisited.
            h.Counts.assign(static_cast<size_t>(h.Width) * static_cast<size_t>(h.Height), 0);
            heat = true;
        }
        else if (what == "cell" && f.size() == 3)
        {
            size_t cell = 0;
            int64_t count = 0;
            // The cell number runs row by row through the grid: in a grid 100 wide, cell 205 is
            // row 2, column 5.
            if (!heat || !Whole(f[1], cell) || cell >= read.Heat.Counts.size() || !Whole(f[2], count) ||
                count < 0)
                return fail("a bad heat cell");
            read.Heat.Counts[cell] = count;
            read.Heat.Most = std::max(read.Heat.Most, count);
        }
        else
            return fail("not a line of balance results");
    }
    if (lineNumber == 0)
        return fail("empty");
    // Whole lines without the end line mean the writer stopped early.
    if (!ended)
        return fail("cut off");
    results = std::move(read);
    return true;
}

bool ReadBalanceResults(const std::string &path, TBalanceResults &results, std::string &error)
{
    std::string text;
    if (!ReadRegularFile(path, kMaxBalanceBytes, text, error))
        return false;
    return ParseBalanceResults(text, results, error);
}

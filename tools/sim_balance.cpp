/*
 * Turns a report's totals into text, one tab-separated record per line, appended to a single
 * string in a fixed order. Figure values and targets pass through a filter that keeps them within
 * one field, and fractional numbers through a formatter that loses no precision. A "touched" line
 * names no place, so it belongs to the nearest "stuck" line above it.
 */
#include "tools/sim_balance.h"

#include "table/pin_table_file.h"
#include "tools/sim_summary.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace
{
// A text field: a tab or line break would split the line.
std::string Field(std::string text)
{
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return text;
}

// Seventeen significant digits are enough to read back the same double; 0.1 is written as
// 0.10000000000000001.
std::string Number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}
} // namespace

std::string BalanceText(const TTableDesc &table, const TReportTotals &totals)
{
    std::string out = "pinclimb-balance 1\n";
    out += "games\t" + std::to_string(totals.Games.size()) + "\n";
    for (const TSummaryFigure &f : SummaryFigures(table, totals))
        out += std::string("figure\t") + f.Key + "\t" + f.Name + "\t" + Field(f.Value) + "\t" +
               Field(f.Target) + "\t" + (f.Pass ? "pass" : "miss") + "\n";
    for (const TStuckPlace &p : StuckPlaces(totals.Stuck))
    {
        // Dividing the sums by the balls gives the mean position: a SumX of 30 over 4 balls is
        // written as 7.5.
        const double n = static_cast<double>(p.Balls);
        out += "stuck\t" + std::to_string(p.Balls) + "\t" + Number(p.SumX / n) + "\t" + Number(p.SumY / n) +
               "\n";
        for (const auto &[element, balls] : p.Touched)
            out += std::string("touched\t") + KindName(element.Kind) + "\t" + std::to_string(element.Index) +
                   "\t" + std::to_string(balls) + "\n";
    }
    for (const TElement &e : NeverHit(table, totals))
        out += std::string("never\t") + KindName(e.Kind) + "\t" + std::to_string(e.Index) + "\n";
    const THeatGrid &heat = totals.Heat;
    // A cell's index means a row and column only through the width, so a grid whose counts do not
    // fill it exactly is left out whole.
    if (heat.Width > 0 && heat.Height > 0 &&
        heat.Counts.size() == static_cast<size_t>(heat.Width) * static_cast<size_t>(heat.Height))
    {
        out += "heat\t" + std::to_string(heat.Width) + "\t" + std::to_string(heat.Height) + "\t" +
               Number(heat.Scale) + "\t" + Number(heat.Left) + "\t" + Number(heat.Top) + "\n";
        for (size_t i = 0; i < heat.Counts.size(); ++i)
            if (heat.Counts[i] > 0)
                out += "cell\t" + std::to_string(i) + "\t" + std::to_string(heat.Counts[i]) + "\n";
    }
    out += "end\n";
    return out;
}

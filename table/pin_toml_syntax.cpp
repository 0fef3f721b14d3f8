#include "table/pin_toml_syntax.h"

#include "engine/eng_number_text.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace
{
// The file's lines, without their ends.
std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start <= text.size())
    {
        const size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return lines;
}

bool Ascii(std::string_view line)
{
    return std::none_of(line.begin(), line.end(),
                        [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

bool Contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// The column (0-based) of the quote that opens the string which runs to the end of the line; npos when the
// line's strings are all closed. Comments and the escapes of basic strings are followed.
size_t UnclosedQuote(std::string_view line)
{
    size_t open = std::string_view::npos;
    char quote = 0;
    for (size_t i = 0; i < line.size(); ++i)
    {
        const char c = line[i];
        if (quote == 0)
        {
            if (c == '#')
                return std::string_view::npos;
            if (c == '"' || c == '\'')
            {
                // A multi-line string may run on; it is not this slip.
                if (line.substr(i, 3) == std::string(3, c))
                    return std::string_view::npos;
                quote = c;
                open = i;
            }
        }
        else if (c == '\\' && quote == '"')
            ++i;
        else if (c == quote)
            quote = 0;
    }
    return quote != 0 ? open : std::string_view::npos;
}

// The number that ends just before the column (0-based) in the line: its first column, or npos.
size_t NumberStart(std::string_view line, size_t end)
{
    size_t start = std::min(end, line.size());
    while (start > 0 && !std::isspace(static_cast<unsigned char>(line[start - 1])) &&
           line[start - 1] != '=' && line[start - 1] != ',' && line[start - 1] != '[')
        --start;
    return start < end ? start : std::string_view::npos;
}
} // namespace

TTableError PlainSyntaxError(std::string_view text, int line, int column, std::string_view description)
{
    TTableError error{line, column, "TOML syntax: " + std::string(description)};
    const std::vector<std::string_view> lines = Lines(text);
    if (line < 1 || static_cast<size_t>(line) > lines.size() || !Ascii(lines[line - 1]))
        return error;
    const std::string_view here = lines[line - 1];
    const size_t at = column >= 1 ? static_cast<size_t>(column - 1) : 0;

    // A basic or literal string cut by the end of its line: toml++ stops at the line's end, calling it a
    // control character.
    if ((Contains(description, "parsing string") || Contains(description, "parsing literal string")) &&
        Contains(description, "control characters") && at >= here.size())
    {
        const size_t quote = UnclosedQuote(here);
        if (quote != std::string_view::npos)
            return {line, static_cast<int>(quote) + 1,
                    "TOML syntax: this string is not closed: its " + std::string(1, here[quote]) +
                        " has no partner before the end of the line"};
    }
    // A table header without its `]` (or `]]`): the place it belongs is the end of the header's name.
    if (Contains(description, "parsing table header") && Contains(description, "expected ']'"))
    {
        const bool array = here.find("[[") != std::string_view::npos;
        size_t end = std::min(at, here.size());
        while (end > 0 && std::isspace(static_cast<unsigned char>(here[end - 1])))
            --end;
        return {line, static_cast<int>(end) + 1,
                std::string("TOML syntax: a `") + (array ? "]]" : "]") + "` is missing here to close the " +
                    (array ? "array-of-tables header" : "table header")};
    }
    // An array not closed: toml++ stops at the next line's key. The `]` belongs after the last value.
    if (Contains(description, "parsing array") && Contains(description, "closing ']'"))
    {
        int l = line;
        size_t end = at;
        // Back over blanks and comments to the last value.
        for (;;)
        {
            std::string_view s = lines[l - 1].substr(0, std::min(end, lines[l - 1].size()));
            if (const size_t hash = s.find('#'); hash != std::string_view::npos && UnclosedQuote(s) == s.npos)
                s = s.substr(0, hash);
            size_t e = s.size();
            while (e > 0 && std::isspace(static_cast<unsigned char>(s[e - 1])))
                --e;
            if (e > 0 || l == 1)
            {
                end = e;
                break;
            }
            --l;
            end = std::string_view::npos;
        }
        if (l != line || end < at)
            return {l, static_cast<int>(end) + 1,
                    "TOML syntax: a `]` is missing here to close the array (or a `,` before the next value)"};
    }
    // A number beyond what an integer or a float holds: at its first digit, with the number.
    const bool floating = Contains(description, "parsing floating-point");
    const bool tooLargeInteger = !floating && Contains(description, "not representable in 64 bits");
    const bool tooLargeFloat = floating && (Contains(description, "not representable in 64 bits") ||
                                            Contains(description, "could not be interpreted as a value"));
    if (tooLargeInteger || tooLargeFloat)
    {
        const size_t start = NumberStart(here, at);
        if (start != std::string_view::npos)
        {
            const std::string number(here.substr(start, at - start));
            if (tooLargeInteger)
                return {line, static_cast<int>(start) + 1,
                        "TOML syntax: the integer " + number +
                            " is too large; integers run from -9223372036854775808 to 9223372036854775807"};
            std::string digits;
            for (const char c : number)
                if (c != '_')
                    digits += c;
            double value = 0;
            if (ReadDecimalNumber(digits, value) == TNumberRead::OutOfRange)
                return {line, static_cast<int>(start) + 1,
                        "TOML syntax: the number " + number + " is too large for a floating-point number"};
        }
    }
    return error;
}

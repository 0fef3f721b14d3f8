/*
 * Turns the nodes of a parsed TOML document into checked C++ values and gathers what is wrong with
 * them in a shared TChecker. A TReader covers one table: its constructor checks the keys that are
 * present, then its getters look a key up through Find and test type before range. A getter that
 * reports a fault returns nullopt, nullptr or an empty list instead of stopping, so one pass can
 * collect many faults. Callers therefore have to look at the checker's Errors as well as at the
 * returned values.
 */
#include "table/pin_toml_reader.h"

#include "table/pin_table_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::string NumberText(double value)
{
    // %g keeps six significant digits, so 0.05 stays 0.05 but 1234567 becomes 1.23457e+06; the
    // longest such text fits well within 32 characters.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

namespace
{
// Counts the single-character insertions, deletions and replacements that turn a into b, keeping
// one row of the usual table. A swap of neighbours costs 2: "widht" against "width" gives 2.
size_t EditDistance(std::string_view a, std::string_view b)
{
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
    {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j)
        {
            // The old row[j] is the next column's diagonal, so it must be saved before the line
            // below overwrites it.
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string List(const std::vector<std::string_view> &keys)
{
    std::string text;
    for (std::string_view key : keys)
        text += (text.empty() ? "`" : ", `") + std::string(key) + "`";
    return text;
}
// `key`, built by appending: g++ 12 at -O3 warns wrongly (-Wrestrict) on "`" + std::string(key) here.
std::string Backticked(std::string_view key)
{
    std::string text = "`";
    text.append(key);
    text += '`';
    return text;
}
} // namespace

void TChecker::Error(const toml::source_region &where, const std::string &message)
{
    // With 50 faults kept, the next one is replaced by this closing entry at its position. The
    // size is then 51, so the test below drops that fault's own message and all later ones.
    if (Errors.size() == kMaxErrors)
        Errors.push_back({static_cast<int>(where.begin.line), static_cast<int>(where.begin.column),
                          "too many errors; the rest of the file was not checked"});
    if (Errors.size() > kMaxErrors)
        return;
    Errors.push_back({static_cast<int>(where.begin.line), static_cast<int>(where.begin.column), message});
}

// The reader keeps a reference to the table and views of the key names, so both must outlive it.
// Unknown keys are reported here, before any value of the table is read.
TReader::TReader(TChecker &checker, const toml::table &table, std::string name,
                 std::vector<std::string_view> keys)
    : Checker(checker), Table(table), Name(std::move(name)), Keys(std::move(keys))
{
    for (auto &&[key, value] : table)
    {
        (void)value;
        if (std::find(Keys.begin(), Keys.end(), key.str()) != Keys.end())
            continue;
        std::string message = Prefix() + "unknown key `" + std::string(key.str()) + "`";
        std::string_view nearest;
        // Starting at 3 admits a distance of at most 2, and the test below tightens this for short
        // names: a known key of three letters allows only 1. On a tie the key listed first wins.
        size_t best = 3;
        for (std::string_view known : Keys)
        {
            const size_t distance = EditDistance(key.str(), known);
            if (distance < best && distance <= std::max<size_t>(1, known.size() / 2))
            {
                best = distance;
                nearest = known;
            }
        }
        if (!nearest.empty())
            message += "; did you mean `" + std::string(nearest) + "`?";
        else
            message += "; the keys here are " + List(Keys);
        Checker.Error(key.source(), message);
    }
}

std::string TReader::Prefix() const
{
    return Name.empty() ? std::string() : Name + ": ";
}

const toml::source_region &TReader::Where() const
{
    return Table.source();
}

const toml::node *TReader::Find(std::string_view key, bool required)
{
    const toml::node *node = Table.get(key);
    // A missing key has no position of its own, so the fault stands at the table that lacks it.
    if (node == nullptr && required)
        Checker.Error(Table.source(), Prefix() + "missing key `" + std::string(key) + "`");
    return node;
}

std::optional<double> TReader::Number(std::string_view key, double min, double max, bool minExclusive,
                                      std::optional<double> fallback)
{
    // A fallback is what makes the key optional; it is returned as given, without a range check.
    const toml::node *node = Find(key, !fallback.has_value());
    if (node == nullptr)
        return fallback;
    // The messages are built only for a fault: a valid table is read without building a string.
    const auto range = [&] {
        return minExclusive ? "greater than " + NumberText(min) + " and at most " + NumberText(max)
                            : "from " + NumberText(min) + " to " + NumberText(max);
    };
    const std::optional<double> value = node->value<double>();
    if (!node->is_number() || !value)
    {
        Checker.Error(node->source(), Prefix() + "`" + std::string(key) + "` must be a number " + range());
        return std::nullopt;
    }
    // TOML can write nan and inf. A nan compares false with both bounds and would pass the range
    // test below, so it has to be caught first.
    if (!std::isfinite(*value))
    {
        Checker.Error(node->source(),
                      Prefix() + "`" + std::string(key) + "` must be a finite number " + range());
        return std::nullopt;
    }
    // With min 0 and minExclusive, 0 itself is refused while 0.001 passes; max is accepted in both
    // modes.
    if (*value < min || *value > max || (minExclusive && *value == min))
    {
        Checker.Error(node->source(), Prefix() + "`" + std::string(key) + "` must be " + range() + ", not " +
                                          NumberText(*value));
        return std::nullopt;
    }
    return value;
}

std::optional<int64_t> TReader::Integer(std::string_view key, int64_t min, int64_t max,
                                        std::optional<int64_t> fallback)
{
    const toml::node *node = Find(key, !fallback.has_value());
    if (node == nullptr)
        return fallback;
    const auto range = [&] { return "from " + std::to_string(min) + " to " + std::to_string(max); };
    // The type decides, not the value: 3.0 is a float in TOML and is refused here, although Number
    // accepts 3.
    if (!node->is_integer())
    {
        Checker.Error(node->source(),
                      Prefix() + "`" + std::string(key) + "` must be a whole number " + range());
        return std::nullopt;
    }
    const int64_t value = node->as_integer()->get();
    if (value < min || value > max)
    {
        Checker.Error(node->source(), Prefix() + "`" + std::string(key) + "` must be " + range() + ", not " +
                                          std::to_string(value));
        return std::nullopt;
    }
    return value;
}

// A missing key is never a fault here, so nullopt can only mean a value of the wrong type.
std::optional<bool> TReader::Flag(std::string_view key, bool fallback)
{
    const toml::node *node = Find(key, false);
    if (node == nullptr)
        return fallback;
    if (!node->is_boolean())
    {
        Checker.Error(node->source(), Prefix() + "`" + std::string(key) + "` must be true or false");
        return std::nullopt;
    }
    return node->as_boolean()->get();
}

std::optional<std::string> TReader::Text(std::string_view key, bool required)
{
    const toml::node *node = Find(key, required);
    // Find has already reported a missing required key, so nullopt adds no second message; an
    // optional one yields an empty string, which looks the same as an empty string in the file.
    if (node == nullptr)
        return required ? std::nullopt : std::optional<std::string>("");
    if (!node->is_string())
    {
        Checker.Error(node->source(), Prefix() + "`" + std::string(key) + "` must be a string");
        return std::nullopt;
    }
    return UnshieldLetters(node->as_string()->get());
}

const toml::table *TReader::SubTable(std::string_view key)
{
    const toml::node *node = Find(key, true);
    if (node == nullptr)
        return nullptr;
    if (!node->is_table())
    {
        Checker.Error(node->source(),
                      Prefix() + "`" + std::string(key) + "` must be a table ([" + std::string(key) + "])");
        return nullptr;
    }
    return node->as_table();
}

std::vector<const toml::table *> TReader::Tables(std::string_view key, bool required, size_t maxCount)
{
    std::vector<const toml::table *> tables;
    const toml::node *node = Find(key, required);
    if (node == nullptr)
        return tables;
    const toml::array *array = node->as_array();
    if (array == nullptr || !array->is_array_of_tables())
    {
        Checker.Error(node->source(),
                      Backticked(key) + " must be an array of tables ([[" + std::string(key) + "]])");
        return tables;
    }
    // Too many entries give one fault and an empty list, not the first maxCount of them, so none
    // of the entries is read.
    if (array->size() > maxCount)
    {
        Checker.Error(node->source(), Backticked(key) + " has " + std::to_string(array->size()) +
                                          " entries; at most " + std::to_string(maxCount) + " are accepted");
        return tables;
    }
    // as_table cannot give nullptr here, since each element was found to be a table above. The
    // pointers refer into the parsed document and are valid only as long as it is.
    for (const toml::node &element : *array)
        tables.push_back(element.as_table());
    return tables;
}

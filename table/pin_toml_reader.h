#pragma once

#include "table/pin_table_file.h"

#include <cstdlib>
// The parser reports faults as values, so a broken file never throws through the game.
#define TOML_EXCEPTIONS 0
// toml++ checks its own parser state with assert(): a table header that opens with '#' trips one of them
// (found by fuzzing), where the parser goes on to report the syntax error. A file a user hands the game must
// never abort it, so those checks are left out in every build, as a release build of toml++ leaves them.
#define TOML_ASSERT(expr) static_cast<void>(0)
// toml++ 3.3 marks paths it believes impossible with __builtin_unreachable; ShieldLetters keeps the letters
// that reach one away from it (see pin_table_text.h); should another such path be reached, the program stops
// instead of running on undefined behaviour.
// Floats are read with std::from_chars (correctly rounded, as the stream it replaces), which toml++ leaves
// out for GCC by default for the sake of older libraries; a stream per number was a tenth of a table's load.
// A build whose C++ library has no floating-point from_chars defines it as 0 (the web build).
#ifndef TOML_FLOAT_CHARCONV
#define TOML_FLOAT_CHARCONV 1
#endif
#include <toml++/impl/preprocessor.h>
#undef TOML_UNREACHABLE
#define TOML_UNREACHABLE std::abort()
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <toml++/toml.h>
#include <vector>

// Reading a parsed TOML document with exact errors: every value is checked for type and range where it is
// read, each fault is kept with its line and column.

// A number as the messages write it (%g).
std::string NumberText(double value);

// Past this many faults a file is reported as broken throughout and the rest are not listed.
constexpr size_t kMaxErrors = 50;

// Collects the faults of one file, each at a position.
class TChecker
{
  public:
    std::vector<TTableError> Errors;

    void Error(const toml::source_region &where, const std::string &message);
};

// Reads the keys of one TOML table: each value is checked for type and range where it is read, and the keys
// the table may hold are checked against those it has (an unknown one is reported with the nearest known
// key, or the list of them).
class TReader
{
  public:
    TReader(TChecker &checker, const toml::table &table, std::string name,
            std::vector<std::string_view> keys);

    // "name: " for the messages, or nothing for the document's top level.
    std::string Prefix() const;
    const toml::source_region &Where() const;
    // The value of key, or nullptr after reporting it missing when it is required.
    const toml::node *Find(std::string_view key, bool required);
    // A finite number in [min, max] (above min when minExclusive), integers accepted.
    std::optional<double> Number(std::string_view key, double min, double max, bool minExclusive = false,
                                 std::optional<double> fallback = std::nullopt);
    std::optional<int64_t> Integer(std::string_view key, int64_t min, int64_t max,
                                   std::optional<int64_t> fallback = std::nullopt);
    std::optional<bool> Flag(std::string_view key, bool fallback);
    // A string, its letters as the file wrote them; "" when missing and not required.
    std::optional<std::string> Text(std::string_view key, bool required);
    // A table under key, reported when missing or of another type.
    const toml::table *SubTable(std::string_view key);
    // The tables of an array of tables under key; an empty list when the key is missing and not required.
    std::vector<const toml::table *> Tables(std::string_view key, bool required, size_t maxCount);

    TChecker &Checker;

  private:
    const toml::table &Table;
    std::string Name;
    std::vector<std::string_view> Keys;
};

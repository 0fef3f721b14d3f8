#pragma once

#include "table/pin_table_file.h"

#include <string>
#include <string_view>
#include <vector>

// The warnings of --check: faults of a valid table's layout that play would show, found from the table's own
// geometry, the ball's radius and the bats' reach (docs/table-format.md lists them). A warning names the
// objects and stands at the place in the file of the one it is about.

// The warnings of a table that loaded without errors; text is the file it was read from (for the places of
// the warnings: without it, or when it does not match the table, they stand at no line). In the order of
// the file, at most kMaxErrors (pin_toml_reader.h) of them and a last one that counts the rest.
// more: warnings the table alone cannot tell (another table of its name), each at a top-level key.
struct TKeyWarning
{
    std::string Key;
    std::string Message;
};
std::vector<TTableError> TableWarnings(const TTableDesc &table, std::string_view text,
                                       const std::vector<TKeyWarning> &more = {});

// "PATH:LINE:COLUMN: warning: message" ("PATH: warning: message" without a line).
std::string FormatTableWarning(const std::string &path, const TTableError &warning);

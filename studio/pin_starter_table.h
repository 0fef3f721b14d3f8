#pragma once

#include <string>
#include <string_view>

// The table a new path starts from: the built-in table's frame (bounds, parts, ball, flippers) with its
// gate, side walls and funnel, and nothing else, so that it passes the check and plays.
std::string StarterTableText(std::string_view name);

// The name a new table's file gives it: the file's name without ".toml" when that is a table name, else
// "new-table".
std::string StarterTableName(std::string_view path);

#pragma once

#include "engine/eng_paths.h"
#include "table/pin_table_file.h"

#include <string>
#include <string_view>
#include <vector>

// Finding a table by its name in the tables folders, and the list of the tables there.

// At most this many table files are read for a list; the rest are not listed.
constexpr size_t kMaxListedTables = 1000;

// The folders a table name is looked up in, first to last, each with a trailing '/': data/tables/ beside the
// executable when portable; installed, $XDG_DATA_HOME/<name>/tables/ (default ~/.local/share) first, then
// the install's tables/ beside its other data.
std::vector<std::string> TableFolders(const TProgramPaths &paths, const std::string &exeDir,
                                      const std::string &programName, const TEnvironmentLookup &environment);

// The names of the "<name>.toml" entries of a folder with a valid table name, at most limit of them (more is
// set when there were others); none for a folder that cannot be read (missing, not a folder).
std::vector<std::string> TableNamesIn(const std::string &folder, size_t limit, bool &more);

// True when the argument of --table is a path (it holds a '/' or ends in ".toml"), false for a name.
bool IsTablePath(std::string_view argument);

// The file of the table called name in the first folder that has an entry "<name>.toml" (of any kind, so a
// broken or unreadable file there still hides the later folders' one); empty when none has.
std::string FindTableFile(const std::string &name, const std::vector<std::string> &folders);

// A table chosen by the argument of --table (a name or a path), read and checked.
struct TTableChoice
{
    // The file read, as the messages name it; "built-in" for the built-in table.
    std::string Path;
    // Set when the argument names nothing, or the file cannot be read: the one line that says so.
    std::string Unreadable;
    // The faults of a file that was read; empty when it loads.
    std::vector<std::string> Errors;
    // What --check refuses besides (TTableLoad::CheckErrors), formatted alike.
    std::vector<std::string> CheckErrors;
    TTableDesc Table;
    // The name the settings remember the table by, or empty when a later lookup would not find this file.
    std::string Remember;
};

// Reads the table the argument names: a path as it is, a name through FindTableFile. kBuiltInTableName is the
// built-in table unless a folder before the last (the shipped one, which holds its source) has a file of that
// name.
TTableChoice ChooseTable(const std::string &argument, const std::vector<std::string> &folders);

// One line per table found in the folders: "NAME  TITLE  WHERE", sorted by name, a name listed once (the
// first folder's file hides the later ones'), the built-in table as "built-in" unless a user's file of its
// name hides it. A file that does not load is listed with its first fault in place of the title.
std::vector<std::string> ListTables(const std::vector<std::string> &folders);

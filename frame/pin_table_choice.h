#pragma once

#include "engine/eng_paths.h"
#include "table/pin_table_file.h"

#include <string>
#include <string_view>
#include <vector>

// Finding a table by its name in the tables folders, and the list of the tables there.

// At most this many table files of each folder are read for a list; the rest are not listed.
constexpr size_t kMaxListedTables = 1000;

// The folders a table name is looked up in, first to last, each with a trailing '/': data/tables/ beside the
// executable when portable; installed, $XDG_DATA_HOME/<name>/tables/ (default ~/.local/share) first, then
// the install's tables/ beside its other data.
std::vector<std::string> TableFolders(const TProgramPaths &paths, const std::string &exeDir,
                                      const std::string &programName, const TEnvironmentLookup &environment);

// The names of the "<name>.toml" entries of a folder with a valid table name: the first limit of them in
// name order, sorted; notListed counts the others. None for a folder that cannot be read (missing, not a
// folder).
std::vector<std::string> TableNamesIn(const std::string &folder, size_t limit, size_t &notListed);
// The same, with more set when some were not listed.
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

// Every table a lookup of name could find, in the order of the lookup, the one that plays first: the folders'
// files of that name and, for the built-in table's name, "built-in" last (the shipped folder's file of that
// name is its source and not counted).
std::vector<std::string> SameNamedTables(const std::string &name, const std::vector<std::string> &folders);
// The log's line when more than one table has that name: which of them plays and which do not; empty when
// one table or none has it.
std::string SharedNameNote(const std::string &name, const std::vector<std::string> &folders);

// --check's warning when a file in the folders other than path (the file checked) and not a copy of its
// text has the table's name: names them and which one a lookup of the name plays; empty when none has it.
std::string SharedNameWarning(const std::string &path, const std::string &name,
                              const std::vector<std::string> &folders);

// One line per table found in the folders: "NAME  TITLE  WHERE", then "  by AUTHOR", "  version VERSION"
// and "  DESCRIPTION" (its first line, at most 60 characters) for the keys the file has, sorted by name, the
// built-in table as "built-in". A name found more than once is listed with the table that plays first and
// then each table it hides, marked as not played. A file that does not load is listed with its first fault in
// place of the title. Each folder's list is bounded (kMaxListedTables, the first in name order); a line at
// the end says how many files of a folder were left out.
std::vector<std::string> ListTables(const std::vector<std::string> &folders);

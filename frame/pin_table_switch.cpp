/*
 * Steps through the sorted table names to the next one that loads, and restarts the game on it.
 * SwitchToNextTable does this in one call; StartTableSwitch leaves the search to SwitchRead's
 * worker, and PollTableSwitch takes up the result later. Both ways search with NextTable and end
 * in PlayReadTable. The search itself only fills a TTableRead, log lines included, so playing the
 * table and writing the log stay with the caller.
 */
#include "frame/pin_table_switch.h"

#include "engine/eng_log.h"
#include "frame/game.h"
#include "frame/ini_params.h"
#include "frame/pin_table_choice.h"
#include "frame/pin_table_reader.h"
#include "table/pin_table_file.h"

#include <algorithm>
#include <atomic>

int TableNoticeUpdates = 0;

namespace
{
TTableReader SwitchRead;

// The table called name, as a lookup by name finds it, on the worker: its faults go to the read's log;
// false when it does not load.
bool LoadNamedTable(const std::string &name, const std::vector<std::string> &folders, TTableRead &read)
{
    TTableChoice choice = ChooseTable(name, folders);
    if (!choice.Unreadable.empty())
    {
        read.Log.push_back("table: " + choice.Unreadable + "; passed over");
        return false;
    }
    for (const std::string &error : choice.Errors)
        read.Log.push_back(error);
    if (!choice.Errors.empty())
        return false;
    // The next search finds its place in the list by the playing table's own name, so a table
    // named otherwise than its file would lose that place.
    if (choice.Table.Name != name)
    {
        read.Log.push_back(choice.Path + ": the table is named `" + choice.Table.Name +
                           "`, not after its file; passed over");
        return false;
    }
    read.Table = std::move(choice.Table);
    read.Path = choice.Path;
    read.FromFile = choice.Path != "built-in";
    return true;
}

// The first table after current in the folders' list that loads, each tried in turn: only the one
// switched to, and those passed over on the way, are read.
TTableRead NextTable(const std::string &current, const std::vector<std::string> &folders,
                     const std::atomic<bool> *stop = nullptr)
{
    TTableRead read;
    const std::vector<std::string> names = FoundTableNames(folders);
    const auto found = std::find(names.begin(), names.end(), current);
    // The list is never empty, as it starts with the built-in name. With a, b, c and b playing,
    // start is 1 and steps 1 and 2 try c, then a, but not b again. If the current name is not
    // listed, start is 2 and steps 1 to 3 try a, b and c.
    const size_t start = found == names.end() ? names.size() - 1 : static_cast<size_t>(found - names.begin());
    for (size_t step = 1; step < names.size() + (found == names.end() ? 1 : 0); ++step)
    {
        // The game ends: the files left are not read.
        if (stop != nullptr && stop->load(std::memory_order_relaxed))
            return read;
        const std::string &name = names[(start + step) % names.size()];
        if (!LoadNamedTable(name, folders, read))
            continue;
        read.Name = name;
        read.Loaded = true;
        if (const std::string note = SharedNameNote(name, folders); !note.empty())
            read.Log.push_back(note);
        return read;
    }
    // Loaded is still false here; Log tells which tables were passed over and why.
    return read;
}

void PlayReadTable(TTableRead &read)
{
    PlayTable(read.Table, read.FromFile);
    TableNoticeUpdates = kTableNoticeUpdates;
    LogLine("table: " + read.Name);
    TableToRemember = read.Name;
}
} // namespace

std::vector<std::string> FoundTableNames(const std::vector<std::string> &folders)
{
    std::vector<std::string> names{kBuiltInTableName};
    for (const std::string &folder : folders)
    {
        bool more = false;
        for (std::string &name : TableNamesIn(folder, kMaxListedTables, more))
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    // unique drops only neighbours that are equal, hence the sort first. A name left in twice
    // would stall the switch: with a, a, b and a playing, the search starts from the first a and
    // tries a again.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::vector<std::string> FoundTableNames()
{
    return FoundTableNames(TableLookupFolders);
}

bool SwitchToNextTable()
{
    TTableRead read = NextTable(CurrentTable().Name, TableLookupFolders);
    for (const std::string &line : read.Log)
        LogLine(line);
    if (!read.Loaded)
        return false;
    PlayReadTable(read);
    return true;
}

bool StartTableSwitch()
{
    if (SwitchRead.Busy())
        return false;
    // The name and the folders are copied here, on the caller's thread, so the worker never reads
    // the game's own state while the loop may change it.
    return SwitchRead.Start(
        [current = CurrentTable().Name, folders = TableLookupFolders](const std::atomic<bool> &stop) {
            return NextTable(current, folders, &stop);
        });
}

bool TableSwitchGoingOn()
{
    return SwitchRead.Busy();
}

bool PollTableSwitch()
{
    // Take hands a result over once, so a read that is turned down below is dropped and a new
    // switch can start.
    std::optional<TTableRead> read = SwitchRead.Take();
    if (!read)
        return false;
    for (const std::string &line : read->Log)
        LogLine(line);
    // NextTable reports its failures in Log; Errors has lines here when the work ended in an
    // exception.
    for (const std::string &line : read->Errors)
        LogLine(line);
    if (!read->Loaded)
    {
        LogLine("table: no other table loads; " + CurrentTable().Name + " plays on");
        return false;
    }
    // Asked for before the first ball; a game that has started since keeps its table.
    if (!FirstBallWaiting)
    {
        LogLine("table: " + read->Name + " was read after the game started; " + CurrentTable().Name +
                " plays on");
        return false;
    }
    PlayReadTable(*read);
    return true;
}

void StopTableSwitch()
{
    SwitchRead.Stop();
}

std::string TableNoticeLine()
{
    const TTableDesc &table = CurrentTable();
    return "table: " + (table.Title.empty() ? table.Name : table.Title);
}

#include "frame/pin_table_switch.h"

#include "engine/eng_log.h"
#include "frame/game.h"
#include "frame/ini_params.h"
#include "frame/pin_table_choice.h"
#include "table/pin_table_file.h"

#include <algorithm>

int TableNoticeUpdates = 0;

namespace
{
// The table called name, as a lookup by name finds it. Its faults are logged; false when it does not load.
bool LoadNamedTable(const std::string &name, TTableDesc &table)
{
    TTableChoice choice = ChooseTable(name, TableLookupFolders);
    if (!choice.Unreadable.empty())
    {
        LogLine("table: " + choice.Unreadable + "; passed over");
        return false;
    }
    for (const std::string &error : choice.Errors)
        LogLine(error);
    if (!choice.Errors.empty())
        return false;
    if (choice.Table.Name != name)
    {
        LogLine(choice.Path + ": the table is named `" + choice.Table.Name +
                "`, not after its file; passed over");
        return false;
    }
    table = std::move(choice.Table);
    return true;
}
} // namespace

std::vector<std::string> FoundTableNames()
{
    std::vector<std::string> names{kBuiltInTableName};
    for (const std::string &folder : TableLookupFolders)
    {
        bool more = false;
        for (std::string &name : TableNamesIn(folder, kMaxListedTables, more))
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

bool SwitchToNextTable()
{
    const std::vector<std::string> names = FoundTableNames();
    const auto current = std::find(names.begin(), names.end(), CurrentTable().Name);
    const size_t start =
        current == names.end() ? names.size() - 1 : static_cast<size_t>(current - names.begin());
    for (size_t step = 1; step < names.size() + (current == names.end() ? 1 : 0); ++step)
    {
        const std::string &name = names[(start + step) % names.size()];
        TTableDesc table;
        if (!LoadNamedTable(name, table))
            continue;
        PlayTable(table);
        TableNoticeUpdates = kTableNoticeUpdates;
        LogLine("table: " + name);
        TableToRemember = name;
        return true;
    }
    return false;
}

std::string TableNoticeLine()
{
    const TTableDesc &table = CurrentTable();
    return "table: " + (table.Title.empty() ? table.Name : table.Title);
}

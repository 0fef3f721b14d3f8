#include "frame/pin_table_choice.h"

#include "engine/eng_log.h"
#include "engine/eng_paths.h"
#include "frame/game.h"
#include "frame/ini_params.h"
#include "frame/pin_game.h"
#include "physics/eng_box2d.h"
#include "table/pin_ball.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

int TableNoticeUpdates = 0;

namespace
{
std::string TablesFolder()
{
    return DataFile("tables/");
}

// The table named name: the built-in one, or the file of that name in the tables folder. Its faults are
// logged; false when it does not load.
bool LoadNamedTable(const std::string &name, TTableDesc &table)
{
    if (name == BuiltInTable().Name)
    {
        table = BuiltInTable();
        return true;
    }
    const std::string path = TablesFolder() + name + ".toml";
    bool unreadable = false;
    TTableLoad load = LoadTableFile(path, unreadable);
    for (const TTableError &error : load.Errors)
        LogLine(FormatTableError(path, error));
    if (!load.Errors.empty())
        return false;
    if (load.Table.Name != name)
    {
        LogLine(path + ": the table is named `" + load.Table.Name + "`, not after its file; passed over");
        return false;
    }
    table = std::move(load.Table);
    return true;
}
} // namespace

std::vector<std::string> FoundTableNames()
{
    std::vector<std::string> names{BuiltInTable().Name};
    std::error_code error;
    // Only the names are read here; a folder that cannot be listed leaves the built-in table alone.
    for (std::filesystem::directory_iterator it(TablesFolder(), error), end; !error && it != end;
         it.increment(error))
    {
        const std::filesystem::path &path = it->path();
        const std::string name = path.stem().string();
        if (path.extension() == ".toml" && IsTableName(name))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

bool FirstBallOfGameWaiting()
{
    return Lives == 3 && Scores == 0 && Ball.Body != nullptr && IsSleeping(Ball.Body) &&
           Ball.Body->GetPosition() == CurrentTable().BallStart;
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
        SetCurrentTable(table);
        RestartGame();
        TableNoticeUpdates = kTableNoticeUpdates;
        LogLine("table: " + name);
        SystemParams.game.table = name;
        if (!WriteSettingText(SystemSettingsFile, "game", "table", name))
            LogLine("settings: the table choice is not kept: " +
                    UnableToWriteMessage(SettingsPath(SystemSettingsFile)));
        return true;
    }
    return false;
}

std::string TableNoticeLine()
{
    const TTableDesc &table = CurrentTable();
    return "table: " + (table.Title.empty() ? table.Name : table.Title);
}

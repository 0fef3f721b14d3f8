#include "frame/pin_table_watch.h"

#include "engine/eng_file_watch.h"
#include "engine/eng_log.h"
#include "frame/game.h"
#include "frame/pin_game.h"
#include "presentation/pin_sounds.h"
#include "table/pin_table_file.h"

#include <chrono>

namespace
{
TFileWatch Watch;
std::string WatchedPath;
std::string ReloadError;

// The file's own name: the frame has room for a line of about 110 characters, the log has the whole path.
std::string ShortName(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
} // namespace

bool StartTableWatch(const std::string &path)
{
    std::string error;
    if (!Watch.Start(path, error))
    {
        LogLine("table: " + error + "; playing on without watching the file");
        return false;
    }
    WatchedPath = path;
    LogLine("table: watching " + path + " for saves");
    return true;
}

void PollTableWatch()
{
    switch (Watch.Poll(std::chrono::steady_clock::now()))
    {
    case TFileWatchEvent::Saved:
        ReloadTable(WatchedPath);
        break;
    case TFileWatchEvent::Ended:
        LogLine("table: no longer watching " + WatchedPath + ": " + Watch.EndReason());
        break;
    case TFileWatchEvent::None:
        break;
    }
}

void StopTableWatch()
{
    Watch.Stop();
    WatchedPath.clear();
    ReloadError.clear();
}

bool ReloadTable(const std::string &path)
{
    bool unreadable = false;
    TTableLoad load = LoadTableFile(path, unreadable);
    if (!load.Errors.empty())
    {
        for (const TTableError &error : load.Errors)
            LogLine(FormatTableError(path, error));
        LogLine("table: the saved file does not load; the last table that did plays on");
        ReloadError = FormatTableError(ShortName(path), load.Errors.front());
        return false;
    }
    ReloadError.clear();
    // A restart, as R does: the score of the interrupted game is dropped without a look at the best score.
    PlayTable(load.Table);
    PlaySound(SoundRestart, 1, 0);
    LogLine("table: reloaded " + path + " (" + CurrentTable().Name + ")");
    return true;
}

const std::string &TableReloadError()
{
    return ReloadError;
}

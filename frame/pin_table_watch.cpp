#include "frame/pin_table_watch.h"

#include "engine/eng_engine.h"
#include "engine/eng_file_watch.h"
#include "engine/eng_font.h"
#include "engine/eng_log.h"
#include "frame/game.h"
#include "frame/pin_game.h"
#include "frame/pin_table_reader.h"
#include "presentation/eng_forms.h"
#include "presentation/pin_sounds.h"
#include "table/pin_table_file.h"

#include <algorithm>
#include <chrono>
#include <string_view>

namespace
{
TFileWatch Watch;
std::string WatchedPath;
std::vector<std::string> ReloadErrors;
// Counts the changes of ReloadErrors, for the overlay's wrapped copy (0: never set).
size_t ErrorsVersion = 1;
const std::string NoError;
TTableReader SaveRead;
// A save seen while the read of an earlier one was going on.
bool SaveWaiting = false;

// The file's own name: the frame is narrow, the log has the whole path.
std::string ShortName(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The worker's part of a reload: the file read and checked, its errors formatted for the log and the screen.
TTableRead ReadSavedTable(const std::string &path)
{
    TTableRead read;
    read.Path = path;
    bool unreadable = false;
    TTableLoad load = LoadTableFile(path, unreadable);
    if (!load.Errors.empty())
    {
        for (const TTableError &error : load.Errors)
        {
            read.Log.push_back(FormatTableError(path, error));
            read.Errors.push_back(FormatTableError(ShortName(path), error));
        }
        return read;
    }
    read.Table = std::move(load.Table);
    read.Loaded = true;
    return read;
}

// The loop's part: the table played, or the errors shown with the last good table playing on.
bool TakeUpRead(TTableRead &read)
{
    for (const std::string &line : read.Log)
        LogLine(line);
    if (!read.Loaded)
    {
        if (read.Errors.empty())
            read.Errors.push_back("the file did not load");
        LogLine("table: the saved file does not load; " + CurrentTable().Name +
                " plays on until a save that does");
        ReloadErrors = std::move(read.Errors);
        ++ErrorsVersion;
        return false;
    }
    ReloadErrors.clear();
    // A restart, as R does: the score of the interrupted game is dropped without a look at the best score.
    PlayTable(read.Table, true);
    PlaySound(SoundRestart, 1, 0);
    LogLine("table: reloaded " + read.Path + " (" + CurrentTable().Name + ")");
    return true;
}

void StartRead()
{
    SaveWaiting =
        !SaveRead.Start([path = WatchedPath](const std::atomic<bool> &) { return ReadSavedTable(path); });
    if (!SaveWaiting)
        LogLine("table: reading " + WatchedPath);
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

void ReadWatchedTableNow()
{
    if (!WatchedPath.empty())
        StartRead();
}

void PollTableWatch()
{
    if (std::optional<TTableRead> read = SaveRead.Take())
        TakeUpRead(*read);
    switch (Watch.Poll(std::chrono::steady_clock::now()))
    {
    case TFileWatchEvent::Saved:
        StartRead();
        break;
    case TFileWatchEvent::Ended:
        LogLine("table: no longer watching " + WatchedPath + ": " + Watch.EndReason());
        break;
    case TFileWatchEvent::None:
        if (SaveWaiting)
            StartRead();
        break;
    }
}

void StopTableWatch()
{
    Watch.Stop();
    SaveRead.Stop();
    SaveWaiting = false;
    WatchedPath.clear();
    ReloadErrors.clear();
}

bool TableReloadGoingOn()
{
    return SaveRead.Busy() || SaveWaiting;
}

bool ReloadTable(const std::string &path)
{
    TTableRead read = ReadSavedTable(path);
    return TakeUpRead(read);
}

const std::string &TableReloadError()
{
    return ReloadErrors.empty() ? NoError : ReloadErrors.front();
}

const std::vector<std::string> &TableReloadErrors()
{
    return ReloadErrors;
}

namespace
{
// One error's lines: broken at the last space that fits, or inside a word longer than a line; the lines
// after the first are indented by two spaces.
std::vector<std::string> WrapOne(std::string_view text, size_t columns)
{
    std::vector<std::string> lines;
    std::string indent;
    size_t width = columns;
    while (true)
    {
        if (text.size() <= width)
        {
            lines.push_back(indent + std::string(text));
            return lines;
        }
        size_t cut = text.rfind(' ', width);
        if (cut == std::string_view::npos || cut == 0)
            cut = width;
        lines.push_back(indent + std::string(text.substr(0, cut)));
        text.remove_prefix(cut);
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
        if (text.empty())
            return lines;
        indent = "  ";
        width = columns - 2;
    }
}
} // namespace

std::vector<std::string> WrappedErrorLines(const std::vector<std::string> &errors, size_t columns,
                                           size_t maxLines)
{
    columns = std::max<size_t>(columns, 16);
    std::vector<std::string> lines;
    if (maxLines == 0)
        return lines;
    for (size_t i = 0; i < errors.size(); ++i)
    {
        // No more of an error than the lines could ever show is wrapped (a message may quote a long value).
        const std::string_view error = std::string_view(errors[i]).substr(0, columns * maxLines);
        std::vector<std::string> own = WrapOne(error, columns);
        const bool last = i + 1 == errors.size();
        const size_t room = maxLines - lines.size() - (last ? 0 : 1);
        if (own.size() <= room && error.size() == errors[i].size())
        {
            lines.insert(lines.end(), own.begin(), own.end());
            continue;
        }
        // What fits of this error, then the count of the errors not shown whole, this one among them.
        const size_t shown = std::min(own.size(), maxLines - lines.size() - 1);
        lines.insert(lines.end(), own.begin(), own.begin() + static_cast<std::ptrdiff_t>(shown));
        lines.push_back("and " + std::to_string(errors.size() - i) + " more");
        return lines;
    }
    return lines;
}

void DrawTableReloadErrors()
{
    if (ReloadErrors.empty())
        return;
    const float advance = std::max(1.0f, FontTextWidth("0"));
    const int width = EngineWindow != nullptr ? EngineWindow->Width() : 800;
    const int height = EngineWindow != nullptr ? EngineWindow->Height() : 600;
    const size_t columns = static_cast<size_t>(std::max(0.0f, (static_cast<float>(width) - 16) / advance));
    // The overlay's next line is HudLine + 1, its top 12 pixels above its number's place.
    const int linesLeft = height / static_cast<int>(kFontPixelHeight) - HudLine;
    const size_t maxLines = static_cast<size_t>(std::max(1, linesLeft));
    // Wrapped again only when the errors or the window change, not every frame.
    static std::vector<std::string> wrapped;
    static size_t wrappedVersion = 0, wrappedColumns = 0, wrappedLines = 0;
    if (wrappedVersion != ErrorsVersion || wrappedColumns != columns || wrappedLines != maxLines)
    {
        wrapped = WrappedErrorLines(ReloadErrors, columns, maxLines);
        wrappedVersion = ErrorsVersion;
        wrappedColumns = columns;
        wrappedLines = maxLines;
    }
    for (const std::string &line : wrapped)
        HudTextLine(line.c_str());
}

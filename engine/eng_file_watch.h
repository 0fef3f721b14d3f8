#pragma once

#include <chrono>
#include <string>

// What one look at a watched file found.
enum class TFileWatchEvent
{
    None,  // nothing new, or a save still settling
    Saved, // the file was written, replaced, created or removed, and has been quiet since
    Ended, // the watch stopped (its folder went away, or reading it failed); EndReason says why
};

// Watches one file for saves through inotify on its folder, so that a save by writing a new file and renaming
// it over the old one is seen as well as a write in place, and a file deleted and created again is still
// seen. Nothing blocks: Poll reads what the kernel has queued and returns at once. The events of one save
// (an editor's backup rename, the new file's creation, its writes and close) are reported as one: Saved
// comes once the file has been quiet for kQuietPeriod.
class TFileWatch
{
  public:
    static constexpr std::chrono::milliseconds kQuietPeriod{50};

    TFileWatch() = default;
    ~TFileWatch();
    TFileWatch(const TFileWatch &) = delete;
    TFileWatch &operator=(const TFileWatch &) = delete;

    // Starts watching path (the file need not exist, its folder must). False with the reason in error: the
    // folder missing or not a folder, inotify unavailable, or its limits reached.
    bool Start(const std::string &path, std::string &error);
    // Reads the queued events; now is the time of this look, which the quiet period is measured in.
    TFileWatchEvent Poll(std::chrono::steady_clock::time_point now);
    void Stop();
    bool Active() const
    {
        return Fd >= 0;
    }
    const std::string &EndReason() const
    {
        return Reason;
    }

  private:
    int Fd = -1;
    int FolderWatch = -1;
    std::string Folder;
    std::string Name;
    // A save was seen and not reported yet; LastEvent is the look that last saw an event of the file.
    bool Pending = false;
    std::chrono::steady_clock::time_point LastEvent;
    std::string Reason;
};

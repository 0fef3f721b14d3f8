#include "engine/eng_file_watch.h"

// The browser has no way to watch a file: every watch is refused, and the game plays on without it.

TFileWatch::~TFileWatch()
{
    Stop();
}

bool TFileWatch::Start(const std::string &path, std::string &error)
{
    Stop();
    error = "cannot watch " + path + ": files cannot be watched in the browser";
    return false;
}

TFileWatchEvent TFileWatch::Poll(std::chrono::steady_clock::time_point)
{
    return TFileWatchEvent::None;
}

void TFileWatch::Stop()
{
    Fd = -1;
}

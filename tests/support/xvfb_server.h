#pragma once

#include "support/child_process.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

// An Xvfb server on a display number it picks itself (-displayfd), so that tests running side by side never
// share a display; stopped with the object. Its output goes to xvfb-out.txt and xvfb-err.txt in folder; its
// one screen has the geometry screen (width x height x depth).
class TXvfbServer
{
  public:
    explicit TXvfbServer(const std::filesystem::path &folder, const std::string &screen = "1024x768x24");
    ~TXvfbServer();
    TXvfbServer(const TXvfbServer &) = delete;
    TXvfbServer &operator=(const TXvfbServer &) = delete;

    // Waits until a client can connect; false when the server did not start or never accepted one.
    bool WaitUntilReady(std::chrono::milliseconds timeout);
    // "DISPLAY=:<number>".
    std::string DisplayVariable() const;
    // The server's error output, for failure messages.
    std::string Errors() const;
    // The id of the game's window (its caption is "pinball") once xdotool finds it, or empty when it has not
    // appeared within the timeout.
    std::string WaitForGameWindow(std::chrono::milliseconds timeout) const;

    int Display = -1;

  private:
    std::filesystem::path Folder;
    std::optional<TChild> Server;
};

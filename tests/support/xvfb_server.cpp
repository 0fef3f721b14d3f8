#include "support/xvfb_server.h"

#include "support/run_command.h"
#include "support/wait_for.h"

#include <csignal>
#include <unistd.h>
#include <vector>

namespace
{
// Starts Xvfb with one screen of the given geometry on a display it picks itself; the display number, or
// -1 once Xvfb has ended or written no number.
int StartXvfb(std::optional<TChild> &server, const std::filesystem::path &folder, const std::string &screen)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return -1;
    // Without -noreset the server resets when its last client leaves, refusing connections meanwhile: the
    // readiness check's own connection would end in a reset that the program under test can run into
    // ("cannot open a window").
    server.emplace(std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", screen,
                                            "-nolisten", "tcp", "-noreset"},
                   TChildStart{.Folder = folder,
                               .Env = EnvironmentWith({}),
                               .Out = folder / "xvfb-out.txt",
                               .Err = folder / "xvfb-err.txt",
                               .ExtraFd = pipeFds[1]});
    close(pipeFds[1]);
    // Xvfb writes the display number once it accepts connections.
    std::string number;
    char c;
    while (read(pipeFds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(pipeFds[0]);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoi(number);
}
} // namespace

TXvfbServer::TXvfbServer(const std::filesystem::path &folder, const std::string &screen) : Folder(folder)
{
    Display = StartXvfb(Server, folder, screen);
}

TXvfbServer::~TXvfbServer()
{
    if (Server && Server->Pid > 0 && !Server->Exited)
    {
        kill(Server->Pid, SIGTERM);
        Server->Wait(std::chrono::seconds(10));
    }
}

bool TXvfbServer::WaitUntilReady(std::chrono::milliseconds timeout)
{
    if (Display < 0)
        return false;
    return WaitFor(
        [this] {
            return RunCommand(DisplayVariable() + " xdotool getdisplaygeometry >/dev/null 2>&1").ExitStatus ==
                   0;
        },
        timeout);
}

std::string TXvfbServer::DisplayVariable() const
{
    return "DISPLAY=:" + std::to_string(Display);
}

std::string TXvfbServer::Errors() const
{
    return ReadWholeFile(Folder / "xvfb-err.txt");
}

std::string TXvfbServer::WaitForGameWindow(std::chrono::milliseconds timeout) const
{
    std::string window;
    WaitFor(
        [&] {
            const TCommandResult found = RunCommand(DisplayVariable() + " xdotool search --name '^pinball$'");
            window = found.ExitStatus == 0 ? found.Out.substr(0, found.Out.find('\n')) : "";
            return !window.empty();
        },
        timeout);
    return window;
}

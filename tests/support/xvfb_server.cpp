#include "support/xvfb_server.h"

#include "support/run_command.h"

#include <csignal>
#include <thread>
#include <unistd.h>
#include <vector>

TXvfbServer::TXvfbServer(const std::filesystem::path &folder) : Folder(folder)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return;
    Server.emplace(std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24",
                                            "-nolisten", "tcp"},
                   TChildStart{.Folder = folder,
                               .Env = EnvironmentWith({}),
                               .Out = folder / "xvfb-out.txt",
                               .Err = folder / "xvfb-err.txt",
                               .ExtraFd = pipeFds[1]});
    close(pipeFds[1]);
    // Xvfb writes the display number once it listens.
    std::string number;
    char c;
    while (read(pipeFds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(pipeFds[0]);
    if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos)
        Display = std::stoi(number);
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
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (RunCommand(DisplayVariable() + " xdotool getdisplaygeometry >/dev/null 2>&1").ExitStatus != 0)
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

std::string TXvfbServer::DisplayVariable() const
{
    return "DISPLAY=:" + std::to_string(Display);
}

std::string TXvfbServer::Errors() const
{
    return ReadWholeFile(Folder / "xvfb-err.txt");
}

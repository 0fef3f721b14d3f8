#include "support/xvfb_server.h"

#include "support/run_command.h"
#include "support/xvfb.h"

#include <csignal>
#include <thread>
#include <unistd.h>
#include <vector>

TXvfbServer::TXvfbServer(const std::filesystem::path &folder, const std::string &screen) : Folder(folder)
{
    // Without -noreset the readiness check's own connection ends in a server reset that the program under
    // test can run into ("cannot open a window").
    Display = StartXvfb(Server, folder, screen, true);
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

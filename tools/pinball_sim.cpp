// pinball-sim: runs the game's own callbacks through the headless engine, update by update, without a
// window, and reports the state as JSON.
#include "engine/eng_engine.h"
#include "engine/eng_headless.h"
#include "frame/game.h"
#include "frame/ini_params.h"
#include "physics/eng_box2d.h"
#include "physics/pin_ball.h"
#include "tools/sim_json.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace
{
constexpr int kUsageError = 2;

struct TSimEvent
{
    int64_t Update;
    std::string Name;
    float Args[4];
};

struct TSimOptions
{
    int64_t Updates = 600;
    std::string InputFile;
    std::string DataDir;
    uint64_t Seed = 1;
    std::string JsonFile;
    std::string TraceFile;
};

[[noreturn]] void UsageError(const std::string &message)
{
    std::fprintf(stderr, "pinball-sim: %s\n", message.c_str());
    std::exit(kUsageError);
}

template <typename T> T ParseNumber(const std::string &text, const char *what)
{
    T value{};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        UsageError(std::string("invalid ") + what + ": '" + text + "'");
    return value;
}

TSimOptions ParseOptions(int argc, char **argv)
{
    TSimOptions options;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc)
                UsageError("option " + arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--updates")
        {
            options.Updates = ParseNumber<int64_t>(next(), "--updates");
            if (options.Updates < 0)
                UsageError("--updates must not be negative");
        }
        else if (arg == "--input")
            options.InputFile = next();
        else if (arg == "--data")
            options.DataDir = next();
        else if (arg == "--seed")
            options.Seed = ParseNumber<uint64_t>(next(), "--seed");
        else if (arg == "--json")
            options.JsonFile = next();
        else if (arg == "--trace")
            options.TraceFile = next();
        else
            UsageError("unknown option '" + arg + "'");
    }
    return options;
}

std::vector<TSimEvent> ReadEvents(const std::string &fileName)
{
    std::ifstream in(fileName);
    if (!in)
        UsageError("cannot read input file '" + fileName + "'");
    std::vector<TSimEvent> events;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line))
    {
        ++lineNumber;
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string updateText, name;
        if (!(words >> updateText))
            continue;
        const std::string where = fileName + ":" + std::to_string(lineNumber);
        TSimEvent event{};
        event.Update = ParseNumber<int64_t>(updateText, ("update number at " + where).c_str());
        if (event.Update < 1)
            UsageError("update numbers start at 1 at " + where);
        if (!(words >> name))
            UsageError("missing event at " + where);
        event.Name = name;
        int argCount = 0;
        if (name == "ball")
            argCount = 4;
        else if (name != "left-down" && name != "left-up" && name != "right-down" && name != "right-up" &&
                 name != "restart" && name != "escape")
            UsageError("unknown event '" + name + "' at " + where);
        for (int a = 0; a < argCount; ++a)
        {
            std::string text;
            if (!(words >> text))
                UsageError("event '" + name + "' needs 4 numbers at " + where);
            event.Args[a] = ParseNumber<float>(text, ("number at " + where).c_str());
        }
        std::string extra;
        if (words >> extra)
            UsageError("unexpected '" + extra + "' at " + where);
        events.push_back(event);
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const TSimEvent &a, const TSimEvent &b) { return a.Update < b.Update; });
    return events;
}

void Deliver(const TSimEvent &event)
{
    if (event.Name == "left-down")
        HeadlessPostMessage(WM_KEYDOWN, VK_LEFT, 0);
    else if (event.Name == "left-up")
        HeadlessPostMessage(WM_KEYUP, VK_LEFT, 0);
    else if (event.Name == "right-down")
        HeadlessPostMessage(WM_KEYDOWN, VK_RIGHT, 0);
    else if (event.Name == "right-up")
        HeadlessPostMessage(WM_KEYUP, VK_RIGHT, 0);
    else if (event.Name == "restart")
        HeadlessPostMessage(WM_KEYUP, 'R', 0);
    else if (event.Name == "escape")
        HeadlessSetKey(VK_ESCAPE, true);
    else if (event.Name == "ball")
    {
        Ball.Body->SetTransform(b2Vec2(event.Args[0], event.Args[1]), Ball.Body->GetAngle());
        Ball.Body->SetLinearVelocity(b2Vec2(event.Args[2], event.Args[3]));
        WakeUp(Ball.Body);
    }
}

// A settings folder that exists for this run only.
struct TTempDir
{
    std::filesystem::path Path;
    ~TTempDir()
    {
        if (!Path.empty())
        {
            std::error_code ignored;
            std::filesystem::remove_all(Path, ignored);
        }
    }
};

void WriteText(const std::string &fileName, const std::string &text)
{
    if (fileName == "-")
    {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
        return;
    }
    std::ofstream out(fileName, std::ios::binary);
    out << text;
    if (!out)
    {
        std::fprintf(stderr, "pinball-sim: cannot write '%s'\n", fileName.c_str());
        std::exit(1);
    }
}
} // namespace

int main(int argc, char **argv)
{
    const TSimOptions options = ParseOptions(argc, argv);
    const std::vector<TSimEvent> events =
        options.InputFile.empty() ? std::vector<TSimEvent>{} : ReadEvents(options.InputFile);

    TTempDir temp;
    std::string dataDir = options.DataDir;
    if (dataDir.empty())
    {
        char pattern[] = "/tmp/pinball-sim-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
        {
            std::fprintf(stderr, "pinball-sim: cannot create a temporary folder\n");
            return 1;
        }
        temp.Path = pattern;
        dataDir = pattern;
    }
    SettingsDir = dataDir.back() == '/' ? dataDir : dataDir + "/";
    PhysicsSettingsFile = "physics.ini";
    SystemSettingsFile = "system.ini";
    FixedRandomSeed = options.Seed;

    std::ofstream trace;
    if (!options.TraceFile.empty())
    {
        trace.open(options.TraceFile, std::ios::binary);
        if (!trace)
            UsageError("cannot write trace file '" + options.TraceFile + "'");
    }

    exInit(&Engine, "log.txt", 0);
    GameOpen();
    HeadlessInit();
    size_t nextEvent = 0;
    int64_t update = 0;
    while (update < options.Updates && !HeadlessQuitRequested())
    {
        ++update;
        for (; nextEvent < events.size() && events[nextEvent].Update == update; ++nextEvent)
            Deliver(events[nextEvent]);
        HeadlessUpdate();
        if (trace.is_open())
            trace << GameStateJson(update) << '\n';
    }
    const std::string state = GameStateJson(update) + "\n";
    HeadlessFree();
    exFree();
    if (!options.JsonFile.empty())
        WriteText(options.JsonFile, state);
    return 0;
}

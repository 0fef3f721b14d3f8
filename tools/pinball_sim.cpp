// pinball-sim: runs the game's own callbacks through the headless engine, update by update, without a
// window, and reports the state as JSON.
#include "engine/eng_engine.h"
#include "engine/eng_headless.h"
#include "frame/game.h"
#include "frame/ini_params.h"
#include "frame/pin_game.h"
#include "physics/eng_box2d.h"
#include "physics/pin_ball.h"
#include "physics/pin_contact_listener.h"
#include "tools/sim_autoplay.h"
#include "tools/sim_json.h"
#include "tools/sim_session.h"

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
    std::string FrameFile;
    std::string RecordFile;
    bool UpdatesGiven = false;
    bool Autoplay = false;
    int64_t Games = 0;
    bool Bench = false;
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
            options.UpdatesGiven = true;
        }
        else if (arg == "--record")
            options.RecordFile = next();
        else if (arg == "--frame")
            options.FrameFile = next();
        else if (arg == "--autoplay")
            options.Autoplay = true;
        else if (arg == "--games")
        {
            options.Games = ParseNumber<int64_t>(next(), "--games");
            if (options.Games < 1)
                UsageError("--games must be at least 1");
        }
        else if (arg == "--bench")
            options.Bench = true;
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
    if (options.Games > 0 && !options.Autoplay)
        UsageError("--games needs --autoplay");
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

// One finished game of a --games run.
struct TGameRecord
{
    int32_t Score;
    int64_t Updates;
    int64_t BallsLost;
    bool Truncated;
};

// A game that lasts longer than this (the ball stuck somewhere) is ended with a restart and marked.
constexpr int64_t kMaxGameUpdates = 60 * 60 * 30;

std::string GamesJson(const std::vector<TGameRecord> &games, int64_t totalUpdates)
{
    TJsonWriter json;
    json.BeginArray("games");
    std::vector<int32_t> scores;
    int64_t ballsLost = 0;
    for (const TGameRecord &g : games)
    {
        json.BeginObject();
        json.Field("score", g.Score);
        json.Field("updates", g.Updates);
        json.Field("balls_lost", g.BallsLost);
        json.Field("truncated", g.Truncated);
        json.EndObject();
        scores.push_back(g.Score);
        ballsLost += g.BallsLost;
    }
    json.EndArray();
    std::sort(scores.begin(), scores.end());
    double mean = 0;
    for (int32_t score : scores)
        mean += score;
    const double count = static_cast<double>(games.size());
    mean = games.empty() ? 0 : mean / count;
    const size_t n = scores.size();
    const double median = n == 0 ? 0 : n % 2 == 1 ? scores[n / 2] : (scores[n / 2 - 1] + scores[n / 2]) / 2.0;
    json.Key("summary");
    json.BeginObject();
    json.Field("games", static_cast<int64_t>(games.size()));
    json.Field("mean_score", mean);
    json.Field("median_score", median);
    json.Field("mean_updates_per_ball",
               ballsLost == 0 ? 0.0 : static_cast<double>(totalUpdates) / static_cast<double>(ballsLost));
    json.Field("gate_openings_per_game", games.empty() ? 0.0 : static_cast<double>(GateOpenings) / count);
    json.Field("upper_reached_per_game", games.empty() ? 0.0 : static_cast<double>(UpperReached) / count);
    json.BeginArray("hits");
    for (int32_t index = 0; index < kMapObjectSlots; ++index)
        if (ObjectHits[index] > 0)
        {
            json.BeginObject();
            json.Field("index", index);
            json.Field("hits", ObjectHits[index]);
            json.EndObject();
        }
    json.EndArray();
    json.EndObject();
    return json.Text();
}

int RunBenchMode()
{
    const TBenchResult result = RunBench(101, 1000);
    std::printf("update_us=%.3f step_us=%.3f ratio=%.3f\n", result.UpdateMicros, result.StepMicros,
                result.Ratio);
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    const TSimOptions options = ParseOptions(argc, argv);
    if (options.Bench)
        return RunBenchMode();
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

    std::ofstream trace;
    if (!options.TraceFile.empty())
    {
        trace.open(options.TraceFile, std::ios::binary);
        if (!trace)
            UsageError("cannot write trace file '" + options.TraceFile + "'");
    }

    StartSession(dataDir, options.Seed, !options.FrameFile.empty());
    TAutoplay player(options.Seed);
    std::ofstream record;
    if (!options.RecordFile.empty())
    {
        record.open(options.RecordFile, std::ios::binary);
        if (!record)
            UsageError("cannot write record file '" + options.RecordFile + "'");
        record << "# keys played by pinball-sim --autoplay --seed " << options.Seed << "\n";
    }
    std::vector<TGameRecord> games;
    int64_t gameStart = 0;
    int64_t ballsAtGameStart = 0;
    size_t nextEvent = 0;
    int64_t update = 0;
    const auto running = [&] {
        if (HeadlessQuitRequested())
            return false;
        if (options.Games > 0)
            return static_cast<int64_t>(games.size()) < options.Games &&
                   (!options.UpdatesGiven || update < options.Updates);
        return update < options.Updates;
    };
    while (running())
    {
        ++update;
        for (; nextEvent < events.size() && events[nextEvent].Update == update; ++nextEvent)
            Deliver(events[nextEvent]);
        if (options.Autoplay)
        {
            if (record.is_open())
                player.OnKey = [&](const char *event) { record << update << ' ' << event << '\n'; };
            player.BeforeUpdate();
        }
        const int64_t gamesOverBefore = GamesOver;
        HeadlessUpdate();
        if (trace.is_open())
            trace << GameStateJson(update) << '\n';
        if (options.Games > 0)
        {
            const bool over = GamesOver != gamesOverBefore;
            const bool tooLong = !over && update - gameStart >= kMaxGameUpdates;
            if (over || tooLong)
            {
                games.push_back({over ? LastGameScore : Scores, update - gameStart,
                                 BallsLost - ballsAtGameStart, tooLong});
                if (tooLong)
                    HeadlessPostMessage(WM_KEYUP, 'R', 0);
                gameStart = update;
                ballsAtGameStart = BallsLost;
            }
        }
    }
    std::string state = GameStateJson(update);
    if (options.Games > 0)
    {
        state.pop_back();
        state += ",";
        state += GamesJson(games, update);
        state += "}";
    }
    state += "\n";
    if (!options.FrameFile.empty())
    {
        HeadlessRender();
        EngineRender->SaveScreenshot(options.FrameFile.c_str());
    }
    StopSession();
    if (!options.JsonFile.empty())
        WriteText(options.JsonFile, state);
    return 0;
}

// pinball-sim: runs the game's own callbacks through the headless engine, update by update, without a
// window, and reports the state as JSON.
#include "engine/eng_engine.h"
#include "engine/eng_headless.h"
#include "engine/eng_screenshot.h"
#include "frame/game.h"
#include "frame/ini_params.h"
#include "frame/pin_game.h"
#include "physics/eng_box2d.h"
#include "physics/pin_ball.h"
#include "physics/pin_contact_listener.h"
#include "tools/sim_autoplay.h"
#include "tools/sim_input.h"
#include "tools/sim_json.h"
#include "tools/sim_output.h"
#include "tools/sim_session.h"
#include "tools/sim_speed_limit.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace
{
// Exit status for a bad command line, an unreadable input file or an output that cannot be opened.
// Failures after those checks make main return 1 instead.
constexpr int kUsageError = 2;

// For the file names, an empty string means the option was not given. An empty DataDir makes main
// create a temporary folder.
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
    // Tells an explicit --updates from the default of 600. It matters only with --games, where
    // Updates limits the run just when it was given.
    bool UpdatesGiven = false;
    bool Autoplay = false;
    int64_t Games = 0;
    bool Bench = false;
    bool SpeedLimit = false;
};

// std::exit does not destroy main's local objects, so this must not be called once TTempDir owns a
// folder, or the folder would stay behind. The calls made from main, directly or through
// TSimOutputs::Open, all come before that point.
[[noreturn]] void UsageError(const std::string &message)
{
    std::fprintf(stderr, "pinball-sim: %s\n", message.c_str());
    std::exit(kUsageError);
}

// The whole text must be one number: from_chars stops at the first character that does not fit, so
// "12x" is caught by the check of result.ptr. Empty text, leading spaces, a plus sign and
// out-of-range values fail too, as does a minus sign for an unsigned T.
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
        // Captures i by reference, so taking a value also moves the loop past it. The next
        // argument is taken whatever it looks like: "--input --bench" names a file called
        // "--bench".
        auto next = [&]() -> std::string {
            if (i + 1 >= argc)
                UsageError("option " + arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--updates")
        {
            options.Updates = ParseNumber<int64_t>(next(), "--updates");
            // Zero is allowed: no update runs and the state right after the start of the session
            // is reported.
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
        else if (arg == "--speed-limit")
            options.SpeedLimit = true;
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
    // Checked after the loop so that --games may come before or after --autoplay on the command
    // line.
    if (options.Games > 0 && !options.Autoplay)
        UsageError("--games needs --autoplay");
    if (options.SpeedLimit && !options.Autoplay)
        UsageError("--speed-limit needs --autoplay");
    return options;
}

// Translates one event into engine input for the coming update. Flipper and restart events are
// posted as key messages, while "escape" sets the key as held and is not released here. A name
// that matches no branch does nothing.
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
        // Moves the ball without changing its angle; Args holds x, y and then the velocity x, y.
        // Box2D does not allow SetTransform during a step, so events have to be delivered between
        // updates, as main does.
        Ball.Body->SetTransform(b2Vec2(event.Args[0], event.Args[1]), Ball.Body->GetAngle());
        Ball.Body->SetLinearVelocity(b2Vec2(event.Args[2], event.Args[3]));
        // SetLinearVelocity wakes a sleeping body only for a non-zero velocity, so a ball put down
        // at rest depends on this call.
        WakeUp(Ball.Body);
    }
}

// A settings folder that exists for this run only.
struct TTempDir
{
    // Stays empty when the user chose the folder with --data. Never store such a folder here,
    // because the destructor deletes everything below Path.
    std::filesystem::path Path;
    ~TTempDir()
    {
        if (!Path.empty())
        {
            // The overload with an error code keeps a failed removal from throwing out of the
            // destructor, which would terminate the program.
            std::error_code ignored;
            std::filesystem::remove_all(Path, ignored);
        }
    }
};

// The four outputs, opened before the run starts.
struct TSimOutputs
{
    TSimOutput Json, Trace, Record, Frame;

    // A path that cannot be opened ends the program at once with status 2.
    void Open(const TSimOptions &options)
    {
        const std::pair<TSimOutput *, const std::string *> outputs[] = {{&Json, &options.JsonFile},
                                                                        {&Trace, &options.TraceFile},
                                                                        {&Record, &options.RecordFile},
                                                                        {&Frame, &options.FrameFile}};
        // An output without a path stays unopened, and main asks IsOpen() before doing the work of
        // a trace, a recording or a frame.
        for (const auto &[output, path] : outputs)
            if (!path->empty() && !output->Open(*path))
                UsageError("cannot write " + QuoteWord(*path) + ": " + output->Error());
    }

    // Closes them all; the first that could not be written whole is reported with one line, and false.
    bool Close()
    {
        bool complete = true;
        // Close() stands before the test of complete on purpose: the other way round, the first
        // failure would leave the later outputs unclosed.
        for (TSimOutput *output : {&Json, &Trace, &Record, &Frame})
            if (!output->Close() && complete)
            {
                const std::string name =
                    output->Path() == "-" ? "the standard output" : QuoteWord(output->Path());
                std::fprintf(stderr, "pinball-sim: cannot write %s: %s\n", name.c_str(),
                             output->Error().c_str());
                complete = false;
            }
        return complete;
    }
};

// One finished game of a --games run.
struct TGameRecord
{
    int32_t Score;
    // Length of this game alone, counted from the update in which the previous one ended.
    int64_t Updates;
    int64_t BallsLost;
    // Set when the game was cut off at kMaxGameUpdates rather than ending by itself.
    bool Truncated;
};

// A game that lasts longer than this (the ball stuck somewhere) is ended with a restart and marked.
constexpr int64_t kMaxGameUpdates = 60 * 60 * 30;

// Builds the "games" and "summary" members without braces around them, because main inserts the
// text into the state object. Besides the records it reads the global counters GateOpenings,
// UpperReached and ObjectHits, which cover the run as a whole and not one game.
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
        // Collected separately so that sorting for the median leaves the games listed in the order
        // they were played.
        scores.push_back(g.Score);
        ballsLost += g.BallsLost;
    }
    json.EndArray();
    std::sort(scores.begin(), scores.end());
    double mean = 0;
    for (int32_t score : scores)
        mean += score;
    const double count = static_cast<double>(games.size());
    // Without the test for an empty list this would be 0/0, a NaN, which JSON cannot express. The
    // list is empty when the run stops before a game ends.
    mean = games.empty() ? 0 : mean / count;
    const size_t n = scores.size();
    // With an odd count the middle score is taken, with an even count the mean of the two middle
    // ones: for 10, 20, 25, 50, n is 4 and (scores[1] + scores[2]) / 2.0 gives 22.5.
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
    // Objects that were not hit are left out, so each entry carries its index.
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
    // Returns before events, outputs or a session exist; the other options are still checked but
    // have no effect on a benchmark.
    if (options.Bench)
        return RunBenchMode();
    std::vector<TSimEvent> events;
    std::string inputError;
    if (!options.InputFile.empty() && !ReadEvents(options.InputFile, events, inputError))
        UsageError(inputError);
    TSimOutputs outputs;
    outputs.Open(options);

    TTempDir temp;
    std::string dataDir = options.DataDir;
    if (dataDir.empty())
    {
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // created.
        char pattern[] = "/tmp/pinball-sim-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
        {
            std::fprintf(stderr, "pinball-sim: cannot create a temporary folder\n");
            return 1;
        }
        temp.Path = pattern;
        dataDir = pattern;
    }

    StartSession(dataDir, options.Seed, !options.FrameFile.empty());
    TAutoplay player(options.Seed);
    outputs.Record.Write("# keys played by pinball-sim --autoplay --seed " + std::to_string(options.Seed) +
                         "\n");
    std::vector<TGameRecord> games;
    TSpeedLimitProbe probe;
    int64_t gameStart = 0;
    int64_t ballsAtGameStart = 0;
    // Index of the first event not yet delivered. The list has to be in ascending order of Update:
    // the loop below compares for equality, so an event numbered lower than the current update
    // would never match and would hold back all that follow.
    size_t nextEvent = 0;
    int64_t update = 0;
    // A quit request ends any run. With --games alone the default of 600 updates is ignored and
    // the run goes on until enough games are recorded; with --games 3 --updates 5000 it stops at
    // update 5000 even if fewer are finished.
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
            // The callback writes the number of the update about to run, and the key is posted
            // before that update, just as Deliver does with events read from a file.
            if (outputs.Record.IsOpen())
                player.OnKey = [&](const char *event) {
                    outputs.Record.Write(std::to_string(update) + ' ' + event + '\n');
                };
            player.BeforeUpdate();
        }
        // HeadlessUpdate may end a game; comparing the counter before and after is how that is
        // noticed.
        const int64_t gamesOverBefore = GamesOver;
        if (options.SpeedLimit)
            probe.BeforeUpdate();
        HeadlessUpdate();
        if (options.SpeedLimit)
            probe.AfterUpdate();
        if (outputs.Trace.IsOpen())
            outputs.Trace.Write(GameStateJson(update) + '\n');
        if (options.Games > 0)
        {
            const bool over = GamesOver != gamesOverBefore;
            // A game that ends in the very update that reaches the limit of 108000 counts as
            // finished, not as truncated.
            const bool tooLong = !over && update - gameStart >= kMaxGameUpdates;
            if (over || tooLong)
            {
                // A finished game takes its score from LastGameScore; one cut off has not set
                // that, so its running Scores is used.
                games.push_back({over ? LastGameScore : Scores, update - gameStart,
                                 BallsLost - ballsAtGameStart, tooLong});
                if (tooLong)
                    HeadlessPostMessage(WM_KEYUP, 'R', 0);
                // The update just run belongs to the recorded game. If games end at updates 900
                // and 1500, their lengths are 900 and 600.
                gameStart = update;
                ballsAtGameStart = BallsLost;
            }
        }
    }
    std::string state = GameStateJson(update);
    if (options.Games > 0)
    {
        // Removes the closing brace of the state object so that more members can follow, then puts
        // it back: {"a":1} becomes {"a":1,"games":...}. This relies on the state ending in "}"
        // with nothing after it.
        state.pop_back();
        state += ",";
        state += GamesJson(games, update);
        state += "}";
    }
    if (options.SpeedLimit)
    {
        state.pop_back();
        state += ",";
        state += probe.Json();
        state += "}";
    }
    state += "\n";
    if (outputs.Frame.IsOpen())
    {
        HeadlessRender();
        const std::string tga = FrameTga(EngineWindow->Width(), EngineWindow->Height());
        // Marks the output as failed, so that Close() reports it and the exit status becomes 1.
        if (tga.empty())
            outputs.Frame.Fail("no frame to read");
        outputs.Frame.Write(tga);
    }
    // Must come after the frame has been read, and before main returns, when temp deletes the
    // settings folder.
    StopSession();
    outputs.Json.Write(state);
    return outputs.Close() ? 0 : 1;
}

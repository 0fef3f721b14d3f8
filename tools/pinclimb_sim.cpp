// pinclimb-sim: runs the game's own callbacks through the headless engine, update by update, without a
// window, and reports the state as JSON.
#include "engine/eng_engine.h"
#include "engine/eng_file.h"
#include "engine/eng_headless.h"
#include "engine/eng_key_names.h"
#include "engine/eng_paths.h"
#include "engine/eng_screenshot.h"
#include "frame/game.h"
#include "frame/ini_params.h"
#include "frame/pin_command_line.h"
#include "frame/pin_game.h"
#include "frame/pin_high_scores.h"
#include "frame/pin_table_choice.h"
#include "physics/eng_box2d.h"
#include "table/pin_ball.h"
#include "table/pin_contact_listener.h"
#include "table/pin_table_file.h"
#include "table/pin_table_warnings.h"
#include "tools/sim_autoplay.h"
#include "tools/sim_balance.h"
#include "tools/sim_cleanup.h"
#include "tools/sim_heatmap.h"
#include "tools/sim_input.h"
#include "tools/sim_json.h"
#include "tools/sim_output.h"
#include "tools/sim_picture.h"
#include "tools/sim_progress.h"
#include "tools/sim_quote.h"
#include "tools/sim_report.h"
#include "tools/sim_report_run.h"
#include "tools/sim_session.h"
#include "tools/sim_speed_limit.h"
#include "tools/sim_summary.h"

#include <box2d/box2d.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// Exit status for a command line that cannot be carried out. Status 1 is left for a run that
// started and failed, so a calling script can tell the two apart.
constexpr int kUsageError = 2;

// What ParseOptions leaves for the rest of the program. An empty file name means the option was
// not given, and "-" stands for the standard output. The combinations are checked while parsing,
// except those of --check and --strict, which main checks itself.
struct TSimOptions
{
    int64_t Updates = 600;
    std::string InputFile;
    std::string DataDir;
    std::string LogFile;
    uint64_t Seed = 1;
    std::string JsonFile;
    std::string TraceFile;
    std::string FrameFile;
    std::string RecordFile;
    // Tells an explicit --updates from the default of 600. With --games only an explicit value
    // limits the run; otherwise 600 updates would cut the games short.
    bool UpdatesGiven = false;
    bool Autoplay = false;
    int64_t Games = 0;
    bool Bench = false;
    std::string Table;
    bool Check = false;
    bool Strict = false;
    bool ListTables = false;
    bool SpeedLimit = false;
    std::string ReportFile;
    std::string HeatmapFile;
    std::string PictureFile;
    int Jobs = 1;
    bool JobsGiven = false;
    std::string SummaryFile; // "-" with --summary: it goes to the standard output
    bool HeatmapOverTable = false;
    std::string BalanceFile;
    int ProgressFd = -1; // --progress-fd: "DONE TOTAL" lines for a program that runs this one

    // The games are played for the report, the heat map or the summary: each from a fresh start with its
    // own seed.
    bool ReportMode() const
    {
        // ParseOptions refuses any of these four without --games, and --games without --autoplay,
        // so where this is true afterwards Games is at least 1 and the built-in player is on.
        return !ReportFile.empty() || !HeatmapFile.empty() || !SummaryFile.empty() || !BalanceFile.empty();
    }
    bool HighScores = false;
};

// Ends the process through std::exit, which does not run the destructors of local objects. In main
// it is therefore called only before the temporary folder is created; later failures return a
// status instead, so that TTempDir can clean up.
[[noreturn]] void UsageError(const std::string &message)
{
    std::fprintf(stderr, "pinclimb-sim: %s\n", message.c_str());
    std::exit(kUsageError);
}

// Accepts the text only when the whole of it is one number of type T. "12x" stops the conversion
// at the x, so ptr is not at the end; an empty text and a value too large for T set ec. from_chars
// skips no leading blanks and takes no plus sign, and for an unsigned T such as the seed's it
// refuses a minus sign too.
template <typename T> T ParseNumber(const std::string &text, const char *what)
{
    T value{};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        UsageError(std::string("invalid ") + what + ": " + QuoteWord(text));
    return value;
}

constexpr const char *kInputHelp =
    R"(Input file events (UPDATE is the update they come before, from 1; # starts a comment):
  UPDATE left-down | left-up | right-down | right-up    a flipper input (whatever keys are bound to it)
  UPDATE restart                                         the restart control released
  UPDATE escape                                          Escape held (the game quits)
  UPDATE ball X Y VX VY                                  put the ball there with that velocity
  UPDATE key-down NAME | key-up NAME                     a key as the window delivers it, the action its
                                                         binding in system.ini [keys] says: left, right,
                                                         up, down, escape, return, space, alt, ctrl,
                                                         shift, tab, print, a-z, 0-9, f1-f12, or any key
                                                         name of the settings (Left Shift, Slash, /, ...;
                                                         the rest of the line)
  UPDATE text X                                          the character X typed (for the initials)
  UPDATE mouse-down left|right | mouse-up left|right     a mouse button as the window delivers it
  UPDATE focus-lost | focus-gained                       the window loses or gets the keyboard focus)";

// Every option as the simulator has always read it: values are checked by ParseNumber with the same
// messages, a repeated option takes its last value.
TSimOptions ParseOptions(int argc, char **argv)
{
    // Runs in three stages: the options are declared, CLI11 fills them in, then the numbers are
    // converted and the combinations checked. The first rule broken ends the program, so the order
    // of the checks decides which message a command line with several mistakes gets.
    TSimOptions options;
    CLI::App app("Runs the pinball game without a window, update by update, and reports its state as JSON.",
                 "pinclimb-sim");
    app.set_help_flag("-h,--help", "Print this help and exit");
    app.set_version_flag("--version", std::string("pinclimb-sim ") + GameVersion(),
                         "Print the version and exit");
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.footer(kInputHelp);
    // The numbers are taken as text so that ParseNumber, not CLI11, converts them and words the
    // errors. The option pointers kept beside them are asked for count() later, which tells an
    // option left out from one given an empty value.
    std::string updates, games, seed, jobs;
    CLI::Option *updatesOption =
        app.add_option("--updates", updates,
                       "Number of updates to run (default 600; with --games, an upper bound)")
            ->type_name("N");
    app.add_option("--input", options.InputFile, "Events to deliver, one per line: UPDATE EVENT [ARGS]")
        ->type_name("FILE");
    app.add_option(
           "--data", options.DataDir,
           "Settings folder (physics.ini, system.ini, and log.txt unless --log says otherwise); default: "
           "a temporary folder")
        ->type_name("DIR");
    app.add_option("--log", options.LogFile, "Write the log to FILE (a regular file, created or truncated)")
        ->type_name("FILE");
    CLI::Option *seedOption =
        app.add_option("--seed", seed, "Seed of the random numbers (default 1)")->type_name("N");
    app.add_option("--json", options.JsonFile, "Write the final state as JSON to FILE (- for stdout)")
        ->type_name("FILE");
    app.add_option("--trace", options.TraceFile,
                   "Write the state after every update, one JSON line each (- for stdout)")
        ->type_name("FILE");
    app.add_option("--frame", options.FrameFile,
                   "Draw the last frame offscreen and save it as a TGA file (- for stdout)")
        ->type_name("FILE");
    app.add_flag("--autoplay", options.Autoplay, "Let the built-in player work the flippers");
    CLI::Option *gamesOption =
        app.add_option("--games", games, "With --autoplay: play N whole games and report each")
            ->type_name("N");
    app.add_option("--record", options.RecordFile,
                   "With --autoplay: write the player's keys as an input file (- for stdout)")
        ->type_name("FILE");
    app.add_flag("--speed-limit", options.SpeedLimit,
                 "With --autoplay: measure what Box2D's speed limit takes from the ball");
    app.add_option("--report", options.ReportFile,
                   "With --autoplay --games N: write the table maker's report as JSON to FILE (- for stdout)")
        ->type_name("FILE");
    app.add_option("--heatmap", options.HeatmapFile,
                   "With --autoplay --games N: draw where the ball was over all games as a PNG file, stuck "
                   "places and where balls left marked, at the size, scale and grid of --picture")
        ->type_name("FILE");
    // Has no file name of its own: once parsing is done it becomes the path "-" in SummaryFile, so
    // the summary is opened, compared with the other outputs and closed like any of them.
    bool summary = false;
    app.add_flag("--summary", summary,
                 "With --autoplay --games N (alone or with --report, --heatmap): print each figure the "
                 "shipped tables are balanced to with its value, its target and pass or miss, then the stuck "
                 "places and what the ball touched there, and the objects never hit, as text on stdout");
    app.add_option("--balance", options.BalanceFile,
                   "With --autoplay --games N: write the summary's figures, the stuck places, the objects "
                   "never hit and the heat map's grid as tab-separated lines for a program to read to FILE")
        ->type_name("FILE");
    std::string progressFd;
    CLI::Option *progressFdOption =
        app.add_option("--progress-fd", progressFd,
                       "With --report, --heatmap, --summary or --balance: write a line \"DONE TOTAL\" to the "
                       "open file descriptor N as the games finish (at the start and after each game)")
            ->type_name("N");
    app.add_flag("--heatmap-over-table", options.HeatmapOverTable,
                 "With --heatmap: draw the heat map over the table as --picture draws it instead of over "
                 "the walls' outlines on black");
    CLI::Option *jobsOption =
        app.add_option("--jobs", jobs,
                       "With --report, --heatmap, --summary or --balance: play the games on N processes "
                       "(default: the number of cores), each taking the next game when it is free; the "
                       "results do not depend on N")
            ->type_name("N");
    app.add_option("--picture", options.PictureFile,
                   "Draw the whole table with every object's index and a grid in world units as a PNG file "
                   "(- for stdout)")
        ->type_name("FILE");
    app.add_flag(
        "--high-scores", options.HighScores,
        "Keep the high scores in the settings folder (scores.ini) and ask for initials at game over, "
        "as the game does");
    CLI::Option *tableOption =
        app.add_option("--table", options.Table,
                       "Play this table instead of the built-in one: a name looked up in the tables folders "
                       "(as the game does), or a file's path (with a / or ending in .toml)")
            ->type_name("NAME|PATH");
    app.add_flag(
        "--check", options.Check,
        "With --table: check the table file, print every error as PATH:LINE:COLUMN: error: MESSAGE "
        "and every warning about its layout as PATH:LINE:COLUMN: warning: MESSAGE, and exit (0 valid, "
        "1 invalid, 2 unreadable; warnings do not change it but with --strict)");
    app.add_flag("--strict", options.Strict,
                 "With --check: count the table's warnings as errors (exit status 1 when it has any)");
    app.add_flag("--list-tables", options.ListTables,
                 "Print the tables found (name, title, file or built-in), one per line, and exit");
    app.add_flag("--bench", options.Bench,
                 "Measure the cost of an update against a bare physics step and print the medians");
    // CLI11 reports --help and --version by throwing CLI::Success, which derives from ParseError.
    // Its handler has to stand first, or asking for help would end as a usage error.
    try
    {
        app.parse(argc, argv);
    }
    catch (const CLI::Success &done)
    {
        std::exit(app.exit(done));
    }
    catch (const CLI::ParseError &error)
    {
        std::string message = error.what();
        // A message of several lines is joined into one, so that a usage error stays a single line
        // on stderr. This comes before EscapeText, which would otherwise be handed the line
        // breaks.
        std::replace(message.begin(), message.end(), '\n', ' ');
        // The message repeats the arguments as given.
        UsageError(EscapeText(message));
    }
    if (summary)
        options.SummaryFile = "-";
    if (updatesOption->count() > 0)
    {
        options.Updates = ParseNumber<int64_t>(updates, "--updates");
        if (options.Updates < 0)
            UsageError("--updates must not be negative");
        options.UpdatesGiven = true;
    }
    if (gamesOption->count() > 0)
    {
        options.Games = ParseNumber<int64_t>(games, "--games");
        if (options.Games < 1)
            UsageError("--games must be at least 1");
    }
    // An empty name would look the same as no --table at all further on, and the built-in table
    // would be played without a word.
    if (tableOption->count() > 0 && options.Table.empty())
        UsageError("--table needs a table name or a path");
    if (seedOption->count() > 0)
        options.Seed = ParseNumber<uint64_t>(seed, "--seed");
    if (options.Games > 0 && !options.Autoplay)
        UsageError("--games needs --autoplay");
    if (options.SpeedLimit && !options.Autoplay)
        UsageError("--speed-limit needs --autoplay");
    // hardware_concurrency may return 0 when the number is unknown, which becomes one process. The
    // default is capped at 64, so 96 cores give 64 jobs; an explicit --jobs may go up to 256.
    const unsigned cores = std::thread::hardware_concurrency();
    options.Jobs = cores == 0 ? 1 : static_cast<int>(std::min(cores, 64u));
    if (jobsOption->count() > 0)
    {
        const int64_t n = ParseNumber<int64_t>(jobs, "--jobs");
        if (n < 1 || n > 256)
            UsageError("--jobs must be from 1 to 256");
        options.Jobs = static_cast<int>(n);
        options.JobsGiven = true;
    }
    // Names the first report output given, in the order --report, --heatmap, --summary, --balance.
    // With --heatmap and --balance but no --games, the message speaks of --heatmap.
    if (options.ReportMode() && options.Games == 0)
        UsageError(std::string(!options.ReportFile.empty()    ? "--report"
                               : !options.HeatmapFile.empty() ? "--heatmap"
                               : !options.SummaryFile.empty() ? "--summary"
                                                              : "--balance") +
                   " needs --autoplay --games N");
    if (options.JobsGiven && !options.ReportMode())
        UsageError("--jobs needs --report, --heatmap, --summary or --balance");
    if (progressFdOption->count() > 0)
    {
        const int fd = ParseNumber<int>(progressFd, "--progress-fd");
        // F_GETFL fails with -1 for a number that is not an open descriptor, and a negative number
        // is not even tried. The access mode has to be cut out with O_ACCMODE and compared as a
        // value, since it is a small number within the flags and not a bit of its own.
        const int flags = fd >= 0 ? fcntl(fd, F_GETFL) : -1;
        if (flags == -1 || (flags & O_ACCMODE) == O_RDONLY)
            UsageError("--progress-fd needs a file descriptor open for writing: " + QuoteWord(progressFd));
        if (!options.ReportMode())
            UsageError("--progress-fd needs --report, --heatmap, --summary or --balance");
        options.ProgressFd = fd;
    }
    if (options.HeatmapOverTable && options.HeatmapFile.empty())
        UsageError("--heatmap-over-table needs --heatmap");
    if (options.ReportMode())
    {
        // Each game of a report starts afresh; these follow one continuous run.
        const std::pair<bool, const char *> single[] = {
            {options.UpdatesGiven, "--updates"},     {!options.InputFile.empty(), "--input"},
            {!options.TraceFile.empty(), "--trace"}, {!options.RecordFile.empty(), "--record"},
            {!options.FrameFile.empty(), "--frame"}, {options.SpeedLimit, "--speed-limit"}};
        // Goes through the table in order, so with several of these options the first one listed
        // is the one named in the message.
        for (const auto &[given, name] : single)
            if (given)
                UsageError(std::string(name) + " cannot be combined with --report, --heatmap or --summary");
    }
    // The built-in player knows nothing of initials: its flipper inputs would spell them for ever.
    if (options.HighScores && options.Autoplay)
        UsageError("--high-scores cannot be used with --autoplay");
    return options;
}

// The flipper and restart events mean their action whatever keys the settings bind to it.
constexpr int32_t kFixed = static_cast<int32_t>(kKeyFixedControlFlag);

// Turns one event of the input file into what the engine would see. Flipper and restart events
// carry kFixed, key, mouse, text and focus events go in as raw window input, and "ball" bypasses
// messages and changes the physics body directly. A name that matches no branch does nothing.
void Deliver(const TSimEvent &event)
{
    // Computed for every event but used only by key-down and key-up, where keyFlags is merged into
    // the message's lParam beside the repeat count.
    uint32_t keyFlags = 0;
    const int32_t virtualKey = MessageKeyOf(event.Key, keyFlags);
    if (event.Name == "left-down")
        HeadlessPostMessage(WM_KEYDOWN, VK_LEFT, kFixed);
    else if (event.Name == "left-up")
        HeadlessPostMessage(WM_KEYUP, VK_LEFT, kFixed);
    else if (event.Name == "right-down")
        HeadlessPostMessage(WM_KEYDOWN, VK_RIGHT, kFixed);
    else if (event.Name == "right-up")
        HeadlessPostMessage(WM_KEYUP, VK_RIGHT, kFixed);
    else if (event.Name == "restart")
        HeadlessPostMessage(WM_KEYUP, 'R', kFixed);
    else if (event.Name == "escape")
        HeadlessSetKey(VK_ESCAPE, true);
    // Repeat count 1, and for a release bits 30 and 31, as the window's key messages carry; the right-hand
    // Shift, Ctrl and Alt are told apart as the window tells them.
    else if (event.Name == "key-down")
        HeadlessPostInput(WM_KEYDOWN, virtualKey, static_cast<int32_t>(1u | keyFlags));
    else if (event.Name == "key-up")
        HeadlessPostInput(WM_KEYUP, virtualKey, static_cast<int32_t>(0xC0000001u | keyFlags));
    else if (event.Name == "mouse-down" || event.Name == "mouse-up")
        HeadlessPostInput(event.Key, 0, 0);
    else if (event.Name == "text")
        HeadlessPostInput(WM_CHAR, event.Key, 1);
    else if (event.Name == "focus-lost")
        HeadlessPostInput(WM_ACTIVATE, WA_INACTIVE, 0);
    else if (event.Name == "focus-gained")
        HeadlessPostInput(WM_ACTIVATE, WA_ACTIVE, 0);
    else if (event.Name == "ball")
    {
        // Only the position changes; the body keeps its angle. Box2D wakes a sleeping body on
        // SetLinearVelocity only when the velocity is not zero, so "ball 1 2 0 0" needs the
        // explicit wake-up for a resting ball to start falling from its new place.
        Ball.Body->SetTransform(b2Vec2(event.Args[0], event.Args[1]), Ball.Body->GetAngle());
        Ball.Body->SetLinearVelocity(b2Vec2(event.Args[2], event.Args[3]));
        WakeUp(Ball.Body);
    }
}

// A settings folder that exists for this run only, removed however the run ends. Its name carries the
// process id, so whoever started the run can tell it from another run's.
struct TTempDir
{
    std::string Path;
    // The number WatchPath gave the folder, or -1 when it is not registered. The destructor
    // chooses its way of removing the folder by this.
    int Slot = -1;

    // Makes the folder and registers it for removal. On failure Path stays empty and Slot stays
    // -1, so the destructor then has nothing to do.
    bool Create()
    {
        // mkdtemp writes the final name over the six X's in place, which is why the pattern is a
        // string that can be changed. Process 4711 gets a folder whose name starts with
        // /tmp/pinclimb-sim-4711- and ends in six characters of mkdtemp's choice.
        std::string pattern = "/tmp/pinclimb-sim-" + std::to_string(getpid()) + "-XXXXXX";
        // Stays in force until the function returns, so it spans both the creation of the folder
        // and its registration. A signal between the two would otherwise find a folder that
        // nothing knows to remove.
        const TSignalsHeld held;
        if (mkdtemp(pattern.data()) == nullptr)
            return false;
        Path = pattern;
        Slot = WatchPath(Path);
        return true;
    }
    ~TTempDir()
    {
        // A registered folder is removed through its slot. One that was created but got no slot is
        // deleted here directly, with the error_code overload so that a failed deletion does not
        // throw out of the destructor.
        if (Slot >= 0)
            RemoveWatchedPath(Slot);
        else if (!Path.empty())
        {
            std::error_code ignored;
            std::filesystem::remove_all(Path, ignored);
        }
    }
};

// The outputs, opened before the run starts.
struct TSimOutputs
{
    // An output whose option was not given is never opened. The callers ask IsOpen where preparing
    // the content costs something or changes what the run collects.
    TSimOutput Json, Trace, Record, Frame, Report, Heatmap, Picture, Summary, Balance;

    // A path that cannot be opened, or two outputs on one file, end the program at once with status 2.
    void Open(const TSimOptions &options)
    {
        const std::pair<TSimOutput *, const std::string *> outputs[] = {
            {&Json, &options.JsonFile},       {&Trace, &options.TraceFile},
            {&Record, &options.RecordFile},   {&Frame, &options.FrameFile},
            {&Report, &options.ReportFile},   {&Heatmap, &options.HeatmapFile},
            {&Picture, &options.PictureFile}, {&Summary, &options.SummaryFile},
            {&Balance, &options.BalanceFile}};
        // Has to come before the loop: a clash between two paths then ends the program before any
        // of the files has been opened.
        RefuseSharedFiles(options);
        for (const auto &[output, path] : outputs)
            if (!path->empty() && !output->Open(*path))
                UsageError("cannot write " + QuoteWord(*path) + ": " + output->Error());
    }

    // Two outputs written to one file would write over each other: the standard output twice, or two
    // paths that name one file (the same path spelt otherwise, or a hard or symbolic link to it). Devices
    // such as /dev/null may take several.
    static void RefuseSharedFiles(const TSimOptions &options)
    {
        // Lists the log as well, though it is not a TSimOutput, because a log sharing a file with
        // an output would spoil both. The order here decides which option a message names first.
        const std::pair<const char *, const std::string *> named[] = {
            {"--json", &options.JsonFile},       {"--trace", &options.TraceFile},
            {"--record", &options.RecordFile},   {"--frame", &options.FrameFile},
            {"--report", &options.ReportFile},   {"--heatmap", &options.HeatmapFile},
            {"--picture", &options.PictureFile}, {"--log", &options.LogFile},
            {"--summary", &options.SummaryFile}, {"--balance", &options.BalanceFile}};
        // One given path with what is needed to compare it: device and inode for a file that
        // exists, the resolved name for one that does not.
        struct TFile
        {
            const char *Option;
            const std::string *Path;
            bool Standard;   // "-"
            bool CharDevice; // shared without harm
            dev_t Dev = 0;
            ino_t Inode = 0;
            bool Exists = false;
            std::string Resolved; // of a name not yet taken
        };
        std::vector<TFile> files;
        for (const auto &[option, path] : named)
        {
            if (path->empty())
                continue;
            TFile file{option, path, *path == "-", false, 0, 0, false, {}};
            struct stat st;
            // The standard output is examined through its descriptor, so a redirection is noticed
            // too. With "--json - --report out.json > out.json" the shell has already created
            // out.json, and both entries show the same device and inode.
            const bool known = file.Standard ? fstat(STDOUT_FILENO, &st) == 0 : stat(path->c_str(), &st) == 0;
            if (known)
            {
                file.Exists = true;
                file.CharDevice = S_ISCHR(st.st_mode);
                file.Dev = st.st_dev;
                file.Inode = st.st_ino;
            }
            else if (!file.Standard)
            {
                std::error_code ignored;
                // A file not yet there has no inode, so its name is made absolute and cleared of
                // links and dots as far as the folders exist: "a.json" and "./a.json" give the
                // same text. If resolving fails the result stays empty, and an empty name matches
                // nothing below.
                file.Resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(*path), ignored);
            }
            files.push_back(file);
        }
        // Compares each pair once, with the earlier entry as a.
        for (size_t i = 0; i < files.size(); ++i)
            for (size_t j = 0; j < i; ++j)
            {
                const TFile &a = files[j], &b = files[i];
                // Three ways to be the same: both are "-", both exist with one device and inode,
                // or neither exists and their resolved names agree. Two "-" clash even on a
                // terminal, since the exception for character devices belongs to the second test
                // alone. A file that exists never matches one that does not.
                const bool same = (a.Standard && b.Standard) ||
                                  (a.Exists && b.Exists && !a.CharDevice && !b.CharDevice && a.Dev == b.Dev &&
                                   a.Inode == b.Inode) ||
                                  (!a.Exists && !b.Exists && !a.Resolved.empty() && a.Resolved == b.Resolved);
                if (same)
                    UsageError(
                        std::string(a.Option) + " and " + b.Option + " name the same file: " +
                        (a.Standard && b.Standard ? std::string("the standard output") : QuoteWord(*b.Path)));
            }
    }

    // Used when a run fails as a whole, in place of Close.
    void Discard()
    {
        for (TSimOutput *output :
             {&Json, &Trace, &Record, &Frame, &Report, &Heatmap, &Picture, &Summary, &Balance})
            output->Discard();
    }

    // Closes them all; the first that could not be written whole is reported with one line, and false.
    bool Close()
    {
        bool complete = true;
        // Close() stands before the test of complete, so the outputs after a failed one are still
        // closed; only their messages are left out.
        for (TSimOutput *output :
             {&Json, &Trace, &Record, &Frame, &Report, &Heatmap, &Picture, &Summary, &Balance})
            if (!output->Close() && complete)
            {
                const std::string name =
                    output->Path() == "-" ? "the standard output" : QuoteWord(output->Path());
                std::fprintf(stderr, "pinclimb-sim: cannot write %s: %s\n", name.c_str(),
                             output->Error().c_str());
                complete = false;
            }
        return complete;
    }
};

// A game that lasts longer than this (the ball stuck somewhere) is ended with a restart and marked.
constexpr int64_t kMaxGameUpdates = 60 * 60 * 30;

// Creates (or truncates) the log file; false with the reason in error.
bool PrepareLogFile(const std::string &logFile, std::string &error)
{
    // The descriptor is closed again at once: the call shows that the file can be written and
    // leaves it empty, while the session is given the path and not the descriptor.
    const int fd = CreateRegularFile(logFile, error);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// The log of a run without --log: log.txt in the settings folder, or none with one line when it cannot be
// created there, as the game does. A folder that does not exist is not tried: the start-up reports it when
// it writes the settings.
std::string SettingsFolderLog(const std::string &dataDir)
{
    struct stat st;
    // stat fails on an empty path, so an empty dataDir returns here and back() below is never
    // called on an empty string.
    if (stat(dataDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return "";
    // "conf" and "conf/" both give "conf/log.txt".
    const std::string logFile = dataDir + (dataDir.back() == '/' ? "" : "/") + "log.txt";
    std::string error;
    if (PrepareLogFile(logFile, error))
        return logFile;
    std::fprintf(stderr, "pinclimb-sim: log %s not written (%s); going on without it\n",
                 QuoteWord(logFile).c_str(), error.c_str());
    return "";
}

// The read-only data (textures, sounds) by the game's rules: beside the executable when it is a portable
// copy, in share/pinclimb/ of its prefix when installed; never relative to the current folder.
void UseGameData()
{
    const std::string exeDir = ExecutableDir();
    const TProgramPaths paths = FindProgramPaths("pinclimb", exeDir, PINCLIMB_DATA_FROM_BIN, std::getenv);
    // An absolute data folder is used as it is. Any other is appended to the executable's folder
    // with nothing put in between, and an empty one gives the executable's folder itself.
    DataFolder = !paths.DataDir.empty() && paths.DataDir[0] == '/' ? paths.DataDir : exeDir + paths.DataDir;
}

int RunBenchMode()
{
    const TBenchResult result = RunBench(101, 1000);
    std::printf("update_us=%.3f step_us=%.3f ratio=%.3f\n", result.UpdateMicros, result.StepMicros,
                result.Ratio);
    return 0;
}

// The tables folders of the game's copy this program belongs to.
std::vector<std::string> GameTableFolders()
{
    const std::string exeDir = ExecutableDir();
    const TProgramPaths paths = FindProgramPaths("pinclimb", exeDir, PINCLIMB_DATA_FROM_BIN, std::getenv);
    return TableFolders(paths, exeDir, "pinclimb", std::getenv);
}

// Loads the table of --table (a name or a path); prints its faults to stderr. Returns 0 when it loads, else
// --check's status.
// The warnings of a valid table on stderr; their number.
size_t PrintTableWarnings(const TTableChoice &choice)
{
    std::string text, error;
    // The warnings need the table's source text to point at lines and columns, and the choice
    // holds only the parsed table, so a file is read a second time. If that read fails the text is
    // empty and the warnings are still worked out from the table.
    if (choice.Path == "built-in")
        text = BuiltInTableText();
    else if (!ReadRegularFile(choice.Path, kMaxTableFileBytes, text, error))
        text.clear();
    std::vector<TKeyWarning> more;
    // The built-in table has no file, so only a table from a file is checked for a name shared
    // with another in the tables folders.
    if (choice.Path != "built-in")
        if (std::string shared = SharedNameWarning(choice.Path, choice.Table.Name, GameTableFolders());
            !shared.empty())
            more.push_back({"name", std::move(shared)});
    const std::vector<TTableError> warnings = TableWarnings(choice.Table, text, more);
    for (const TTableError &warning : warnings)
        std::fprintf(stderr, "%s\n", FormatTableWarning(choice.Path, warning).c_str());
    return warnings.size();
}

// summary is --check, strict is --strict. Returns 2 when the file cannot be read, 1 when the table
// is refused, and 0 once it has been made the table in play; on any other status the table in play
// is left alone.
int LoadChosenTable(const std::string &argument, bool summary, bool strict)
{
    const TTableChoice choice = ChooseTable(argument, GameTableFolders());
    if (!choice.Unreadable.empty())
    {
        std::fprintf(stderr, "%s\n", choice.Unreadable.c_str());
        return 2;
    }
    for (const std::string &error : choice.Errors)
        std::fprintf(stderr, "%s\n", error.c_str());
    if (!choice.Errors.empty())
        return 1;
    // --check (summary) also refuses what plays but should not be shipped, such as the built-in table's name;
    // like a table that does not load, a refused one gets no warnings.
    if (summary && !choice.CheckErrors.empty())
    {
        for (const std::string &error : choice.CheckErrors)
            std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // The order of the operands matters: the warnings are printed for every --check, and strict
    // only decides whether they turn into status 1. With --strict and at least one warning, the
    // "valid table" line below is not printed.
    if (summary && PrintTableWarnings(choice) > 0 && strict)
        return 1;
    if (summary)
        std::printf("%s: valid table `%s`: %zu walls, %zu objects, %zu score groups\n",
                    EscapeText(choice.Path).c_str(), choice.Table.Name.c_str(), choice.Table.Walls.size(),
                    choice.Table.Objects.size(), choice.Table.Groups.size());
    // A file of the built-in table's name keeps its scores apart from the built-in table's, as in the game.
    SetTableInPlay(choice.Table, choice.Path != "built-in");
    return 0;
}
// The games of --report and --heatmap, on --jobs processes, and their outputs.
int RunReport(const TSimOptions &options, const std::string &dataDir, TSimOutputs &outputs,
              const std::vector<uint8_t> &drawing)
{
    // Gathers what RunReportGames needs. Only the settings folder is passed on; the log file
    // chosen in main has no part in these games.
    TReportRun run;
    run.SettingsDir = dataDir;
    run.Seed = options.Seed;
    run.Games = options.Games;
    run.Jobs = options.Jobs;
    // The balance file contains the heat map's grid, so either output makes the games collect it.
    // A run with only --report or --summary does without.
    run.CollectHeat = outputs.Heatmap.IsOpen() || outputs.Balance.IsOpen();
    run.KeepLastState = outputs.Json.IsOpen();
    // Has to outlive RunReportGames, because the callback below holds a reference to it. Without a
    // stream it is given a null pointer, when ShowsProgress turns stderr down.
    TProgressLine progress(ShowsProgress(STDERR_FILENO) ? stderr : nullptr, options.Games);
    run.Progress = [&progress, &options](int64_t done) {
        progress.Update(done);
        if (options.ProgressFd >= 0)
            WriteProgressLine(options.ProgressFd, done, options.Games);
    };
    TReportTotals totals;
    std::string error;
    if (!RunReportGames(run, totals, error))
    {
        std::fprintf(stderr, "pinclimb-sim: %s\n", EscapeText(error).c_str());
        // Nothing of a failed run replaces the last one's files.
        outputs.Discard();
        return 1;
    }
    if (outputs.Json.IsOpen())
    {
        // LastState is one JSON object, so its closing brace is taken off, the games are added as
        // further members and the brace is put back: {"a":1} becomes {"a":1,...}. This relies on
        // the text ending in the brace itself, with no line break after it.
        std::string state = totals.LastState;
        state.pop_back();
        outputs.Json.Write(state + "," + ReportGamesJson(totals) + "}\n");
    }
    if (outputs.Report.IsOpen())
        outputs.Report.Write(ReportJson(CurrentTable(), options.Seed, totals));
    if (outputs.Summary.IsOpen())
        outputs.Summary.Write(ReportSummary(CurrentTable(), options.Seed, totals));
    if (outputs.Balance.IsOpen())
        outputs.Balance.Write(BalanceText(CurrentTable(), totals));
    if (outputs.Heatmap.IsOpen())
    {
        // An empty drawing asks for the walls' outlines on black. With --heatmap-over-table main
        // has already made sure that the drawing is not empty.
        const std::string png =
            HeatmapPng(CurrentTable(), totals, options.HeatmapOverTable ? drawing : std::vector<uint8_t>{});
        if (png.empty())
            outputs.Heatmap.Fail("the picture could not be encoded");
        outputs.Heatmap.Write(png);
    }
    return outputs.Close() ? 0 : 1;
}
} // namespace

int main(int argc, char **argv)
{
    // Comes before everything else, so that it is in place by the time TTempDir registers its
    // folder.
    InstallSimCleanup();
    const TSimOptions options = ParseOptions(argc, argv);
    // The modes that need no session are dealt with first, and none of them opens an output or
    // creates a temporary folder: the list of tables, --check, then --bench.
    if (options.ListTables)
    {
        for (const std::string &line : ListTables(GameTableFolders()))
            std::printf("%s\n", line.c_str());
        return 0;
    }
    if (options.Check && options.Table.empty())
        UsageError("--check needs --table NAME|PATH");
    if (options.Strict && !options.Check)
        UsageError("--strict needs --check");
    if (!options.Table.empty())
    {
        const int status = LoadChosenTable(options.Table, options.Check, options.Strict);
        // --check ends here even for a valid table. Without it only a table that did not load ends
        // the program, and otherwise the chosen table is in play for everything below.
        if (options.Check || status != 0)
            return status;
    }
    if (options.Bench)
        return RunBenchMode();
    // The whole input file is read before any output is opened, so a mistake in it leaves the
    // files of an earlier run as they were.
    std::vector<TSimEvent> events;
    std::string inputError;
    if (!options.InputFile.empty() && !ReadEvents(options.InputFile, events, inputError))
        UsageError(inputError);
    TSimOutputs outputs;
    outputs.Open(options);
    // Preparing the log empties it, so this has to follow outputs.Open, which has compared the
    // log's path with those of the outputs.
    std::string logError;
    if (!options.LogFile.empty() && !PrepareLogFile(options.LogFile, logError))
        UsageError("cannot write " + QuoteWord(options.LogFile) + ": " + logError);

    // Declared in main's own scope so that the folder lasts through both the drawing session and
    // the run, and goes on every return below. Being declared after outputs, it is destroyed
    // before them.
    TTempDir temp;
    std::string dataDir = options.DataDir;
    if (dataDir.empty())
    {
        if (!temp.Create())
        {
            std::fprintf(stderr, "pinclimb-sim: cannot create a temporary folder\n");
            return 1;
        }
        dataDir = temp.Path;
    }

    UseGameData();
    // These globals, like the data folder and the table in play, are set before the first
    // StartSession, so the drawing session and the run itself both begin with them.
    HighScoresEnabled = options.HighScores;
    // Tab in play looks for tables where --table NAME does.
    TableLookupFolders = GameTableFolders();
    const std::string logFile = options.LogFile.empty() ? SettingsFolderLog(dataDir) : options.LogFile;
    // The table's drawing, for the picture and for a heat map over it.
    std::vector<uint8_t> drawing;
    if (outputs.Picture.IsOpen() || options.HeatmapOverTable)
    {
        // A session of its own, used only to draw the table and stopped again before the run. The
        // run below then starts from a fresh session with the same seed, whether or not a picture
        // was asked for.
        StartSession(dataDir, options.Seed, true, logFile);
        drawing = TableDrawing();
        StopSession();
        // A heat map over the table cannot be made without the drawing, so the program stops
        // before playing any game. A missing drawing for --picture alone only marks that output as
        // failed, and the run goes on.
        if (drawing.empty() && options.HeatmapOverTable)
        {
            std::fprintf(stderr, "pinclimb-sim: cannot write %s: no OpenGL context to draw the table in\n",
                         QuoteWord(options.HeatmapFile).c_str());
            outputs.Discard();
            return 1;
        }
    }
    if (outputs.Picture.IsOpen())
    {
        const std::string png = TablePicturePng(drawing);
        if (png.empty())
            outputs.Picture.Fail("no OpenGL context to draw the table in");
        outputs.Picture.Write(png);
    }
    if (options.ReportMode())
        return RunReport(options, dataDir, outputs, drawing);
    StartSession(dataDir, options.Seed, !options.FrameFile.empty(), logFile);
    TAutoplay player(options.Seed);
    // The line starts with #, which the input format takes as a comment, so a recorded file can be
    // given back to --input unchanged.
    outputs.Record.Write("# keys played by pinclimb-sim --autoplay --seed " + std::to_string(options.Seed) +
                         "\n");
    std::vector<TReportGame> games;
    TSpeedLimitProbe probe;
    // The update and the count of lost balls at which the current game began. Both counters run on
    // over all games, so one game's share is the difference.
    int64_t gameStart = 0;
    int64_t ballsAtGameStart = 0;
    size_t nextEvent = 0;
    int64_t update = 0;
    // A request to quit ends any run. With --games the loop goes on until enough games are
    // recorded, or until the bound of an explicit --updates is reached, which may leave the last
    // game unfinished and unrecorded. With --updates 0 and no --games no update runs, and the
    // state reported is that of the start.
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
        // Counting starts at 1, so an event for update 1 is delivered before the first
        // HeadlessUpdate. The loop needs the events in ascending order: it stops at the first one
        // for another update, and an event with a smaller number than the current update would
        // hold back all those after it.
        for (; nextEvent < events.size() && events[nextEvent].Update == update; ++nextEvent)
            Deliver(events[nextEvent]);
        if (options.Autoplay)
        {
            // Set before BeforeUpdate, in which the player works the flippers. A key it presses
            // ahead of update 120 is written as "120 " and the event, which is how the input file
            // counts as well.
            if (outputs.Record.IsOpen())
                player.OnKey = [&](const char *event) {
                    outputs.Record.Write(std::to_string(update) + ' ' + event + '\n');
                };
            player.BeforeUpdate();
        }
        // Taken before the update, so that a change afterwards shows that a game ended within this
        // very update.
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
            // A game that ends on its own in the very update that reaches the limit of 108000
            // counts as finished, not as too long.
            const bool tooLong = !over && update - gameStart >= kMaxGameUpdates;
            if (over || tooLong)
            {
                // A finished game takes its score from LastGameScore. One that is cut off is still
                // being played, so its score is the current Scores and the lives it had left are
                // noted too. If the game before ended at update 500 and this one at 1200, its
                // length is 700.
                games.push_back({static_cast<int64_t>(games.size()), over ? LastGameScore : Scores,
                                 update - gameStart, BallsLost - ballsAtGameStart, tooLong, false,
                                 tooLong ? static_cast<int64_t>(Lives) : 0});
                // Posted only after the record has been made, so the score, the lost balls and the
                // lives are read as the cut-off game left them.
                if (tooLong)
                    HeadlessPostMessage(WM_KEYUP, 'R', kFixed);
                gameStart = update;
                ballsAtGameStart = BallsLost;
            }
        }
    }
    // Read after the last update and before the frame is drawn or the session stopped. Each
    // addition below takes off the closing brace, appends its members and puts the brace back, so
    // they can follow one another; the line break has to come last.
    std::string state = GameStateJson(update);
    if (options.Games > 0)
    {
        state.pop_back();
        state += ",";
        state += GamesJson(games, update, GateOpenings, UpperReached, ObjectHits);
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
    // The frame is drawn while the session is still running, because it uses the engine's window.
    // An empty result marks only this output as failed; the JSON state is still written, and Close
    // then makes the exit status 1.
    if (outputs.Frame.IsOpen())
    {
        HeadlessRender();
        const std::string tga = FrameTga(EngineWindow->Width(), EngineWindow->Height());
        if (tga.empty())
            outputs.Frame.Fail("no frame to read");
        outputs.Frame.Write(tga);
    }
    StopSession();
    outputs.Json.Write(state);
    return outputs.Close() ? 0 : 1;
}

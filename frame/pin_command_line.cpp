/*
 * Turns the arguments into TGameOptions and one number that tells the caller to go on or which
 * status to exit with. The help text is built from the key bindings before parsing, so these must
 * be known by then. A scan first refuses flags that are given a value, then CLI11 parses straight
 * into the options, and last come checks for empty values. Errors of the scan and of the parser
 * reach the same handler as CLI11 exceptions. When the result is not kRunGame, the options may be
 * partly filled.
 */
#include "frame/pin_command_line.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#ifndef PINCLIMB_VERSION
// Stands in when the build defines no version; --version then prints "pinclimb unknown".
#define PINCLIMB_VERSION "unknown"
#endif

namespace
{
// The raw string begins with a line break, which leaves a blank line between the last key and this
// heading; kFiles does the same after this text.
constexpr const char *kStudio = R"(
Table studio (--edit NAME|PATH, or the edit key in the game):
  the table fitted to the window beside its panels; wheel: zoom about the mouse,
  middle button or Space+drag: pan; click: select (again: what lies below),
  Shift+click: add, drag on empty space: select by rectangle, drag: move (on the
  grid; Ctrl: freely), Tab/Shift+Tab: next/previous item, arrows: one grid step
  (Shift: ten), Delete, Ctrl+D: duplicate, M: mirror, Ctrl+Z/Ctrl+Y/Ctrl+Shift+Z:
  undo/redo, Ctrl+S: save (the built-in and shipped tables under a new name into
  the user's tables folder), F5: play the table as edited (F5 or Escape: back),
  B: a trial start for F5 at the mouse.
)";

constexpr const char *kFiles = R"(
Tables:
  --table NAME looks NAME.toml up in data/tables/ beside the program (a copy in a
  build folder), or installed in $XDG_DATA_HOME/pinclimb/tables/ (default
  ~/.local/share/pinclimb/tables/), then in the install's share/pinclimb/tables/;
  classic is the built-in table unless the user's folder has a classic.toml. An
  argument with a / or ending in .toml is a file's path. A table that does not load
  is refused with its faults as PATH:LINE:COLUMN: error: MESSAGE (exit status 1).

Files (pinclimb --print-paths shows where this copy keeps them):
  system.ini               display and debug settings, the best scores, [window] fullscreen,
                           [keys] the keys above, [game] table (the table last played,
                           played when --table is not given), nudge and tilt
  physics.ini              the physics of the table
  scores.ini               the ten best games of each table, with initials
  log.txt                  the log of the last run)";

// One line of the keys: the keys, then what they do, in columns as CLI11 sets its options.
void AddKeyLine(std::string &text, const std::string &keys, const char *effect)
{
    std::string line = "  " + keys;
    // The effect starts after 27 characters: "  Tab" has 5 and gets 22 spaces. Keys that reach or
    // pass that width keep their line to themselves and the effect moves to the next one at the
    // same indent, so the two never run together.
    line += line.size() < 27 ? std::string(27 - line.size(), ' ') : "\n" + std::string(27, ' ');
    if (keys.empty())
        line = std::string(27, ' ');
    text += line + effect + "\n";
}

// Describe supplies the keys in effect, so a rebound action changes its line here; Tab and
// Alt+Enter are fixed text.
std::string KeysAndFiles(const TKeyBindings &keys)
{
    std::string text = "Keys (in effect; change them in system.ini [keys], names as SDL gives them):\n";
    AddKeyLine(text, keys.Describe(ActionLeft),
               "both flippers left (also the left mouse button and a gamepad's");
    AddKeyLine(text, "", "left shoulder and trigger)");
    AddKeyLine(text, keys.Describe(ActionRight), "both flippers right (also the right mouse button and a");
    AddKeyLine(text, "", "gamepad's right shoulder and trigger)");
    AddKeyLine(text, keys.Describe(ActionRestart), "restart the game (gamepad: Start)");
    // AddKeyLine indents only the first line of an effect, so the second line in this literal
    // carries its own 27 spaces and must follow any change of the column width.
    AddKeyLine(text, keys.Describe(ActionPause),
               "pause and resume; the game also pauses when its window loses the\n"
               "                           focus or is minimised, and resumes only on this key");
    AddKeyLine(text, keys.Describe(ActionFullscreen) + ", Alt+Enter",
               "fullscreen on and off (kept in the settings)");
    AddKeyLine(text, keys.Describe(ActionMute), "sound off and on");
    AddKeyLine(text, keys.Describe(ActionPhysicsView), "the physics view (Box2D's shapes) on and off");
    AddKeyLine(text, keys.Describe(ActionScreenshot), "save the 800 x 600 frame into the screenshot folder");
    AddKeyLine(text, "Tab", "before the first ball of a game is struck: the next table (kept in");
    AddKeyLine(text, "", "the settings)");
    AddKeyLine(text, keys.Describe(ActionNudgeLeft), "nudge the table left (gamepad: X)");
    AddKeyLine(text, keys.Describe(ActionNudgeRight), "nudge the table right (gamepad: B)");
    AddKeyLine(text, keys.Describe(ActionNudgeUp),
               "nudge the table up (gamepad: A); too many nudges within a");
    AddKeyLine(text, "", "few seconds warn, then tilt");
    AddKeyLine(text, keys.Describe(ActionEdit), "before the first ball of a game is struck: open the table");
    AddKeyLine(text, "", "studio on the table being played");
    AddKeyLine(text, keys.Describe(ActionQuit), "quit (gamepad: Back)");
    return text + kStudio + kFiles;
}

// CLI11 takes "--flag=0" as the flag switched off; a flag of the game takes no value, so any is refused.
void RefuseFlagValues(const CLI::App &app, int argc, const char *const *argv)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // After a bare "--" the rest are positional arguments, so an equals sign there belongs to
        // no flag.
        if (arg == "--")
            return;
        const std::size_t equals = arg.find('=');
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        if (arg.rfind("--", 0) != 0 || equals == std::string::npos)
            continue;
        const std::string name = arg.substr(0, equals);
        // An option that expects at most 0 values is a flag. "--watch=0" is cut to "--watch" and
        // refused, while "--table=classic" passes because --table expects a value. The error is
        // one of CLI11's parse errors, so the caller reports it like the parser's own.
        for (const CLI::Option *option : app.get_options())
            if (option->get_expected_max() == 0 && option->check_name(name))
                throw CLI::ArgumentMismatch(name + " takes no value");
    }
}
} // namespace

const char *GameVersion()
{
    return PINCLIMB_VERSION;
}

int ParseGameCommandLine(int argc, const char *const *argv, TGameOptions &options, const TKeyBindings &keys)
{
    CLI::App app("A pinball table with two flippers.", "pinclimb");
    app.set_version_flag("--version", std::string("pinclimb ") + GameVersion(), "Print the version and exit");
    app.set_help_flag("-h,--help", "Print this help and exit");
    app.footer(KeysAndFiles(keys));
    // Plain bools at first, because options.Fullscreen has a third state, not given, which is
    // settled only after the parse.
    bool fullscreen = false;
    bool windowed = false;
    CLI::Option *fullscreenFlag =
        app.add_flag("--fullscreen", fullscreen, "Start fullscreen (this run only)");
    app.add_flag("--windowed", windowed, "Start in a window (this run only)")->excludes(fullscreenFlag);
    app.add_flag(
        "--print-paths", options.PrintPaths,
        "Print the folders the game reads its data from and writes its settings, high scores, log and "
        "screenshots to, and the tables folders in the order a name is looked up, and exit");
    // The option is kept in a variable because --install-table, --watch and --edit below state
    // their relation to it, and its count later tells an empty name from an absent option.
    CLI::Option *tableOption =
        app.add_option(
               "--table", options.Table,
               "Play this table (a name looked up in the tables folders, or a file's path) and remember it")
            ->type_name("NAME|PATH");
    app.add_flag("--list-tables", options.ListTables,
                 "Print the tables found (name, title, file or built-in, then the author, version and "
                 "description a table has), one per line, and exit");
    app.add_option("--install-table", options.InstallTable,
                   "Check this table file and copy it into your tables folder as NAME.toml (its `name`), "
                   "where --table NAME finds it first; refused, with its errors, when it does not load, "
                   "takes the built-in table's name or another table of that name is there, and exit")
        ->type_name("FILE")
        ->excludes(tableOption);
    // Without --table this is a command line error. It also rules out --watch with --edit: --watch
    // needs --table, and --edit excludes it.
    app.add_flag(
           "--watch", options.Watch,
           "With --table: reload the table whenever its file is saved and restart the game on it; a save "
           "that does not load leaves the last good table playing with its first error on the screen")
        ->needs(tableOption);
    CLI::Option *editOption =
        app.add_option("--edit", options.Edit,
                       "Open the table studio on this table (a name or a path as --table takes them; a path "
                       "with no file yet starts a new table, created at the first save)")
            ->type_name("NAME|PATH")
            ->excludes(tableOption);
    try
    {
        // Must run before the parse, which would accept "--fullscreen=0" as the flag switched off,
        // and inside the try, since it throws.
        RefuseFlagValues(app, argc, argv);
        app.parse(argc, argv);
    }
    catch (const CLI::Success &done)
    {
        // --help and --version end the parse by throwing Success; exit prints their text and gives
        // status 0. Success derives from ParseError, so this handler has to come first.
        return app.exit(done);
    }
    catch (const CLI::ParseError &error)
    {
        std::string message = error.what();
        // A CLI11 message may span lines; joining them keeps the promise of one line on stderr.
        for (char &c : message)
            if (c == '\n')
                c = ' ';
        std::fprintf(stderr, "pinclimb: %s (try --help)\n", message.c_str());
        return kCommandLineError;
    }
    // An empty string means "not given" to the caller, so --table "" would quietly start the
    // remembered table. The count shows that the option was there.
    if (tableOption->count() > 0 && options.Table.empty())
    {
        std::fprintf(stderr, "pinclimb: --table needs a table name or a path (try --help)\n");
        return kCommandLineError;
    }
    // The same for --edit: an empty name would start an ordinary game instead of the studio.
    if (editOption->count() > 0 && options.Edit.empty())
    {
        std::fprintf(stderr, "pinclimb: --edit needs a table name or a path (try --help)\n");
        return kCommandLineError;
    }
    // With neither flag, Fullscreen keeps the value it came with, empty by default, and the
    // settings decide. Both at once were refused by the parse.
    if (fullscreen)
        options.Fullscreen = true;
    else if (windowed)
        options.Fullscreen = false;
    // Also returned for --print-paths, --list-tables, --install-table and --edit: here they only
    // fill the options, and the caller acts on them.
    return kRunGame;
}

# shellcheck shell=bash disable=SC2154
# Shared by the measuring scripts and scripts/take-screenshots.sh, which source it. The caller names itself
# in `me` (the start of its messages), has its temporary folder in `work` and, for start_studio, the source
# folder in `source_dir`.

xvfb=""
game=""

# Ends the script (status 2) unless each of the programs after $1 is built in the build folder $1.
require_built() {
    local build=$1 program
    shift
    for program in "$@"; do
        [ -x "$build/$program" ] || { echo "$me: $build/$program is missing (build it first)" >&2; exit 2; }
    done
}

# Ends the game and the Xvfb the script started, by their ids, and removes its folder: the scripts' exit trap.
cleanup_started() {
    [ -n "$game" ] && kill "$game" 2>/dev/null && wait "$game" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}

# Starts an Xvfb of one screen of geometry $1 (width x height x depth) on a display the server picks as free
# (it writes the display's number once it accepts clients), keeps its id in xvfb and exports DISPLAY.
start_xvfb() {
    local number
    mkfifo "$work/displayfd"
    Xvfb -displayfd 3 -nolisten tcp -screen 0 "$1" 3>"$work/displayfd" >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    if ! read -r -t 20 number <"$work/displayfd" || [ -z "$number" ]; then
        echo "$me: Xvfb did not start:" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    rm "$work/displayfd"
    export DISPLAY=:$number
}

# Waits up to 30 s for the game $1 (its id) to log its first frame in $2; ends the script with the game's
# output $3 when the game ends first.
wait_for_first_frame() {
    local i
    for ((i = 0; i < 300; i++)); do
        grep -q "first frame shown" "$2" 2>/dev/null && return 0
        kill -0 "$1" 2>/dev/null || { echo "$me: the game ended:" >&2; cat "$3" >&2; exit 1; }
        sleep 0.1
    done
}

# Prints the machine's cores and its load (the machine may be shared), after the words $1.
print_machine() {
    echo "$1 cores: $(nproc); load: $(cut -d' ' -f1-3 /proc/loadavg)"
}

# Starts the studio of the build folder $1 on a fresh copy of the shipped spire table in the folder $2 (the
# game's own folder, made anew), with pinclimb-sim beside it when $3 is "with" (the balance run plays) and
# not otherwise; keeps its id in game, waits for its first frame, moves its window to the top left corner,
# focuses it and leaves the mouse at the bottom of the view, off the table. Prints the window's id.
start_studio() {
    local build=$1 folder=$2 window
    rm -rf "$folder" && mkdir -p "$folder/data"
    cp "$build/pinclimb" "$folder/"
    [ "$3" = with ] && cp "$build/pinclimb-sim" "$folder/"
    cp "$source_dir/data/tables/spire.toml" "$folder/spire.toml"
    (cd "$folder" && exec env SDL_AUDIODRIVER=dummy ./pinclimb --edit "$folder/spire.toml" >"$folder/out.txt" 2>&1) &
    game=$!
    wait_for_first_frame "$game" "$folder/log.txt" "$folder/out.txt"
    window=$(xdotool search --name '^Pinclimb studio: spire$' | head -n 1)
    xdotool windowmove --sync "$window" 0 0 windowfocus --sync "$window" mousemove 600 780
    echo "$window"
}

# Ends the game the script started last.
stop_game() {
    [ -n "$game" ] && kill "$game" 2>/dev/null && wait "$game" 2>/dev/null
    game=""
}

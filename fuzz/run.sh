#!/usr/bin/env bash
# Builds the fuzz targets of the settings reader, the high scores, the PNG loading path, the sound file header reader, the
# table loader (and the warnings of --check; it builds and plays every table it takes) and the studio's edits with
# clang's libFuzzer (outside the CMake build, which uses g++) and runs each for a bounded time, starting from
# the seed corpora in fuzz/corpus/. Exits non-zero when a target crashes; the input that did it is copied to fuzz-artifacts/ in
# the current folder.
#
# Usage: fuzz/run.sh [seconds per target, at most 60; default 60]
set -euo pipefail

seconds=${1:-60}
if ! [[ $seconds =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ] || [ "$seconds" -gt 60 ]; then
    echo "fuzz/run.sh: the time per target must be 1 to 60 seconds, not '$seconds'" >&2
    exit 2
fi

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cxx=${FUZZ_CXX:-clang++-14}
if ! command -v "$cxx" >/dev/null 2>&1; then
    echo "fuzz/run.sh: $cxx not found (scripts/install-deps.sh installs clang-14 and libclang-rt-14-dev)" >&2
    exit 2
fi

work=$(mktemp -d /tmp/pinclimb-fuzz-XXXXXX)
# The targets write their files under TMPDIR; in memory they need not wait for the disk at every fsync.
scratch=$(mktemp -d /dev/shm/pinclimb-fuzz-XXXXXX 2>/dev/null || mktemp -d "$work/scratch-XXXXXX")
trap 'rm -rf "$work" "$scratch"' EXIT

# assert() stays on (no NDEBUG): the table target looks for tables whose shapes Box2D's assertions refuse.
flags=(-std=c++20 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -g -O1 -UNDEBUG -I"$root")

echo "fuzz/run.sh: building in $work"
"$cxx" "${flags[@]}" -o "$work/ini_fuzz" "$root/fuzz/ini_fuzz.cpp" "$root/fuzz/fuzz_support.cpp" "$root/frame/ini_file.cpp" \
    "$root/frame/ini_params.cpp" "$root/frame/ini_write_queue.cpp" "$root/frame/pin_key_bindings.cpp" \
    "$root/engine/eng_key_names.cpp" \
    "$root/table/pin_params.cpp" "$root/engine/eng_log.cpp" "$root/engine/eng_file.cpp" "$root/engine/eng_rename.cpp" \
    "$root/engine/eng_number_text.cpp"
"$cxx" "${flags[@]}" -o "$work/scores_fuzz" "$root/fuzz/scores_fuzz.cpp" "$root/fuzz/fuzz_support.cpp" "$root/frame/pin_high_scores.cpp" \
    "$root/frame/ini_file.cpp" "$root/frame/ini_params.cpp" "$root/frame/ini_write_queue.cpp" \
    "$root/table/pin_params.cpp" \
    "$root/frame/pin_key_bindings.cpp" "$root/engine/eng_key_names.cpp" \
    "$root/table/pin_table_file.cpp" "$root/table/pin_table_text.cpp" "$root/table/pin_toml_reader.cpp" \
    "$root/table/pin_toml_syntax.cpp" \
    "$root/table/pin_object_shapes.cpp" "$root/physics/eng_shape_rules.cpp" "$root/physics/eng_utils.cpp" \
    "-DPINCLIMB_CLASSIC_TABLE=\"$root/data/tables/classic.toml\"" \
    "$root/table/pin_table_data.cpp" "$root/engine/eng_log.cpp" "$root/engine/eng_file.cpp" "$root/engine/eng_rename.cpp" \
    "$root/engine/eng_number_text.cpp" $(pkg-config --cflags --libs box2d 2>/dev/null || echo -lbox2d)
"$cxx" "${flags[@]}" -o "$work/png_fuzz" "$root/fuzz/png_fuzz.cpp" "$root/fuzz/fuzz_support.cpp" "$root/presentation/mytex.cpp" \
    "$root/engine/eng_engine.cpp" "$root/engine/eng_log.cpp" "$root/engine/eng_file.cpp" "$root/engine/eng_rename.cpp" $(pkg-config --libs libpng)
"$cxx" "${flags[@]}" -o "$work/sound_fuzz" "$root/fuzz/sound_fuzz.cpp" "$root/fuzz/fuzz_support.cpp" "$root/engine/eng_sound_file.cpp"
# The table target builds and plays every valid table: the game's table, physics and presentation code, and
# the engine units they draw and sound through (nothing of SDL).
"$cxx" "${flags[@]}" -I/usr/include/stb -o "$work/table_fuzz" "$root/fuzz/table_fuzz.cpp" "$root/fuzz/fuzz_support.cpp" "$root"/table/*.cpp \
    "$root"/physics/*.cpp "$root/presentation/eng_draw.cpp" "$root/presentation/eng_forms.cpp" \
    "$root/presentation/eng_particles.cpp" "$root/presentation/pin_sound_synth.cpp" \
    "$root/presentation/pin_sounds.cpp" "$root/engine/eng_engine.cpp" "$root/engine/eng_file.cpp" "$root/engine/eng_rename.cpp" \
    "$root/engine/eng_font.cpp" "$root/engine/eng_font_data.cpp" "$root/engine/eng_gl.cpp" \
    "$root/engine/eng_gl_render.cpp" "$root/engine/eng_log.cpp" "$root/engine/eng_paths.cpp" "$root/engine/eng_number_text.cpp" \
    \
    "-DPINCLIMB_CLASSIC_TABLE=\"$root/data/tables/classic.toml\"" \
    "-DPINCLIMB_FONT_FILE=\"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf\"" \
    $(pkg-config --cflags --libs box2d 2>/dev/null || echo -lbox2d) $(pkg-config --libs gl 2>/dev/null || echo -lGL)
"$cxx" "${flags[@]}" -I/usr/include/stb -o "$work/studio_fuzz" "$root/fuzz/studio_fuzz.cpp" "$root/fuzz/fuzz_support.cpp" \
    "$root/studio/pin_studio_table.cpp" "$root/studio/pin_table_source.cpp" "$root/studio/pin_table_values.cpp" \
    "$root"/table/*.cpp "$root"/physics/*.cpp "$root/presentation/eng_draw.cpp" "$root/presentation/eng_forms.cpp" \
    "$root/presentation/eng_particles.cpp" "$root/presentation/pin_sound_synth.cpp" \
    "$root/presentation/pin_sounds.cpp" "$root/engine/eng_engine.cpp" "$root/engine/eng_file.cpp" "$root/engine/eng_rename.cpp" \
    "$root/engine/eng_font.cpp" "$root/engine/eng_font_data.cpp" "$root/engine/eng_gl.cpp" \
    "$root/engine/eng_gl_render.cpp" "$root/engine/eng_log.cpp" "$root/engine/eng_paths.cpp" "$root/engine/eng_number_text.cpp" \
    "-DPINCLIMB_CLASSIC_TABLE=\"$root/data/tables/classic.toml\"" \
    "-DPINCLIMB_FONT_FILE=\"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf\"" \
    $(pkg-config --cflags --libs box2d 2>/dev/null || echo -lbox2d) $(pkg-config --libs gl 2>/dev/null || echo -lGL)

status=0
for target in ini scores png sound table studio; do
    # New inputs go to a scratch corpus; the seeds in the repository are only read.
    mkdir -p "$work/corpus-$target" "$work/artifacts-$target"
    echo "fuzz/run.sh: running ${target}_fuzz for $seconds s"
    # No input may take more than 256 MB in one allocation: the largest the game makes is a 64 MB texture.
    options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=256
        -print_final_stats=1 -artifact_prefix="$work/artifacts-$target/")
    # The studio reads table files: the table's words serve it too.
    dict=$target
    if [ "$target" = studio ]; then
        dict=table
    fi
    if [ -f "$root/fuzz/$dict.dict" ]; then
        options+=(-dict="$root/fuzz/$dict.dict")
    fi
    result=0
    (cd "$work" && TMPDIR="$scratch" "./${target}_fuzz" "${options[@]}" "$work/corpus-$target" \
        "$root/fuzz/corpus/$target" >"$work/$target.log" 2>&1) || result=$?
    tail -n 30 "$work/$target.log"
    if [ "$result" -ne 0 ] || [ -n "$(ls -A "$work/artifacts-$target")" ]; then
        if [ -n "$(ls -A "$work/artifacts-$target")" ]; then
            mkdir -p fuzz-artifacts
            cp "$work/artifacts-$target"/* fuzz-artifacts/
            echo "fuzz/run.sh: ${target}_fuzz failed (status $result); inputs copied to $(pwd)/fuzz-artifacts/" >&2
        else
            echo "fuzz/run.sh: ${target}_fuzz failed (status $result)" >&2
        fi
        status=1
    fi
done
exit $status

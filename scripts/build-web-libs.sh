#!/usr/bin/env bash
# Builds the libraries the web page links (zlib, libpng, SDL2, SDL2_mixer, Box2D) for WebAssembly with
# Debian's emscripten, from Debian's own source packages of the archive and suite this machine uses, and
# installs them into a prefix that later builds reuse:
#   scripts/build-web-libs.sh [PREFIX]
# PREFIX defaults to CACHE/libs-KEY, CACHE being $PINCLIMB_WEB_CACHE or ~/.cache/pinclimb-web, and KEY changing with this
# script and the compiler's version, so a change of either builds the libraries anew. A prefix whose
# stamp file exists is taken as built and left alone. Prints the prefix on its last line.
# The sources come through a private apt configuration (its own lists, the deb-src lines of the system's
# Debian entries), so the system's apt set-up is neither needed nor changed.
set -euo pipefail

jobs="${JOBS:-6}"
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

# The compiler's first line of --version, read whole (head would close the pipe on emcc, whose failure
# under pipefail would end the script).
compiler="$(emcc --version)"
compiler="${compiler%%$'\n'*}"
key="$( (cat "${BASH_SOURCE[0]}"; echo "$compiler") | sha256sum | cut -c1-12)"
cache_root="${PINCLIMB_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pinclimb-web}"
prefix="${1:-$cache_root/libs-$key}"
# Two builds at once wait for each other rather than share one work folder.
mkdir -p "$cache_root"
exec 9>"$cache_root/lock-$key"
flock 9
if [ -f "$prefix/.built" ]; then
    echo "$prefix"
    exit 0
fi

work="$cache_root/work-$key"
rm -rf "$work" "$prefix"
mkdir -p "$work/apt/lists/partial" "$work/apt/archives/partial" "$work/src" "$prefix"

# ---- a private apt configuration with the deb-src lines of the system's Debian archive ----
# From the deb822 files of sources.list.d and the one-line sources.list: every "deb" entry of a Debian
# archive (the signed-by keyring of Debian) is repeated as "deb-src".
sources="$work/apt/sources.list"
: >"$sources"
for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk -v out="$sources" '
        function flush() {
            if (types ~ /(^| )deb( |$)/ && uris != "" && suites != "")
                print "deb-src " (signed != "" ? "[signed-by=" signed "] " : "") uris " " suites " " comps >> out
            types = uris = suites = comps = signed = ""
        }
        /^[ \t]*$/ { flush(); next }
        /^#/ { next }
        /^Types:/ { sub(/^Types:[ \t]*/, ""); types = $0 }
        /^URIs:/ { sub(/^URIs:[ \t]*/, ""); uris = $1 }
        /^Suites:/ { sub(/^Suites:[ \t]*/, ""); suites = $0 }
        /^Components:/ { sub(/^Components:[ \t]*/, ""); comps = $0 }
        /^Signed-By:/ { sub(/^Signed-By:[ \t]*/, ""); signed = $0 }
        END { flush() }' "$file"
done
# One line per suite: the deb822 form above may list several suites on one entry.
awk '{ n = split($0, w, " "); opt = ""; i = 2; if (w[2] ~ /^\[/) { opt = w[2] " "; i = 3 }
       uri = w[i]; suites = ""; comps = ""
       for (j = i + 1; j <= n; j++) if (w[j] ~ /^(main|contrib|non-free|non-free-firmware)$/) comps = comps " " w[j]; else suites = suites " " w[j]
       ns = split(suites, s, " "); for (k = 1; k <= ns; k++) print "deb-src " opt uri " " s[k] comps }' \
    "$sources" >"$sources.one"
if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb[[:space:]]' /etc/apt/sources.list | sed 's/^deb\([[:space:]]\)/deb-src\1/' >>"$sources.one" || true
fi
grep -E 'debian' "$sources.one" | sort -u >"$sources"
if [ ! -s "$sources" ]; then
    echo "build-web-libs: no Debian archive found in /etc/apt to take the source packages from" >&2
    exit 1
fi
apt_opts=(-o "Dir::Etc::SourceList=$sources" -o "Dir::Etc::SourceParts=/dev/null"
    -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache::Archives=$work/apt/archives"
    -o "Dir::State::Status=/var/lib/dpkg/status" -o "APT::Sandbox::User=$(id -un)")
echo "build-web-libs: fetching the source packages (apt lists in $work/apt)" >&2
apt-get "${apt_opts[@]}" -qq update
(cd "$work/src" && apt-get "${apt_opts[@]}" -qq source zlib libpng1.6 libsdl2 libsdl2-mixer box2d >"$work/source.log" 2>&1) || {
    cat "$work/source.log" >&2
    exit 1
}

# The folder a source package was unpacked into (name-version).
src_dir() {
    find "$work/src" -mindepth 1 -maxdepth 1 -type d -name "$1-[0-9]*" | head -1
}

log() {
    echo "build-web-libs: $*" >&2
}

# Built for size, as bitcode that the game's link optimises with the game's own (link-time optimisation):
# the page's download is the wasm, and the frame's time goes to the browser's WebGL, not to these libraries.
opt="-Oz -flto"

cmake_lib() {
    local name="$1" dir="$2"
    shift 2
    log "$name"
    emcmake cmake -S "$dir" -B "$work/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_FLAGS_RELEASE="$opt -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="$opt -DNDEBUG" \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
        "$@" >"$work/$name.log" 2>&1 &&
        cmake --build "$work/build-$name" -j "$jobs" >>"$work/$name.log" 2>&1 &&
        cmake --install "$work/build-$name" >>"$work/$name.log" 2>&1 || {
        tail -40 "$work/$name.log" >&2
        exit 1
    }
}

# zlib's own configure (its CMake file wants a source file Debian's package drops).
log zlib
zlib="$(src_dir zlib)"
(cd "$zlib" && CFLAGS="$opt" emconfigure ./configure --static --prefix="$prefix" >"$work/zlib.log" 2>&1 &&
    emmake make -j "$jobs" libz.a >>"$work/zlib.log" 2>&1 && emmake make install >>"$work/zlib.log" 2>&1) || {
    tail -40 "$work/zlib.log" >&2
    exit 1
}

cmake_lib libpng "$(src_dir libpng1.6)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DZLIB_ROOT="$prefix" -DZLIB_LIBRARY="$prefix/lib/libz.a" \
    -DZLIB_INCLUDE_DIR="$prefix/include" -DPNG_HARDWARE_OPTIMIZATIONS=OFF

# Only the subsystems the page uses: video (the canvas and its GL context), events, audio, the gamepad
# (joystick), timers and files; no renderer (the game draws with GL), haptic, sensor, HID, power, locale or
# the rest. The linker left their code out already; this builds less of SDL.
cmake_lib sdl2 "$(src_dir libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_THREADS=OFF -DSDL_TEST=OFF \
    -DSDL_RENDER=OFF -DSDL_HAPTIC=OFF -DSDL_SENSOR=OFF -DSDL_HIDAPI=OFF -DSDL_POWER=OFF -DSDL_LOCALE=OFF \
    -DSDL_MISC=OFF -DSDL_FILESYSTEM=OFF -DSDL_VIRTUAL_JOYSTICK=OFF

# SDL_mixer plays WAV only here (the game's sounds are WAV files or synthesised); no decoder libraries.
cmake_lib sdl2_mixer "$(src_dir libsdl2-mixer)" -DBUILD_SHARED_LIBS=OFF -DSDL2MIXER_VENDORED=OFF \
    -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF \
    -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF \
    -DSDL2MIXER_WAVE=ON -DSDL2_DIR="$prefix/lib/cmake/SDL2"

cmake_lib box2d "$(src_dir box2d)" -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF \
    -DBOX2D_BUILD_DOCS=OFF -DBUILD_SHARED_LIBS=OFF

(cd "$work/src" && ls -d */) >"$prefix/sources.txt"
touch "$prefix/.built"
rm -rf "$work"
log "built into $prefix"
echo "$prefix"

#!/usr/bin/env bash
# Installs the Debian 12 packages a group of tasks needs, skipping those already present:
#   run      building and running the game
#   package  the same, plus what `make package` needs to build the .deb
#   test     everything: also the tests, the tools and the comma locale (the default)
#   web      the web page (make web): emscripten, the tools that fetch and build the libraries' Debian
#            sources, the header-only libraries and the font, Chromium and Node.js for its tests
# Root is needed only when something is missing: then it runs apt-get as root, or through sudo; without
# either it names the missing packages and the command that installs them.
set -euo pipefail

group="${1:-test}"

# ---- package groups ----
run_packages=(
    cmake ninja-build g++ make pkg-config
    libbox2d-dev libsdl2-dev libsdl2-mixer-dev libcli11-dev libgl-dev libgl1-mesa-dri libpng-dev zlib1g-dev
    libstb-dev fonts-dejavu-core libx11-dev libtomlplusplus-dev libimgui-dev
)
package_packages=(dpkg-dev file)
test_packages=(
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth xdotool x11-utils x11-apps libxdamage-dev libxtst-dev openbox locales
    clang-14 libclang-rt-14-dev clang-format git
    desktop-file-utils appstream groff-base lintian devscripts python3
)
# npm comes with Node.js where Node.js is NodeSource's; Debian's own npm package is added only when the
# command is missing.
web_packages=(
    emscripten cmake ninja-build make dpkg-dev python3 libcli11-dev libtomlplusplus-dev libstb-dev
    fonts-dejavu-core chromium nodejs
)
# ---- end of package groups ----

case "$group" in
run) packages=("${run_packages[@]}") ;;
package) packages=("${run_packages[@]}" "${package_packages[@]}") ;;
test) packages=("${run_packages[@]}" "${package_packages[@]}" "${test_packages[@]}") ;;
web)
    packages=("${web_packages[@]}")
    command -v npm >/dev/null 2>&1 || packages+=(npm)
    ;;
*)
    echo "usage: $0 [run|package|test|web]" >&2
    exit 2
    ;;
esac

# The web page's test driver (puppeteer-core) from the npm registry, at the versions tests/web/package-lock.json
# pins; it drives Debian's chromium and downloads no browser.
install_web_driver() {
    local folder
    folder="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/web"
    if [ ! -f "$folder/node_modules/.package-lock.json" ] ||
        [ "$folder/package-lock.json" -nt "$folder/node_modules/.package-lock.json" ]; then
        echo "install-deps: installing the web test's driver into tests/web/node_modules"
        (cd "$folder" && npm ci --no-audit --no-fund --loglevel=error)
    fi
}

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

# The settings tests need a locale whose decimal separator is a comma.
need_locale=0
if [ "$group" = test ] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf8$'; then
    need_locale=1
fi

if [ ${#missing[@]} -eq 0 ] && [ "$need_locale" -eq 0 ]; then
    [ "$group" != web ] || install_web_driver
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        sudo_cmd=(sudo)
    else
        if [ ${#missing[@]} -gt 0 ]; then
            echo "install-deps: missing ${missing[*]}; as root run: apt-get install ${missing[*]}" >&2
        else
            echo "install-deps: the de_DE.UTF-8 locale is missing; as root run: localedef -i de_DE -f UTF-8 de_DE.UTF-8" >&2
        fi
        exit 1
    fi
fi

if [ ${#missing[@]} -gt 0 ]; then
    echo "install-deps: installing ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ "$need_locale" -eq 1 ]; then
    echo "install-deps: generating de_DE.UTF-8"
    if [ -f /etc/locale.gen ]; then
        "${sudo_cmd[@]}" sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
        grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
    fi
    "${sudo_cmd[@]}" locale-gen de_DE.UTF-8 >/dev/null || "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi

[ "$group" != web ] || install_web_driver

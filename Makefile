# The two commands of the README: `make run` and `make test`; `make package` builds the Debian package.
BUILD ?= BUILD
JOBS ?= $(shell nproc)
# The web build compiles with at most 6 jobs.
WEB_JOBS ?= $(shell n=$$(nproc); [ $$n -gt 6 ] && n=6; echo $$n)
FUZZ_SECONDS ?= 60
CONFIGURE = cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release

.PHONY: deps configure build run package test asan format-check clean web web-serve web-test

# Everything the tests need (install-deps.sh run and package install smaller groups).
deps:
	./scripts/install-deps.sh test

configure: deps
	$(CONFIGURE)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# ---- run and package: only what the game needs, root only when a package is missing ----
# Builds the game and its data, nothing else, and starts it from the build folder (portable mode).
run:
	./scripts/install-deps.sh run
	$(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS) --target pinclimb
	cd $(BUILD) && ./pinclimb

# The .deb in $(BUILD): install it with `apt install ./$(BUILD)/pinclimb_*.deb`. Built with Debian's build
# flags (CMakeLists.txt) and reproducible: the same commit gives the same bytes (its time from the last
# commit, dist/package_pre_build.cmake; umask 022, as the archive's members take the modes of the files cpack
# writes).
package:
	./scripts/install-deps.sh package
	$(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS) --target pinclimb pinclimb-sim pinclimb_data pinclimb_dist
	cd $(BUILD) && umask 022 && cpack -G DEB
# ---- end of run and package ----

# ---- the web page: the game built with emscripten into $(WEB_BUILD), served on 127.0.0.1 ----
WEB_BUILD ?= BUILD-web
WEB_PORT ?= 8032
web:
	./scripts/install-deps.sh web
	JOBS=$(WEB_JOBS) ./scripts/build-web.sh $(WEB_BUILD)

web-serve:
	@test -f $(WEB_BUILD)/index.html || { echo "no page in $(WEB_BUILD): run make web first" >&2; exit 1; }
	@echo "serving $(WEB_BUILD) at http://127.0.0.1:$(WEB_PORT)/ (Ctrl+C stops)"
	python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory $(WEB_BUILD)

# The page in headless Chromium: first frame, no console error, the flippers move (tests/web/run.sh).
web-test: web
	./tests/web/run.sh $(WEB_BUILD)
# ---- end of the web page ----

# The whole suite on the Release build, then again on a sanitizer build (any report fails), then each
# fuzz target for a bounded time, then the web page built and played in headless Chromium (its libraries
# cached in ~/.cache/pinclimb-web, so only the first run on a machine builds them).
test: build format-check
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) asan
	@if [ -x fuzz/run.sh ]; then ./fuzz/run.sh $(FUZZ_SECONDS); fi
	$(MAKE) web-test

# Debug build with AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer.
asan: deps
	cmake -S . -B $(BUILD)-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPINCLIMB_SANITIZE=ON
	cmake --build $(BUILD)-asan -j $(JOBS)
	cd $(BUILD)-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
		UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# Every C++ file of the project as the repository's .clang-format lays it out.
format-check:
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(WEB_BUILD)

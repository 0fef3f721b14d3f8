# The two commands of the README: `make run` and `make test`.
BUILD ?= BUILD
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test asan clean

deps:
	./scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The game reads its texture relative to the current directory, so it starts from the build folder.
run: build
	cd $(BUILD) && ./pinball

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Debug build with AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer.
asan: deps
	cmake -S . -B $(BUILD)-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPINBALL_SANITIZE=ON
	cmake --build $(BUILD)-asan -j $(JOBS)
	cd $(BUILD)-asan && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(BUILD)-asan

# Entry points for people; CMake does the building.
BUILD      ?= build
ASAN_BUILD ?= build-asan
GEN        := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
CTEST_ENV  := QT_QPA_PLATFORM=offscreen
ASAN_ENV   := ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
              LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
              UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: all deps build build-asan test test-fast run bench clean

all: build

deps:
	@scripts/deps

build: deps
	cmake -S . -B $(BUILD) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD)

build-asan: deps
	cmake -S . -B $(ASAN_BUILD) $(GEN) -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON
	cmake --build $(ASAN_BUILD)

# The suite runs twice: an optimised build, then one under AddressSanitizer
# and UndefinedBehaviorSanitizer.
test: build build-asan
	cd $(BUILD) && $(CTEST_ENV) ctest --output-on-failure -j2
	cd $(ASAN_BUILD) && $(CTEST_ENV) $(ASAN_ENV) ctest --output-on-failure -j2

test-fast: build
	cd $(BUILD) && $(CTEST_ENV) ctest --output-on-failure -j2

run: build
	scripts/demo $(BUILD)

bench: build
	scripts/bench $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

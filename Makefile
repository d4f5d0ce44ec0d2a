# Entry points for people; CMake does the building.
BUILD      ?= build
# Where `make install` puts the programs, the menu entry and the man pages;
# `make install PREFIX=~/.local` for one user, without root.
PREFIX     ?= /usr/local
ASAN_BUILD ?= build-asan
GEN        := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
CTEST_ENV  := QT_QPA_PLATFORM=offscreen
ASAN_ENV   := ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
              LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
              UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: all deps build build-asan test test-fast run bench package install screenshots clean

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

# The Debian package, for `sudo apt install ./quorvandel_*.deb`.
package: build
	cmake --build $(BUILD) --target package
	@ls -1 $(BUILD)/quorvandel_*.deb

install: build
	cmake --install $(BUILD) --strip --prefix $(abspath $(patsubst ~%,$(HOME)%,$(PREFIX)))

# The pictures of the user's guide (docs/guide.md), taken from the real
# program under Xvfb against grblsim.
screenshots: build
	scripts/screenshots $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

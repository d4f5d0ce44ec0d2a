# Entry points for people; CMake does the building.
BUILD      ?= build
# The package's own build folder, configured without the tests and the
# benchmarks: it builds only what the package ships.
PKG_BUILD  ?= build-package
# Where `make install` puts the programs, the menu entry and the man pages;
# `make install PREFIX=~/.local` for one user, without root.
PREFIX     ?= /usr/local
prefix     := $(abspath $(patsubst ~%,$(HOME)%,$(PREFIX)))
ASAN_BUILD ?= build-asan
GEN        := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
CTEST_ENV  := QT_QPA_PLATFORM=offscreen
ASAN_ENV   := ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
              LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
              UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: all deps build build-asan programs test test-fast run bench package install installable uninstall screenshots clean

all: build

deps:
	@scripts/deps

build: deps
	cmake -S . -B $(BUILD) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD)

# Only the three programs and their data (what an install copies).
programs: deps
	cmake -S . -B $(BUILD) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) --target shipped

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

run: programs
	scripts/demo $(BUILD)

bench: build
	scripts/bench $(BUILD)

# The Debian package, for `sudo apt install ./build-package/quorvandel_*.deb`.
package: deps
	cmake -S . -B $(PKG_BUILD) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BUILD_TESTS=OFF
	cmake --build $(PKG_BUILD) --target package
	@ls -1 $(PKG_BUILD)/quorvandel_*.deb

# Installing copies what $(BUILD) holds; the list of what it put where stays
# in $(PREFIX)/share/quorvandel, for `make uninstall` with the same PREFIX.
# As root in a build folder someone else owns (`make programs`, then `sudo
# make install`), or in someone else's source tree without one, it builds
# nothing: files root wrote there would stop the owner's next build. It
# checks that the build is current and says what to run when not.
ifeq ($(shell id -u),0)
ifneq ($(filter-out 0,$(shell stat -c %u $(BUILD) 2>/dev/null || stat -c %u .)),)
INSTALL_NEEDS := installable
endif
endif
INSTALL_NEEDS ?= programs

install: $(INSTALL_NEEDS)
	scripts/source-install install $(BUILD) $(prefix)

installable:
	@scripts/source-install check $(BUILD)

uninstall:
	scripts/source-install uninstall $(prefix)

# The pictures of the user's guide (docs/guide.md), taken from the real
# program under Xvfb against grblsim, and the README's docs/screenshot.png;
# only the programs are needed.
screenshots: programs
	scripts/screenshots $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(PKG_BUILD)

# The commands a user types. Each installs what is missing first: `build` and
# `run` what building and running need, the others also the test tools.
BUILD ?= build/debug
RELEASE ?= build/release
ASAN ?= build/asan
TSAN ?= build/tsan
FUZZDIR ?= build/fuzz
PACKAGE ?= build/package
WINDOWS ?= build/windows
# The update host of a packaged build; without one the package has no update check.
KORVALT_UPDATE_HOST ?=
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60

.PHONY: all deps deps-test build build-tests run test lint test-asan test-tsan windows test-windows bench bench-record fuzz install package package-debian test-package clean pot screenshots

all: build

deps:
	@./scripts/install-deps

deps-test:
	@./scripts/install-deps --test

build: deps
	cmake --preset debug
	cmake --build $(BUILD) -j $(JOBS)

build-tests: deps-test
	cmake --preset debug
	cmake --build $(BUILD) -j $(JOBS)

# Only what running needs, so that the window opens without waiting for the
# tests to build.
run: deps
	cmake --preset debug
	cmake --build $(BUILD) -j $(JOBS) --target programs
	@if [ -x $(BUILD)/app/korvalt ]; then $(BUILD)/app/korvalt; \
	else $(BUILD)/cli/korvalt-convert --help; fi

test: build-tests
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The house rules: clang-format's layout (.clang-format) and clang-tidy's
# checks (.clang-tidy) over the project's own sources, with the debug
# build's compile_commands.json; fails on any finding.
lint: deps-test
	cmake --preset debug
	./scripts/lint $(BUILD) $(JOBS)
	./scripts/check-macos

# Unit tests under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps-test
	cmake --preset asan
	cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) -L unit

# The tests without the window under ThreadSanitizer, the command line's
# parallel and flushing runs among them. The FLAC encoders' reading of a
# source shortened while mapped is left out: the zero page the read guard
# maps over the lost one counts as a write by the thread that took the fault.
# WAV and AIFF samples are read with pread and stay in.
test-tsan: deps-test
	cmake --preset tsan
	cmake --build $(TSAN) -j $(JOBS)
	cd $(TSAN) && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  ctest --output-on-failure -j $(JOBS) -E 'FlacThreadsFailure.SourceShortenedWhileReadIsAnError'

# korvalt-convert.exe for 64-bit Windows, cross-built with MinGW-w64 and
# linked statically: $(WINDOWS)/cli/korvalt-convert.exe needs no DLL beside it.
windows: deps-test
	cmake --preset windows -B $(WINDOWS)
	cmake --build $(WINDOWS) -j $(JOBS)

# The Windows build under Wine: its own unit tests, then from the Linux
# build the command-line tests through a Wine wrapper and the corpus
# converted by both programs to the same bytes and report lines.
# The Linux side is a build of its own without the window ($(WINE_HOST)).
WINE_HOST ?= build/wine-host
test-windows: windows
	cd $(WINDOWS) && WINEPREFIX=$(CURDIR)/$(WINDOWS)/wineprefix WINEDEBUG=-all ctest --output-on-failure -j $(JOBS)
	cmake --preset debug -B $(WINE_HOST) -DKORVALT_BUILD_GUI=OFF \
	  -DKORVALT_WINDOWS_CONVERT=$(CURDIR)/$(WINDOWS)/cli/korvalt-convert.exe
	cmake --build $(WINE_HOST) -j $(JOBS)
	cd $(WINE_HOST) && ctest --output-on-failure -j $(JOBS) -L wine

# Results go to $(RELEASE)/bench/RESULTS.md; bench-record also updates
# bench/RESULTS.md. BENCH_TMP=<folder> chooses the disk measured.
bench: deps-test
	cmake --preset release
	cmake --build $(RELEASE) -j $(JOBS)
	./bench/run $(RELEASE)

bench-record: deps-test
	cmake --preset release
	cmake --build $(RELEASE) -j $(JOBS)
	BENCH_RECORD=1 ./bench/run $(RELEASE)

# Builds only the fuzz targets and their seeds, then fuzzes each for FUZZ_SECONDS.
fuzz: deps-test
	cmake --preset fuzz
	cmake --build $(FUZZDIR) -j $(JOBS) --target fuzzers
	./fuzz/run $(FUZZDIR) $(FUZZ_SECONDS)

# Every state of both windows as PNG files, rendered under Xvfb.
screenshots: build-tests
	./screenshots/run $(BUILD)

pot: build-tests
	cmake --build $(BUILD) --target pot

install: deps
	cmake --preset release
	cmake --build $(RELEASE) -j $(JOBS)
	cmake --install $(RELEASE)

# The Debian package in $(PACKAGE), built with Debian's hardening flags.
package: export DEB_BUILD_MAINT_OPTIONS = hardening=+all
package: deps
	cmake --preset package -B $(PACKAGE) \
	  -DKORVALT_UPDATE_CHECK=$(if $(KORVALT_UPDATE_HOST),ON,OFF) \
	  $(if $(KORVALT_UPDATE_HOST),-DKORVALT_UPDATE_HOST=$(KORVALT_UPDATE_HOST)) \
	  -DCMAKE_C_FLAGS="$$(dpkg-buildflags --get CFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	  -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)"
	cmake --build $(PACKAGE) -j $(JOBS)
	rm -f $(PACKAGE)/korvalt_*.deb
	cd $(PACKAGE) && cpack -G DEB
	@ls $(PACKAGE)/korvalt_*.deb

# The same package built by Debian's own tools (debian/), from a copy of the
# tree in $(DEBIAN_BUILD)/korvalt: the .deb lands beside the copy.
DEBIAN_BUILD ?= build/debian
package-debian: deps-test
	rm -rf $(DEBIAN_BUILD)
	mkdir -p $(DEBIAN_BUILD)/korvalt
	tar -cf - --exclude=./build --exclude=./.git . | tar -xf - -C $(DEBIAN_BUILD)/korvalt
	cd $(DEBIAN_BUILD)/korvalt && DEB_BUILD_OPTIONS=parallel=$(JOBS) dpkg-buildpackage -us -uc -b
	@ls $(DEBIAN_BUILD)/korvalt_*.deb

# lintian at --pedantic, the validators and a German conversion with the
# unpacked package, for both ways of building it, and the two alike.
test-package: deps-test package package-debian
	./scripts/check-package $(PACKAGE)/korvalt_*.deb $(DEBIAN_BUILD)/korvalt_*.deb

clean:
	rm -rf build

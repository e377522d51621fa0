# Deepline: the two commands first.
#   make play   installs what is missing, builds the game alone, starts it (headless race without a display)
#   make test   installs what is missing, builds, runs every test (window tests under Xvfb)

PRESET ?= default
BUILD  := build/$(PRESET)
JOBS   ?= $(shell nproc)
ARGS   ?=

PREFIX ?= /usr/local

.PHONY: play test deps build bench format asan clean install package

# Only the game's target: tests and benchmarks wait for `make test`.
play: deps
	@cmake --preset $(PRESET) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target deepline
	@if [ -n "$$DISPLAY" ] || [ -n "$$WAYLAND_DISPLAY" ]; then \
	  $(BUILD)/bin/deepline $(ARGS); \
	else \
	  echo "No display: playing a headless race."; \
	  $(BUILD)/bin/deepline --headless --autoplay --quiet $(ARGS); \
	fi

test: deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE window
	@if ctest --test-dir $(BUILD) -N -L window 2>/dev/null | grep -q "Total Tests: [1-9]"; then \
	  xvfb-run -a -s "-screen 0 540x960x24" ctest --test-dir $(BUILD) --output-on-failure -L window; \
	fi

deps:
	@scripts/install-deps

build:
	@cmake --preset $(PRESET) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# A release build of the game alone, installed under PREFIX (stripped), or packed as a .deb.
install: deps
	@cmake --preset package >/dev/null
	@cmake --build build/package -j $(JOBS)
	@cmake --install build/package --prefix $(PREFIX) --strip

package: deps
	@cmake --preset package >/dev/null
	@cmake --build build/package -j $(JOBS)
	@cd build/package && cpack
	@ls build/package/deepline_*.deb

bench: deps
	@cmake --preset release >/dev/null
	@cmake --build build/release -j $(JOBS)
	@for b in build/release/bench/bench_*; do echo "== $$b"; $$b $(ARGS) || exit 1; done

# Undefined behaviour stops a test; leak checks are off because Mesa's GL driver keeps
# memory until exit (run a non-GL test binary of build/asan by hand to check leaks).
asan: deps
	@ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 $(MAKE) test PRESET=asan

format:
	@find engine platform framework game app tests bench fuzz tools -name '*.h' -o -name '*.cpp' | xargs clang-format -i

clean:
	rm -rf build

# Deepline: the two commands first.
#   make play   installs what is missing, builds the game alone, starts it (headless race without a display)
#   make test   installs what is missing, builds, runs every test (window tests under Xvfb, then
#               the web build's wasm unit tests under node and its page in headless Chromium)

PRESET ?= default
BUILD  := build/$(PRESET)
JOBS   ?= $(shell nproc)
ARGS   ?=

PREFIX ?= /usr/local

.PHONY: play test deps build bench format format-check tidy asan clean install package web web-deps serve web-test web-bench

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
	@# The web build is one build whatever the native preset; `make asan` does not repeat it.
	@if [ "$(PRESET)" = default ]; then $(MAKE) --no-print-directory web-test JOBS=$(JOBS); fi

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

# The C++ sources `make format` rewrites and `make format-check` holds to .clang-format.
FORMAT_FILES = find engine platform framework game app tests bench fuzz tools -name '*.h' -o -name '*.cpp'

format: deps
	@$(FORMAT_FILES) | xargs clang-format -i

# Fails, naming each file and line, when a source differs from what `make format` would make of it.
format-check: deps
	@$(FORMAT_FILES) | xargs clang-format --dry-run -Werror

# clang-tidy with the checks of .clang-tidy over the sources of the build's compile_commands.json
# (tests and benchmarks included); any finding fails. JOBS as for the build.
TIDY ?= run-clang-tidy
tidy: deps
	@cmake --preset $(PRESET) >/dev/null
	@cmake --build $(BUILD) --target deepline_version_text >/dev/null
	@$(TIDY) -quiet -p $(BUILD) -j $(JOBS) '^$(CURDIR)/(engine|platform|framework|game|app|tests|bench)/'

clean:
	rm -rf build

# The web build: build/web/deepline.{html,js,wasm,data}. Bullet and PCRE2 are compiled from
# Debian's sources once (build/web-deps); emcc needs NODE_PATH for its JS tools.
WEB_ENV := NODE_PATH=/usr/share/nodejs
WEB_JOBS := $(shell j=$(JOBS); [ $$j -gt 4 ] && j=4; echo $$j)
HOST ?= 127.0.0.1
PORT ?= 8080

web-deps:
	@scripts/install-deps --web
	@scripts/web-deps $(WEB_JOBS)

web: web-deps
	@$(WEB_ENV) cmake --preset web >/dev/null
	@$(WEB_ENV) cmake --build build/web -j $(WEB_JOBS) --target deepline
	@scripts/web-sizes build/web

# The unit tests that run as wasm under node, then the page in headless Chromium.
web-test: web
	@$(WEB_ENV) cmake --build build/web -j $(WEB_JOBS)
	cd build/web && ctest --output-on-failure -j $(WEB_JOBS)
	node --test --test-concurrency=1 tests/web/

# Download size, time to the first frame and frames per second in headless Chromium.
web-bench: web
	node bench/web/figures.js

serve: web
	@scripts/serve-web build/web $(HOST) $(PORT)

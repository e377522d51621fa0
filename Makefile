# Deepline: the two commands first.
#   make play   installs what is missing, builds the game alone, starts it (headless race without a display)
#   make test   installs what is missing, builds, checks the formatting, runs every test (window tests under Xvfb, then
#               the web build's wasm unit tests under node and its page in headless Chromium)

PRESET ?= default
BUILD  := build/$(PRESET)
JOBS   ?= $(shell nproc)
ARGS   ?=

PREFIX ?= /usr/local

.PHONY: play test deps build bench format format-check tidy asan fuzz clean install package package-check web web-deps serve web-test web-bench check-levels levels-table levels-table-full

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
	@$(MAKE) --no-print-directory format-check
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE window
	@if ctest --test-dir $(BUILD) -N -L window 2>/dev/null | grep -q "Total Tests: [1-9]"; then \
	  xvfb-run -a -s "-screen 0 540x960x24" ctest --test-dir $(BUILD) --output-on-failure -L window; \
	fi
	@# The package and the web build are one build each whatever the native preset; `make asan`
	@# does not repeat them.
	@if [ "$(PRESET)" = default ]; then $(MAKE) --no-print-directory package-check JOBS=$(JOBS); fi
	@if [ "$(PRESET)" = default ]; then $(MAKE) --no-print-directory web-test JOBS=$(JOBS); fi

# The level checker's whole grid: every level's table rows (tests/plans/outcomes.txt) at four
# screens x five frame-time schedules x three seeds, in parallel (`make test` plays a cross-section).
check-levels: deps
	@cmake --preset $(PRESET) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target check_levels
	@tests/levels/check_all.sh $(BUILD) $(JOBS)

deps:
	@scripts/install-deps

# Regenerates assets/Levels/generated.json from scratch: the level checker proves every generated
# level (13 to 212) on the table's grid and records the first seed that passes, JOBS levels at a
# time. levels-table-full does the same over the checker's whole grid (60 cells a row; long).
# LEVELS_ARGS passes options on, e.g. LEVELS_ARGS="--last 300" (tools/make_generated_levels.py).
LEVELS_ARGS ?=
levels-table: deps
	@cmake --preset $(PRESET) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target deepline
	@tools/make_generated_levels.py --jobs $(JOBS) --deepline $(BUILD)/bin/deepline $(LEVELS_ARGS)

levels-table-full: deps
	@cmake --preset $(PRESET) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target deepline
	@tools/make_generated_levels.py --jobs $(JOBS) --deepline $(BUILD)/bin/deepline --grid full $(LEVELS_ARGS)

build:
	@cmake --preset $(PRESET) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# A release build of the game alone, installed under PREFIX (stripped), or packed as a .deb.
install: deps
	@cmake --preset package >/dev/null
	@cmake --build build/package -j $(JOBS)
	@cmake --install build/package --prefix $(PREFIX) --strip

DEB := build/package/deepline_$(shell sed -n 's/^project.deepline VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)_$(shell dpkg --print-architecture 2>/dev/null || echo amd64).deb

package: deps
	@cmake --preset package >/dev/null
	@cmake --build build/package -j $(JOBS)
	@cd build/package && cpack >/dev/null
	@echo $(DEB)

# The package as a packager checks it: lintian clean, Debian's layout, the game run from it unpacked.
package-check: package
	@tests/packaging/package_check.sh $(DEB) .

bench: deps
	@cmake --preset release >/dev/null
	@cmake --build build/release -j $(JOBS)
	@for b in build/release/bench/bench_*; do echo "== $$b"; $$b $(ARGS) || exit 1; done

# Undefined behaviour stops a test; leak checks are off because Mesa's GL driver keeps
# memory until exit (run a non-GL test binary of build/asan by hand to check leaks).
asan: deps
	@ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 $(MAKE) test PRESET=asan

# The libFuzzer targets (clang, with address and UB checks), each run for FUZZ_SECONDS on its
# seed corpus, FUZZ_JOBS at a time; FUZZERS="settings png" runs only those.
FUZZ_SECONDS ?= 600
FUZZ_JOBS ?= $(JOBS)
FUZZERS ?=
fuzz: deps
	@CXX=clang++ CC=clang cmake -S fuzz -B build/fuzz -G Ninja >/dev/null
	@cmake --build build/fuzz -j $(JOBS)
	@fuzz/run-fuzzers $(FUZZ_SECONDS) $(FUZZ_JOBS) $(FUZZERS)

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

# The web build: build/web/deepline.{html,js,wasm,data}, and build/web/site, what a host
# serves (hashed names, service worker, brotli and gzip copies). Bullet and PCRE2 are compiled from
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
	@$(WEB_ENV) cmake --build build/web -j $(WEB_JOBS) --target deepline_site
	@scripts/web-sizes build/web/site

# The unit tests that run as wasm under node, then the page in headless Chromium.
web-test: web
	@$(WEB_ENV) cmake --build build/web -j $(WEB_JOBS)
	cd build/web && ctest --output-on-failure -j $(WEB_JOBS)
	node --test --test-concurrency=1 tests/web/

# Download size, time to the first frame and frames per second in headless Chromium, the
# start-up's long tasks (and the blocking time they make on a phone four times slower), then
# Lighthouse's mobile audit of the site as `make serve` serves it (the four scores).
web-bench: web
	node bench/web/figures.js
	node bench/web/tasks.js
	scripts/web-lighthouse build/web/site

serve: web
	@scripts/serve-web build/web/site $(HOST) $(PORT)

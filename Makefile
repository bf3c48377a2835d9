# The two everyday commands: `make run` and `make test`.
BUILD ?= build
PREFIX ?= /usr/local
# Every core, up to eight.
JOBS ?= $(shell n=$$(nproc 2>/dev/null || echo 2); echo $$((n < 8 ? n : 8)))
# Further CMake settings for the configure step, e.g. -DCMAKE_CXX_COMPILER=clang++.
CMAKE_ARGS ?=

# Make's own "Entering directory" lines, here and inside CMake's build, say nothing new.
MAKEFLAGS += --no-print-directory

.PHONY: all configure build engine run test exe install uninstall deb clean sanitize tsan fuzz pgo \
  native web serve web-test web-speed format format-check sanitize-build tsan-build stress-sanitize \
  stress-tsan

# `make EXE=PATH`, as testing frameworks build an engine: the engine alone,
# copied to PATH.
EXE ?=
all: $(if $(EXE),exe,build)

# Quiet unless something is wrong; an up-to-date build prints nothing either.
configure:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_TARGET_MESSAGES=OFF $(CMAKE_ARGS) >/dev/null

# Everything: the engine, the tools and, with GoogleTest, the tests.
build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The engine alone, for playing and installing.
engine: configure
	@cmake --build $(BUILD) -j $(JOBS) --target tenby

exe: engine
	@[ -n "$(EXE)" ] || { echo "make exe: say where, as make EXE=PATH" >&2; exit 1; }
	@cp $(BUILD)/tenby $(EXE)

# The engine's exit status is 1 in every case; that is a clean end here.
run: engine
	@[ ! -t 0 ] || echo "tenby: one command a line (new, e2e4, go, ...); quit, Ctrl-D or Ctrl-C leaves" >&2
	@$(BUILD)/tenby; status=$$?; [ $$status -eq 1 ] || exit $$status

# The test targets need GoogleTest; configure notes in the cache whether it was found.
need-gtest = grep -q '^TENBY_TESTS:INTERNAL=ON$$' $(1)/CMakeCache.txt || \
  { echo "make $@: the tests need GoogleTest, which CMake did not find; install it with: apt-get install libgtest-dev" >&2; exit 1; }

test: configure
	@$(call need-gtest,$(BUILD))
	@cmake --build $(BUILD) -j $(JOBS)
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer,
# with fewer self-play games. Every process, each engine that a test starts
# included, files any report under $(SANITIZE)/reports, and a single report
# fails the target even where the test around it did not notice. Built with
# clang, whose combined runtime files undefined-behaviour reports there too.
# Every timing assertion of the suite is scaled by TENBY_SLOWDOWN, and a
# failed test gets two more tries, but the randomized sessions none: a hang
# they find once is a hang. A report is never forgiven either.
SANITIZE ?= build-sanitize
SANITIZE_CXX ?= clang++
SANITIZER_FLAGS = abort_on_error=1:print_stacktrace=1:log_path=$(abspath $(SANITIZE))/reports/report
SANITIZE_ENV = ASAN_OPTIONS=$(SANITIZER_FLAGS) UBSAN_OPTIONS=halt_on_error=1:$(SANITIZER_FLAGS) \
  TENBY_SLOWDOWN=$${TENBY_SLOWDOWN:-5}

# $(1): the build folder, $(2): the environment, $(3): ctest's choice of tests,
# $(4): the sanitizer's name. Reports are filed under $(1)/reports.
judged-ctest = (rm -rf $(1)/reports && mkdir -m 1777 $(1)/reports && cd $(1) && \
  $(2) ctest --output-on-failure -j $(JOBS) $(3); status=$$?; \
  if [ -n "$$(ls -A reports)" ]; then cat reports/*; echo "$(4) reports above"; exit 1; fi; \
  [ $$status -eq 0 ] && echo "$(4): no report"; exit $$status)
# The suite, the randomized sessions apart.
suite-ctest = $(call judged-ctest,$(1),$(2) TENBY_SELFPLAY_GAMES=$${TENBY_SELFPLAY_GAMES:-$(3)},\
  $(4) -E '^Stress/' --repeat until-pass:3,$(5)) && \
  $(call judged-ctest,$(1),$(2),-R '^Stress/',$(5))

sanitize: sanitize-build
	@$(call suite-ctest,$(SANITIZE),$(SANITIZE_ENV),64,,sanitizers)

sanitize-build:
	@cmake -S . -B $(SANITIZE) -DCMAKE_CXX_COMPILER=$(SANITIZE_CXX) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTENBY_SANITIZE=ON -DCMAKE_TARGET_MESSAGES=OFF $(CMAKE_ARGS) >/dev/null
	@$(call need-gtest,$(SANITIZE))
	@cmake --build $(SANITIZE) -j $(JOBS)

# Every test that starts a thread or a process (CTest's label "threads")
# under ThreadSanitizer: engines read their input on a thread of their own,
# search on several, and the limit tests raise the stop from another thread.
# Reports are filed and judged as in `make sanitize`.
TSAN ?= build-tsan
TSAN_CXX ?= clang++
TSAN_FLAGS = halt_on_error=1:log_path=$(abspath $(TSAN))/reports/report
TSAN_ENV = TSAN_OPTIONS=$(TSAN_FLAGS) TENBY_SLOWDOWN=$${TENBY_SLOWDOWN:-20}

tsan: tsan-build
	@$(call suite-ctest,$(TSAN),$(TSAN_ENV),16,-L threads,ThreadSanitizer)

tsan-build:
	@cmake -S . -B $(TSAN) -DCMAKE_CXX_COMPILER=$(TSAN_CXX) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTENBY_TSAN=ON -DCMAKE_TARGET_MESSAGES=OFF $(CMAKE_ARGS) >/dev/null
	@$(call need-gtest,$(TSAN))
	@cmake --build $(TSAN) -j $(JOBS)

# The randomized sessions alone, on a sanitized build, for about
# STRESS_SECONDS for each seed of STRESS_SEEDS (a number, or "day" for the
# date's): no shard starts a session after its share. `make stress-sanitize
# STRESS_SEEDS=7 TENBY_STRESS_SESSIONS=1000 STRESS_SECONDS=0` runs a thousand
# sessions of each protocol whatever they take.
STRESS_SECONDS ?= 45
STRESS_SEEDS ?= 1 day
# The 16 shards, JOBS at a time, each for its share of the seconds.
stress-env = $(1) TENBY_STRESS_SESSIONS=$${TENBY_STRESS_SESSIONS:-100000} \
  TENBY_STRESS_SECONDS=$$(( ($(STRESS_SECONDS) * $(JOBS) + 15) / 16 )) TENBY_STRESS_SEED=$(2)
stress-sanitize: sanitize-build
	@$(foreach seed,$(STRESS_SEEDS),echo "sessions of seed $(seed) under the sanitizers"; \
	  $(call judged-ctest,$(SANITIZE),$(call stress-env,$(SANITIZE_ENV),$(seed)),-R '^Stress/',sanitizers) &&) true
stress-tsan: tsan-build
	@$(foreach seed,$(STRESS_SEEDS),echo "sessions of seed $(seed) under ThreadSanitizer"; \
	  $(call judged-ctest,$(TSAN),$(call stress-env,$(TSAN_ENV),$(seed)),-R '^Stress/',ThreadSanitizer) &&) true

# The command-loop fuzzer for FUZZ_SECONDS (a minute by default).
FUZZ_SECONDS ?= 60
fuzz:
	@fuzz/run $(FUZZ_SECONDS)

# Everything built with link-time optimisation and with profile-guided
# optimisation trained by the bench at depth $(PGO_DEPTH), in $(PGO). The
# binaries run anywhere the plain ones do; a compiler without profile-guided
# optimisation (anything but g++) gets the rest. `make test BUILD=$(PGO)`
# tests them.
PGO ?= build-pgo
PGO_DEPTH ?= 5
pgo:
	rm -rf $(PGO)/profile
	cmake -S . -B $(PGO) -DCMAKE_BUILD_TYPE=Release -DTENBY_LTO=ON -DTENBY_FIXED_ADDRESS=ON \
	  -DTENBY_PGO=generate >/dev/null
	cmake --build $(PGO) -j $(JOBS) --target tenby-bench
	cd $(PGO) && ./tenby-bench $(PGO_DEPTH) >/dev/null
	cmake -S . -B $(PGO) -DTENBY_PGO=use >/dev/null
	cmake --build $(PGO) -j $(JOBS)

# Tuned for this machine's processor, in $(NATIVE): for use here only, never
# to be installed elsewhere.
NATIVE ?= build-native
native:
	cmake -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=Release -DTENBY_LTO=ON -DTENBY_FIXED_ADDRESS=ON \
	  -DTENBY_NATIVE=ON >/dev/null
	cmake --build $(NATIVE) -j $(JOBS)

# The engine in the browser, in $(WEB): the WebAssembly module built with
# emscripten (its own configure, the same three layers and UCI front end), the
# console launcher $(WEB)/tenby-node, and the static page in $(WEB)/site with
# the npm code it uses, installed from web/package-lock.json.
WEB ?= build-web
# Debian keeps the node modules that emscripten's optimiser needs here.
WEB_ENV = NODE_PATH=$${NODE_PATH:-/usr/share/nodejs}
# Threads for every object; WebAssembly's 128-bit SIMD carries the move
# picker's SSE2 path (a fifth more nodes a second under node). The browser's
# compiler does better with loops kept rolled and fewer, larger functions:
# about 9% more nodes a second under node than clang's own choices.
WEB_FLAGS = -pthread -msimd128 -msse2 -fno-unroll-loops -mllvm -inline-threshold=500
web: web/node_modules/.package-lock.json
	@command -v emcmake >/dev/null || { echo "make web: needs emscripten: apt-get install emscripten" >&2; exit 1; }
	@mkdir -p $(WEB) && $(WEB_ENV) emcmake cmake -S . -B $(WEB) -DCMAKE_BUILD_TYPE=Release \
	  "-DCMAKE_CXX_FLAGS=$(WEB_FLAGS)" -DCMAKE_TARGET_MESSAGES=OFF $(CMAKE_ARGS) >$(WEB)/configure.log 2>&1 || \
	  { cat $(WEB)/configure.log >&2; exit 1; }
	@$(WEB_ENV) cmake --build $(WEB) -j $(JOBS) --target tenby-web
	@install -m 755 wasm/tenby-node.js $(WEB)/tenby-node
	@web/assemble $(WEB)

web/node_modules/.package-lock.json: web/package-lock.json
	@cd web && npm ci --no-audit --no-fund --silent

# The page on http://localhost:$(PORT), with the cross-origin isolation
# headers that the engine's shared memory needs.
PORT ?= 8080
serve: web
	@node web/serve.js $(WEB)/site $(PORT)

# The node launcher through UCI, then the page in headless Chromium, one
# test file at a time (the review's engines take the other cores).
web-test: web
	@node --test --test-concurrency=1 web/tests/

# The WebAssembly engine's nodes a second against the native engine's, in
# node and in the page, in one alternated run.
web-speed: web build
	@node tools/web-speed.js

# The engine, its manual page and the engine file through which GUIs find it.
# The build folder keeps a note of the folders that install had to create,
# above PREFIX too, so that uninstall takes away exactly what install put
# there; uninstall drops the note with them.
install: engine
	@dist/install $(BUILD) "$(DESTDIR)$(PREFIX)"

uninstall:
	@dist/install --uninstall $(BUILD) "$(DESTDIR)$(PREFIX)"

# The Debian package, built from debian/ by dpkg-buildpackage with its tests
# (DEB_BUILD_OPTIONS=nocheck skips them), then moved from the folder above
# the checkout, where dpkg-buildpackage leaves it, into $(DEB_OUT).
DEB_OUT ?= $(BUILD)/deb
deb:
	@dpkg-buildpackage -us -uc -b
	@version=$$(dpkg-parsechangelog -S Version); arch=$$(dpkg --print-architecture); \
	mkdir -p $(DEB_OUT) && \
	mv ../tenby_$${version}_$${arch}.deb ../tenby_$${version}_$${arch}.buildinfo \
	  ../tenby_$${version}_$${arch}.changes $(DEB_OUT)/ && \
	{ [ ! -f ../tenby-dbgsym_$${version}_$${arch}.deb ] || mv ../tenby-dbgsym_$${version}_$${arch}.deb $(DEB_OUT)/; } && \
	echo "package: $(DEB_OUT)/tenby_$${version}_$${arch}.deb"

# Every tracked C++ file in the style of .clang-format: `make format` rewrites
# them in place, `make format-check` names each file that differs and fails.
CLANG_FORMAT ?= clang-format
FORMATTED = $(shell git ls-files '*.cpp' '*.h')
format:
	@$(CLANG_FORMAT) -i --style=file $(FORMATTED)

format-check:
	@$(CLANG_FORMAT) --dry-run -Werror --style=file $(FORMATTED) 2>&1 | \
	  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u | \
	  { unformatted=$$(cat); [ -z "$$unformatted" ] || \
	    { printf '%s\n' $$unformatted; echo "make format-check: not formatted; make format rewrites them" >&2; exit 1; }; }

clean:
	rm -rf $(BUILD)

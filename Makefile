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
  native web serve web-test web-speed format format-check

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
# Tests that time the engine's thinks run it several times slower here, so a
# failed test gets two more tries; a report is never forgiven that way.
SANITIZE ?= build-sanitize
SANITIZE_CXX ?= clang++
SANITIZER_FLAGS = abort_on_error=1:print_stacktrace=1:log_path=$(abspath $(SANITIZE))/reports/report

sanitize:
	@cmake -S . -B $(SANITIZE) -DCMAKE_CXX_COMPILER=$(SANITIZE_CXX) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTENBY_SANITIZE=ON -DCMAKE_TARGET_MESSAGES=OFF $(CMAKE_ARGS) >/dev/null
	@$(call need-gtest,$(SANITIZE))
	@cmake --build $(SANITIZE) -j $(JOBS)
	@rm -rf $(SANITIZE)/reports && mkdir -m 1777 $(SANITIZE)/reports
	@cd $(SANITIZE) && ASAN_OPTIONS=$(SANITIZER_FLAGS) UBSAN_OPTIONS=halt_on_error=1:$(SANITIZER_FLAGS) \
	  TENBY_SELFPLAY_GAMES=$${TENBY_SELFPLAY_GAMES:-64} ctest --output-on-failure -j $(JOBS) \
	  --repeat until-pass:3; status=$$?; \
	if [ -n "$$(ls -A reports)" ]; then cat reports/*; echo "sanitizer reports above"; exit 1; fi; \
	[ $$status -eq 0 ] && echo "sanitizers: no report"; exit $$status

# The tests that run more than one thread under ThreadSanitizer: the protocol,
# signal, self-play and UCI sessions, whose engines read their input on a thread of
# their own, and the limit tests, which raise the stop from another thread.
# Reports are filed and judged as in `make sanitize`.
TSAN ?= build-tsan
TSAN_CXX ?= clang++
TSAN_TESTS = ^(Protocol|ProtocolLog|EnginePromotion|SelfPlay|GameRecord|Signals|Terminal|Shards/SelfPlayGames|Limits|Uci[A-Za-z]*|Xboard[A-Za-z]*)[./]
TSAN_FLAGS = halt_on_error=1:log_path=$(abspath $(TSAN))/reports/report

tsan:
	@cmake -S . -B $(TSAN) -DCMAKE_CXX_COMPILER=$(TSAN_CXX) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTENBY_TSAN=ON -DCMAKE_TARGET_MESSAGES=OFF $(CMAKE_ARGS) >/dev/null
	@$(call need-gtest,$(TSAN))
	@cmake --build $(TSAN) -j $(JOBS)
	@rm -rf $(TSAN)/reports && mkdir -m 1777 $(TSAN)/reports
	@cd $(TSAN) && TSAN_OPTIONS=$(TSAN_FLAGS) TENBY_SELFPLAY_GAMES=$${TENBY_SELFPLAY_GAMES:-16} \
	  ctest --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)' --repeat until-pass:3; status=$$?; \
	if [ -n "$$(ls -A reports)" ]; then cat reports/*; echo "ThreadSanitizer reports above"; exit 1; fi; \
	[ $$status -eq 0 ] && echo "ThreadSanitizer: no report"; exit $$status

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
# picker's SSE2 path (a fifth more nodes a second under node).
WEB_FLAGS = -pthread -msimd128 -msse2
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

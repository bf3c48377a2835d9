# The two everyday commands: `make run` and `make test`.
BUILD ?= build
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all configure build engine run test install clean sanitize fuzz pgo native

all: build

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null

# Everything: the engine, the tools and the tests.
build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The engine alone, for playing and installing.
engine: configure
	cmake --build $(BUILD) -j $(JOBS) --target tenby

# The engine's exit status is 1 in every case; that is a clean end here.
run: engine
	@$(BUILD)/tenby; status=$$?; [ $$status -eq 1 ] || exit $$status

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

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
	cmake -S . -B $(SANITIZE) -DCMAKE_CXX_COMPILER=$(SANITIZE_CXX) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTENBY_SANITIZE=ON >/dev/null
	cmake --build $(SANITIZE) -j $(JOBS)
	rm -rf $(SANITIZE)/reports && mkdir -m 1777 $(SANITIZE)/reports
	@cd $(SANITIZE) && ASAN_OPTIONS=$(SANITIZER_FLAGS) UBSAN_OPTIONS=halt_on_error=1:$(SANITIZER_FLAGS) \
	  TENBY_SELFPLAY_GAMES=$${TENBY_SELFPLAY_GAMES:-64} ctest --output-on-failure -j $(JOBS) \
	  --repeat until-pass:3; status=$$?; \
	if [ -n "$$(ls -A reports)" ]; then cat reports/*; echo "sanitizer reports above"; exit 1; fi; \
	[ $$status -eq 0 ] && echo "sanitizers: no report"; exit $$status

# The command-loop fuzzer for FUZZ_SECONDS (a minute by default).
FUZZ_SECONDS ?= 60
fuzz:
	fuzz/run $(FUZZ_SECONDS)

# Everything built with link-time optimisation and with profile-guided
# optimisation trained by the bench at depth $(PGO_DEPTH), in $(PGO). The
# binaries run anywhere the plain ones do; a compiler without profile-guided
# optimisation (anything but g++) gets the rest. `make test BUILD=$(PGO)`
# tests them.
PGO ?= build-pgo
PGO_DEPTH ?= 5
pgo:
	rm -rf $(PGO)/profile
	cmake -S . -B $(PGO) -DCMAKE_BUILD_TYPE=Release -DTENBY_LTO=ON -DTENBY_PGO=generate >/dev/null
	cmake --build $(PGO) -j $(JOBS) --target tenby-bench
	cd $(PGO) && ./tenby-bench $(PGO_DEPTH) >/dev/null
	cmake -S . -B $(PGO) -DTENBY_PGO=use >/dev/null
	cmake --build $(PGO) -j $(JOBS)

# Tuned for this machine's processor, in $(NATIVE): for use here only, never
# to be installed elsewhere.
NATIVE ?= build-native
native:
	cmake -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=Release -DTENBY_LTO=ON -DTENBY_NATIVE=ON >/dev/null
	cmake --build $(NATIVE) -j $(JOBS)

install: engine
	install -D -m 755 $(BUILD)/tenby $(DESTDIR)$(PREFIX)/bin/tenby

clean:
	rm -rf $(BUILD)

# The two everyday commands: `make run` and `make test`.
BUILD ?= build
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run test install clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# The engine's exit status is 1 in every case; that is a clean end here.
run: build
	@$(BUILD)/tenby; status=$$?; [ $$status -eq 1 ] || exit $$status

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

install: build
	install -D -m 755 $(BUILD)/tenby $(DESTDIR)$(PREFIX)/bin/tenby

clean:
	rm -rf $(BUILD)

# The commands a user runs. Each builds on the previous: deps -> build -> test / run / demo / bench.
BUILD ?= build
TYPE ?= Release
JOBS ?= $(shell nproc)

.PHONY: deps configure build test run demo bench asan fuzz clean

deps:
	@scripts/setup

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(TYPE) $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

run: build
	@$(BUILD)/src/app/dovrin

# WALKTHROUGH=sessions: the demo opens an issue and presses Work on This by itself; WALKTHROUGH=board:
# it moves an issue to another Status on a board and shows the board before and after;
# WALKTHROUGH=pages: it visits every page, scrolls, types, clicks and resizes, and leaves pages.tsv
# and stalls.jsonl in the demo's walkthrough folder. PRESET=large: the simulator's large world.
WALKTHROUGH ?= $(DOVRIN_DEMO_WALKTHROUGH)
PRESET ?= $(or $(DOVRIN_DEMO_PRESET),demo)
demo: build
	@DOVRIN_DEMO_WALKTHROUGH=$(WALKTHROUGH) DOVRIN_DEMO_PRESET=$(PRESET) scripts/demo $(BUILD)

bench: build
	@scripts/bench $(BUILD)

# Address and undefined-behaviour sanitizers, in a build folder of their own. The benchmarks are
# left out: timings under the sanitizers mean nothing.
asan:
	@$(MAKE) test BUILD=build-asan TYPE=Debug CMAKE_ARGS="-DDOVRIN_ASAN=ON -DDOVRIN_BENCH=OFF"

# Fuzz targets (clang's libFuzzer, with the address, undefined-behaviour and leak sanitizers) in a
# build folder of their own; each runs FUZZ_SECONDS, or only those named in FUZZ_TARGETS.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
fuzz:
	@scripts/setup fuzz
	@cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=/usr/bin/clang++-14 \
		-DDOVRIN_FUZZ=ON -DDOVRIN_TESTS=OFF -DDOVRIN_BENCH=OFF >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzzers
	@scripts/fuzz build-fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

clean:
	rm -rf $(BUILD) build-asan build-fuzz

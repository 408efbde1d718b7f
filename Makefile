# The commands a user runs. Each builds on the previous: deps -> build -> test / run / demo / bench.
BUILD ?= build
TYPE ?= Release
JOBS ?= $(shell nproc)

.PHONY: deps configure build test run demo bench asan clean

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

demo: build
	@scripts/demo $(BUILD)

bench: build
	@scripts/bench $(BUILD)

# Address and undefined-behaviour sanitizers, in a build folder of their own.
asan:
	@$(MAKE) test BUILD=build-asan TYPE=Debug CMAKE_ARGS=-DDOVRIN_ASAN=ON

clean:
	rm -rf $(BUILD) build-asan

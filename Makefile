# Entry points: `make test` (install what is missing, build, run every test), `make test-asan`,
# `make run` (once zcli exists), `make soak` (long crash-test run).
BUILD      ?= build
BUILD_ASAN ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all deps configure build test test-asan soak bench clean

all: build

deps:
	@scripts/install-deps --check >/dev/null 2>&1 || scripts/install-deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS)

configure: $(BUILD)/build.ninja

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure --timeout 600

$(BUILD_ASAN)/build.ninja: | deps
	cmake -S . -B $(BUILD_ASAN) -G Ninja -DZELORA_SANITIZE=ON $(CMAKE_ARGS)

test-asan: deps $(BUILD_ASAN)/build.ninja
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    ctest --test-dir $(BUILD_ASAN) -j $(JOBS) --output-on-failure --timeout 900

SOAK_ITERATIONS ?= 20000

soak: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target test_CrashSafety
	ZELORA_CRASH_ITERATIONS=$(SOAK_ITERATIONS) $(BUILD)/tests/test_CrashSafety

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELORA_BUILD_BENCH=ON $(CMAKE_ARGS)
	cmake --build build-bench -j $(JOBS)

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) build-bench

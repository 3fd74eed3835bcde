# Entry points: `make test` (install what is missing, build, run every test), `make test-asan`,
# `make run` (once zcli exists), `make soak` (long crash-test run).
BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_TSAN ?= build-tsan
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all deps configure build test test-asan test-tsan soak bench clean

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

# The programs whose code runs on several threads.
TSAN_TESTS ?= test_Threads|test_Sets|test_System|test_Cache|test_LowLevel|test_Volume|test_VolumeOnFile|test_Structure_Storage|test_RollbackJournal|test_Services_Start|test_Services_Tasks|test_StorageStress|test_FileIterators

$(BUILD_TSAN)/build.ninja: | deps
	cmake -S . -B $(BUILD_TSAN) -G Ninja -DZELORA_TSAN=ON $(CMAKE_ARGS)

test-tsan: deps $(BUILD_TSAN)/build.ninja
	cmake --build $(BUILD_TSAN) -j $(JOBS)
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	    ctest --test-dir $(BUILD_TSAN) -j $(JOBS) --output-on-failure --timeout 900 -R '^($(TSAN_TESTS))$$'

SOAK_ITERATIONS ?= 20000

soak: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target test_CrashSafety
	ZELORA_CRASH_ITERATIONS=$(SOAK_ITERATIONS) $(BUILD)/tests/test_CrashSafety

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELORA_BUILD_BENCH=ON $(CMAKE_ARGS)
	cmake --build build-bench -j $(JOBS)

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_TSAN) build-bench

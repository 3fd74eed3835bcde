# Entry points: `make test` (install what is missing, build, run every test), `make test-asan`,
# `make test-tsan`, `make bench` (build the benchmarks), `make soak` (long crash-test run).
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

# The programs whose code runs on several threads (an extended regular expression over program names; a name
# that does not exist yet matches nothing). Only the libraries and these programs are built.
TSAN_TESTS ?= test_Threads|test_Sets|test_System|test_Cache|test_LowLevel_Volume_VolumeOnFile|test_Structure_Storage_.*|test_RollbackJournal|test_Services_Start|test_Services_Tasks|test_FileIterators|test_StorageStress|test_Indexes_SortMaps|test_Nodes_Expressions_Base|test_Registries|test_Nodes_Expressions_Variables|test_Structure_Fields|test_Structure_Database_Upkeep

$(BUILD_TSAN)/build.ninja: | deps
	cmake -S . -B $(BUILD_TSAN) -G Ninja -DZELORA_TSAN=ON $(CMAKE_ARGS)

test-tsan: deps $(BUILD_TSAN)/build.ninja
	cmake -S . -B $(BUILD_TSAN) >/dev/null  # a new test folder must be in the list below
	cmake --build $(BUILD_TSAN) -j $(JOBS) --target \
	    $$(ctest --test-dir $(BUILD_TSAN) -N -R '^($(TSAN_TESTS))$$' | sed -n 's/^ *Test *#[0-9]*: //p')
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	    ctest --test-dir $(BUILD_TSAN) -j $(JOBS) --output-on-failure --timeout 900 -R '^($(TSAN_TESTS))$$'

SOAK_ITERATIONS ?= 20000

soak: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target test_CrashSafety
	ZELORA_CRASH_ITERATIONS=$(SOAK_ITERATIONS) $(BUILD)/tests/test_CrashSafety

# Benchmarks build in Release (-O3, invariant checks off), without the tests.
BUILD_BENCH ?= build-bench

$(BUILD_BENCH)/build.ninja: | deps
	cmake -S . -B $(BUILD_BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELORA_BUILD_BENCH=ON \
	    -DZELORA_BUILD_TESTS=OFF $(CMAKE_ARGS)

bench: deps $(BUILD_BENCH)/build.ninja
	cmake --build $(BUILD_BENCH) -j $(JOBS)

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_TSAN) $(BUILD_BENCH)

# Entry points: `make test` (install what is missing, build, run every test), `make test-asan`,
# `make test-tsan` (the test cases that run code on several threads, under ThreadSanitizer), `make bench`
# (build the benchmarks in Release), `make bench-compile` (compile them against the Dev build, as CI does),
# `make soak` (long crash-test run).
BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_TSAN ?= build-tsan
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all deps configure build test test-asan test-tsan soak bench bench-compile bench-sqlite clean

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

# The ThreadSanitizer build makes the libraries and only the test programs with cases that run code on several
# threads, and runs only those cases: the list (program and gtest filter) is ZTEST_THREADED in tests/CMakeLists.txt.
$(BUILD_TSAN)/build.ninja: | deps
	cmake -S . -B $(BUILD_TSAN) -G Ninja -DZELORA_TSAN=ON $(CMAKE_ARGS)

test-tsan: deps $(BUILD_TSAN)/build.ninja
	cmake --build $(BUILD_TSAN) -j $(JOBS)
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	    ctest --test-dir $(BUILD_TSAN) -j $(JOBS) --output-on-failure --timeout 900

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

# The kernel's roads against SQLite doing the same work (bench/Sqlite/), each program printing its ratios; on two
# cores in a few minutes. BENCH_FILTER narrows them (a Google Benchmark filter).
BENCH_FILTER ?= .
bench-sqlite: deps $(BUILD_BENCH)/build.ninja
	cmake --build $(BUILD_BENCH) -j $(JOBS) --target bench_sqlite
	@set -e; for p in $$(cat $(BUILD_BENCH)/bench/sqlite-programs.txt); do \
	    echo "== $$p"; $(BUILD_BENCH)/bench/$$p --benchmark_filter='$(BENCH_FILTER)'; done

# The benchmarks compiled and linked against the Dev build's libraries (not run): CI's check that they still build,
# without building the libraries a third time in Release.
bench-compile: deps configure
	@grep -q '^ZELORA_BUILD_BENCH:BOOL=ON' $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DZELORA_BUILD_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_TSAN) $(BUILD_BENCH)

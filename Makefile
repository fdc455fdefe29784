# Thin wrapper over CMake. Every target first makes sure the Debian packages
# the build needs are present. BUILD selects the build folder so that several
# builds (plain, sanitised, a helper's own) can live side by side.
MAKEFLAGS += --no-print-directory
BUILD ?= build
ASAN_BUILD ?= $(BUILD)-asan
JOBS ?= $(shell nproc)
OUT ?= out
FUZZ_BUILD ?= $(BUILD)-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= png jpeg gif tiff bmp tga pcx psd effect_script layer_blob rle_lines dib resolution host_functions metafile
FUZZ_FLAGS := -g -O1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer

.PHONY: deps configure build demo test test-asan bench fuzz install clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

demo: configure
	@cmake --build $(BUILD) -j$(JOBS) --target morvane-demo
	@mkdir -p $(OUT)
	@$(BUILD)/tools/morvane-demo $(OUT)

# No test takes more than a few seconds, twenty under the sanitisers, so one
# still running after ten minutes is stuck: it is killed (with whatever it
# started) and reported, and run once more, so that a stall inside one of
# the outside programs and libraries the tests drive shows in the log
# instead of holding the whole run. A test stuck twice fails the run.
CTEST_FLAGS := --output-on-failure --timeout 600 --repeat after-timeout:2

test: build
	@ctest --test-dir $(BUILD) $(CTEST_FLAGS) -j$(JOBS)

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DMORVANE_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j$(JOBS)
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
		ctest --test-dir $(ASAN_BUILD) $(CTEST_FLAGS) -j$(JOBS)

bench: configure
	@cmake --build $(BUILD) -j$(JOBS) --target morvane-benchmarks
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b --benchmark_min_time=0.2 || exit 1; done

# libFuzzer with clang: each target runs FUZZ_SECONDS on its seed corpus,
# growing a working corpus in $(FUZZ_BUILD)/corpus/<target>; an input that
# crashes is written to $(FUZZ_BUILD)/crashes/<target>/ (keep it under
# tests/fuzz/crashes/<target>/ once fixed, and the test suite replays it).
fuzz: deps
	@CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=Release -DMORVANE_FUZZ=ON \
		-DMORVANE_BUILD_BENCH=OFF -DCMAKE_C_FLAGS="$(FUZZ_FLAGS)" -DCMAKE_CXX_FLAGS="$(FUZZ_FLAGS)" >/dev/null
	@cmake --build $(FUZZ_BUILD) -j$(JOBS) --target fuzz_targets
	@for t in $(FUZZ_TARGETS); do \
		mkdir -p $(FUZZ_BUILD)/corpus/$$t $(FUZZ_BUILD)/crashes/$$t; \
		dict=""; [ -f tests/fuzz/dict/$$t.dict ] && dict="-dict=tests/fuzz/dict/$$t.dict"; \
		echo "== fuzz_$$t for $(FUZZ_SECONDS) s"; \
		ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
		$(FUZZ_BUILD)/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2560 -timeout=25 -print_final_stats=1 \
			-artifact_prefix=$(FUZZ_BUILD)/crashes/$$t/ $$dict $(FUZZ_BUILD)/corpus/$$t tests/fuzz/corpus/$$t || exit 1; \
	done

install: build
	@cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(OUT)

# Wraps CMake: `make` builds build/lumbo, `make test` runs every test,
# `make demo` lists the example archives.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build test demo clean examples sanitize fuzz fuzz-build fuzz-run fuzz-coverage bench install screenshot

all: build

# `make` and `make demo` build lumbo alone; `make test` builds the tests too.
build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS) --target lumbo

test: build
	@test -f $(BUILD)/tests/CTestTestfile.cmake || { echo "make test needs GoogleTest (libgtest-dev)"; exit 1; }
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# A Zipcode set is listed once, by its first part or its directory.
EXAMPLE_FILES = $(sort $(wildcard examples/*.*)) $(wildcard examples/1!*) $(wildcard examples/x!*)
demo: build
	@set -e; files="$(EXAMPLE_FILES)"; \
	if [ -z "$${files% }" ]; then echo "examples/ is empty"; else $(BUILD)/lumbo $$files; fi

# The examples' page in headless Chromium, as the README shows it.
screenshot: build
	$(BUILD)/lumbo --html $(EXAMPLE_FILES) > $(BUILD)/examples.html
	mkdir -p docs
	tools/screenshot.sh $(BUILD)/examples.html docs/examples.png

examples:
	for s in tools/examples/make_*.py; do python3 "$$s" examples; done

clean:
	rm -rf $(BUILD)

# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DLUMBO_SANITIZE=ON
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ctest --output-on-failure -j $(JOBS)

# Coverage-guided fuzzing: each target runs FUZZ_SECONDS over FUZZ_FORK
# workers from the committed corpus in tests/data/fuzz and the seeds the
# tools in tools/ make of the examples (the examples themselves and with
# the bytes that choose the style and options for the reader, driver and
# disk targets; framed sets and wrappers for the Zipcode and wrapper
# targets), and whatever new coverage it
# finds (and the framed seeds that reach code) is merged back into that
# corpus; crashes land there too, and `make test` replays every file of it.
# The wrapper target's corpus is merged by the edges its inputs reach, not
# by how often: each of its inputs may expand to 24 MiB when replayed.
# A wrapper's members are read into buffers of up to 16 MiB: the sanitizer's
# quarantine of freed memory is kept small so that the memory limit still
# tells a blow-up.
FUZZ_SECONDS ?= 60
FUZZ_MAX_LEN ?= 65536
# The wrapper target's inputs expand, and some are bigger than the bounds.
FUZZ_WRAP_MAX_LEN ?= 1048576
# Workers of one campaign (libFuzzer's -fork); 0 runs the target in-process.
FUZZ_FORK ?= 8
FUZZ_TARGETS ?= lumbo_fuzz driver_fuzz disk_fuzz zipcode_fuzz wrap_fuzz
# `make fuzz-build` once and then `make fuzz-run FUZZ_TARGETS=...` in two
# shells runs two campaigns side by side: each runs a copy of its target,
# which a later build leaves alone.
fuzz:
	$(MAKE) fuzz-build
	$(MAKE) fuzz-run
fuzz-build:
	cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DLUMBO_FUZZ=ON -DLUMBO_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS) --target $(FUZZ_TARGETS)
	python3 tools/zipcode_fuzz_seeds.py examples build-fuzz/zipcode_fuzz.seeds
	python3 tools/wrap_fuzz_seeds.py examples build-fuzz/wrap_fuzz.seeds
	python3 tools/option_fuzz_seeds.py examples build-fuzz
fuzz-run:
	@set -e; for t in $(FUZZ_TARGETS); do \
	  mkdir -p build-fuzz/$$t.new build-fuzz/$$t.findings build-fuzz/run tests/data/fuzz/$$t; \
	  cp build-fuzz/$$t build-fuzz/run/$$t; \
	  len=$(FUZZ_MAX_LEN); seeds=examples; framed=; merge=; \
	  [ $$t != wrap_fuzz ] || { len=$(FUZZ_WRAP_MAX_LEN); merge=-use_counters=0; }; \
	  [ ! -d build-fuzz/$$t.seeds ] || { seeds=build-fuzz/$$t.seeds; framed=$$seeds; }; \
	  status=0; ASAN_OPTIONS=quarantine_size_mb=64 build-fuzz/run/$$t -max_total_time=$(FUZZ_SECONDS) -max_len=$$len \
	    -fork=$(FUZZ_FORK) -timeout=2 -rss_limit_mb=2560 -close_fd_mask=3 -print_final_stats=1 \
	    -artifact_prefix=build-fuzz/$$t.findings/ build-fuzz/$$t.new tests/data/fuzz/$$t $$seeds \
	    || status=$$?; \
	  ASAN_OPTIONS=quarantine_size_mb=64 build-fuzz/run/$$t -merge=1 $$merge -max_len=$$len -rss_limit_mb=2560 \
	    tests/data/fuzz/$$t build-fuzz/$$t.new $$framed \
	    > /dev/null 2>&1 || true; \
	  cp build-fuzz/$$t.findings/* tests/data/fuzz/$$t/ 2>/dev/null || true; \
	  [ $$status -eq 0 ] || exit $$status; \
	done

# Line coverage of the sources by each fuzz target's committed corpus, and
# by all of them together.
fuzz-coverage:
	JOBS=$(JOBS) tools/fuzz_coverage.sh $(FUZZ_TARGETS)

# Installs the binary and the man page under PREFIX.
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix "$(PREFIX)"

# Times lumbo against lhasa, cc1541 and cat on generated inputs and reports
# peak memory; the inputs are made once in build-bench/. BENCH_ONLY=workers
# times only the default number of workers against --jobs=1 to 16, idle and
# loaded, with the collection's memory; BENCH_ONLY=memory only the memory of
# wrapped members (gzip files of a 16 MiB member, a zip of a million members);
# BENCH_ONLY=floors only lumbo beside the floor programs of bench/floors
# (built there with cc), which read and print what a listing must, no more;
# BENCH_ONLY=hash only --hash beside rhash.
# BENCH_ONLY=catalogue only the catalogue's runs and queries (--db).
BENCH_ROUNDS ?= 7
bench: build
	python3 bench/run.py $(BUILD)/lumbo build-bench $(BENCH_ROUNDS) "$(BENCH_BASELINE)"

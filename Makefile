# Wraps CMake: `make` builds build/lumbo, `make test` runs every test,
# `make demo` lists the example archives.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build test demo clean examples sanitize fuzz bench install

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	@set -e; files="$(sort $(wildcard examples/*.*))"; \
	if [ -z "$$files" ]; then echo "examples/ is empty"; else $(BUILD)/lumbo $$files; fi

examples:
	for s in tools/examples/make_*.py; do python3 "$$s" examples; done

clean:
	rm -rf $(BUILD)

# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DLUMBO_SANITIZE=ON
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ctest --output-on-failure -j $(JOBS)

# Coverage-guided fuzzing for FUZZ_SECONDS from the examples and the tests'
# fixtures; whatever it finds lands in tests/data/fuzz as a regression case.
# Disk images are known by their exact sizes, so the longest input is the
# largest of them (an 8250 disk with its error bytes) and the examples of
# every drive reach the fuzzer whole; a corpus of such inputs, with the
# sanitizer's quarantine, takes more memory than the inputs of the archives.
FUZZ_SECONDS ?= 60
FUZZ_MAX_LEN ?= 1070662
fuzz:
	cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DLUMBO_FUZZ=ON -DLUMBO_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS) --target lumbo_fuzz
	mkdir -p build-fuzz/corpus build-fuzz/seed build-fuzz/findings
	cp examples/* build-fuzz/seed/
	find tests/data -type f -exec cp {} build-fuzz/seed/ \;
	-[ -d /tmp/lumbo-tests ] && find /tmp/lumbo-tests -type f -size -210k ! -name '.std*' \
	  -exec sh -c 'cp "$$1" "build-fuzz/seed/$$(cksum < "$$1" | cut -d" " -f1)"' _ {} \;
	build-fuzz/lumbo_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=$(FUZZ_MAX_LEN) \
	  -timeout=10 -rss_limit_mb=2560 -close_fd_mask=2 -print_final_stats=1 \
	  -artifact_prefix=build-fuzz/findings/ build-fuzz/corpus build-fuzz/seed; \
	  status=$$?; cp build-fuzz/findings/* tests/data/fuzz/ 2>/dev/null; exit $$status

# Installs the binary and the man page under PREFIX.
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix "$(PREFIX)"

# Times lumbo against lhasa, cc1541 and cat on generated inputs and reports
# peak memory; the inputs are made once in build-bench/.
BENCH_ROUNDS ?= 7
bench: build
	python3 bench/run.py $(BUILD)/lumbo build-bench $(BENCH_ROUNDS) "$(BENCH_BASELINE)"

# Wraps CMake: `make` builds build/lumbo, `make test` runs every test,
# `make demo` lists the example archives.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build test demo clean examples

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

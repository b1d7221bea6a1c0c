#!/bin/sh
# fuzz_coverage.sh: line coverage of lumbo's sources by each fuzz target's
# committed corpus (tests/data/fuzz/TARGET), replayed once by a build with
# clang's coverage instrumentation. Prints llvm-cov's report per file.
set -eu
cd "$(dirname "$0")/.."
build=build-coverage
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLUMBO_FUZZ=ON -DLUMBO_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" \
  -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" > /dev/null
targets=${*:-lumbo_fuzz driver_fuzz disk_fuzz}
cmake --build "$build" -j "$(nproc)" --target $targets > /dev/null
for t in $targets; do
  rm -f "$build/$t.profraw"
  LLVM_PROFILE_FILE="$build/$t.profraw" ASAN_OPTIONS=detect_leaks=0 \
    "$build/$t" -runs=0 -close_fd_mask=3 tests/data/fuzz/$t > /dev/null 2>&1 || true
  llvm-profdata merge -sparse "$build/$t.profraw" -o "$build/$t.profdata"
  echo "== $t: $(ls tests/data/fuzz/$t | wc -l) corpus inputs"
  llvm-cov report "$build/$t" -instr-profile="$build/$t.profdata" \
    -ignore-filename-regex='(fuzz|/usr)/' | sed "s|$(pwd)/||"
done

#!/bin/sh
# fuzz_coverage.sh [TARGET...]: line coverage of lumbo's sources by each fuzz
# target's committed corpus (tests/data/fuzz/TARGET), replayed once by a
# build with clang's coverage instrumentation. Prints llvm-cov's report per
# file for each target, then the union of all the targets: over every
# source, and over src/formats and src/wrap alone.
set -eu
cd "$(dirname "$0")/.."
build=build-coverage
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLUMBO_FUZZ=ON -DLUMBO_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" \
  -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" > /dev/null
targets=${*:-lumbo_fuzz driver_fuzz disk_fuzz zipcode_fuzz wrap_fuzz}
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target $targets > /dev/null
objects=
profiles=
for t in $targets; do
  rm -f "$build/$t.profraw"
  # The wrapper target's inputs are longer than the default limit.
  LLVM_PROFILE_FILE="$build/$t.profraw" ASAN_OPTIONS=detect_leaks=0:quarantine_size_mb=64 \
    "$build/$t" -runs=0 -max_len=1048576 -rss_limit_mb=2560 -close_fd_mask=3 \
    tests/data/fuzz/$t > /dev/null 2>&1 || true
  llvm-profdata merge -sparse "$build/$t.profraw" -o "$build/$t.profdata"
  echo "== $t: $(ls tests/data/fuzz/$t | wc -l) corpus inputs"
  llvm-cov report "$build/$t" -instr-profile="$build/$t.profdata" \
    -ignore-filename-regex="^($(pwd)/fuzz/|/usr/)" | sed "s|$(pwd)/||"
  if [ -z "$objects" ]; then objects="$build/$t"; else objects="$objects -object $build/$t"; fi
  profiles="$profiles $build/$t.profdata"
done
llvm-profdata merge -sparse $profiles -o "$build/union.profdata"
echo "== union of $targets"
llvm-cov report $objects -instr-profile="$build/union.profdata" \
  -ignore-filename-regex="^($(pwd)/fuzz/|/usr/)" | sed "s|$(pwd)/||"
echo "== union over src/formats and src/wrap"
llvm-cov report $objects -instr-profile="$build/union.profdata" \
  "$(pwd)/src/formats" "$(pwd)/src/wrap" | sed "s|$(pwd)/||"

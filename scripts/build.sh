#!/usr/bin/env bash
# Configures Volq into build/ and builds the targets named (scripts/build.sh volq), or everything:
# the program, its tests, tools and benchmarks. One build directory serves both: what was built
# for playing is reused when the tests build the rest.
set -euo pipefail
cd "$(dirname "$0")/.."
# Everything: the tests and benchmarks are required; named targets: built when installed.
options=()
[ $# -eq 0 ] && options=(-DVOLQ_TESTS=ON -DVOLQ_BENCH=ON)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build build -j"$(nproc)" "${targets[@]}"

#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and UBSan, and runs each for N seconds
# (default 60) in parallel. Corpora live in build-fuzz/corpus/<target>, seeds in fuzz/seeds/<target>.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVOLQ_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)"
pids=()
for target in build-fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target" | sed 's/^fuzz_//')
  corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
  # Targets that work in a directory of their own still leave their findings here. The
  # system's own messages about broken input (hundreds of MB a minute) are not logged;
  # libFuzzer's reports still are.
  ( cd build-fuzz && "../$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -close_fd_mask=3 -artifact_prefix="$PWD/" \
      -print_final_stats=1 "../$corpus" "${seeds[@]/#/../}" > "fuzz-$name.log" 2>&1 ) &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for log in build-fuzz/fuzz-*.log; do
  [ -f "$log" ] || continue
  echo "== $log"; grep -E "^(Done|==[0-9]+==ERROR|SUMMARY)|stat::number_of_executed_units" "$log" || true
done
if [ $status -ne 0 ]; then
  echo "fuzzing found a problem; see build-fuzz/fuzz-*.log"
  exit 1
fi

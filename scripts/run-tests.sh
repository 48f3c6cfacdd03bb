#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test on a virtual X server,
# then gives each fuzz target a short run when clang is present.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
scripts/build.sh
export SDL_AUDIODRIVER=dummy
log=build/ctest-output.txt
status=0
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 300 2>&1 | tee "$log" || status=1
if command -v clang++-14 >/dev/null && ls fuzz/*.cpp >/dev/null 2>&1; then
  scripts/fuzz.sh "${VOLQ_FUZZ_SECONDS:-60}" || status=1
fi
# The test count closes the run, after the fuzzing output.
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
if [ -n "$summary" ]; then
  failed=$(echo "$summary" | sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+)/\1/')
  total=$(echo "$summary" | sed -E 's/.* tests failed out of ([0-9]+)/\1/')
  echo "$summary"
  echo "tests: $((total - failed)) passed, $failed failed"
else
  status=1
fi
exit $status

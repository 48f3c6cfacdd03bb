#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test on a virtual X server,
# then gives each fuzz target a short run when clang is present.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
scripts/build.sh
export SDL_AUDIODRIVER=dummy
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 300
if command -v clang++-14 >/dev/null && ls fuzz/*.cpp >/dev/null 2>&1; then
  scripts/fuzz.sh "${VOLQ_FUZZ_SECONDS:-60}"
fi

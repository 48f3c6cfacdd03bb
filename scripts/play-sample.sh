#!/usr/bin/env bash
# Installs what is missing, builds the program (not the tests and benchmarks) and plays the
# bundled sample demo.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh volq  # only the program: the sample's files are committed
cd examples/sample
if [ -n "${DISPLAY:-}" ]; then
  ../../build/volq sample.demo.ini
else
  echo "No display: playing on a virtual X server (nothing will be visible)."
  xvfb-run -a -s "-screen 0 1280x1024x24" ../../build/volq sample.demo.ini
fi

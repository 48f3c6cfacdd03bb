#!/usr/bin/env bash
# Regenerates the sample demo's generated files from their sources: the meshes, pictures and
# music written by the volq-sample-media command (the music as MP3 through lame) and every
# scenes/*.volq from its scenes/*.desc with volq-iff-write. Installs lame when it is missing
# and builds the two commands. tests/tools/sample_demo_test.cpp checks that scenes and meshes
# are up to date.
set -euo pipefail
cd "$(dirname "$0")"
../../scripts/install-deps.sh --media
../../scripts/build.sh volq-sample-media volq-iff-write
tools=../../build/tools
wav=$(mktemp --suffix=.wav)
trap 'rm -f "$wav"' EXIT
"$tools/volq-sample-media" . "$wav" >/dev/null
lame --quiet -m m -b 64 "$wav" music/sample-tune.mp3
for description in scenes/*.desc; do
  "$tools/volq-iff-write" "$description" "${description%.desc}.volq"
done

#!/usr/bin/env bash
# Installs the Debian 12 packages Volq needs that are not installed yet.
# --test adds what the tests need (virtual X server, real .x files, engine media, fuzzing);
# --media adds what examples/sample/make-media.sh needs (the MP3 encoder lame).
set -euo pipefail

# The program: building it, playing the sample on a virtual X server, packaging (gcab), confining
# its decoders (libseccomp).
packages=(cmake ninja-build g++ pkg-config libirrlicht-dev libsdl2-mixer-dev gcab libmspack-dev
  glslang-dev glslang-tools spirv-cross libspirv-cross-c-shared-dev libxrandr-dev libgl-dev
  libx11-dev xvfb xauth libgl1-mesa-dri libseccomp-dev)
for option in "$@"; do
  case "$option" in
    # Test and benchmark libraries, the ini reader's reference, real media, real X key events,
    # and the fuzz targets' compiler and windowless GL (EGL with GLVND's libOpenGL).
    --test) packages+=(libgtest-dev libbenchmark-dev libiniparser-dev cabextract assimp-testmodels
      libirrlicht-doc libxtst-dev clang-14 libclang-rt-14-dev libegl-dev libopengl-dev) ;;
    --media) packages+=(lame) ;;
    *) echo "usage: $0 [--test] [--media]" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"

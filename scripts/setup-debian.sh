#!/usr/bin/env bash
# Installs every Debian package that building, running and testing zorvik needs.
set -euo pipefail
packages=(
  cmake g++ make pkg-config            # build
  libode-dev                           # collision detection
  libglfw3-dev libgl-dev libstb-dev    # the window layer: window, OpenGL, PNG and image files
  libgtest-dev libbenchmark-dev        # tests and benchmarks
  xvfb xauth libgl1-mesa-dri           # a virtual display with Mesa's software OpenGL for tests
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y "${missing[@]}"

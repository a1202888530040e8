#!/usr/bin/env bash
# Installs every Debian package that building, running and testing zorvik needs.
set -euo pipefail
packages=(
  cmake g++ make pkg-config            # build
  libode-dev                           # collision detection
  libglfw3-dev libgl-dev libstb-dev    # the window layer: window, OpenGL, PNG and image files
  libgtest-dev libbenchmark-dev        # tests and benchmarks
  libembree-dev                        # the yardstick of the scan step benchmark: a ray tracer on the same rays
  xvfb xauth libgl1-mesa-dri           # a virtual display with Mesa's software OpenGL for tests
  octave liboctave-dev                 # GNU Octave: a real MEX host for the pointer class
  python3 python3-numpy python3-open3d # independent readers of the exported point clouds and meshes
  pcl-tools                            # PCL's command-line tools, another reader of the PLY files
  python3-pyproj gdal-bin              # PROJ and GDAL: readers of the LAS file's coordinate system
  python3-gdal                         # GDAL for Python: the scene generators (scenes/, bench/scene) and the example scene test
  parallel util-linux                  # many flights at once (util-linux: flock, setpriv)
  time                                 # GNU time: the batch memory benchmark's peak memory
  nlohmann-json3-dev                   # run.json and scan pattern files
  libdeflate-dev                       # the export tool compresses its picture
  libgdal-dev                          # terrain rasters of the user's own scene
  libassimp-dev                        # meshes of the user's own scene
  openssh-server openssh-client        # a local ssh login for the batch runner's remote-host route
  slurmctld slurmd slurm-client munge  # a one-node Slurm cluster for the batch's Slurm route
  python3-dev pybind11-dev             # the Python module (built for Debian's python3)
  python3-pytest python3-matplotlib    # its tests, and the README's plotting example
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js and npm come with these machines; Debian's own are taken only where there are none
# (Debian's npm conflicts with a Node.js installed from elsewhere).
if ! command -v node > /dev/null || ! command -v npm > /dev/null; then missing+=(nodejs npm); fi
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
else
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update
  $sudo apt-get install -y "${missing[@]}"
fi

# The export tests' independent LAS reader, from the npm registry at the version the lock file
# pins.
export_readers="$(cd "$(dirname "$0")/.." && pwd)/tests/export"
wanted="$(node -p "require('$export_readers/package.json').dependencies.copc")"
installed="$(node -p "require('$export_readers/node_modules/copc/package.json').version" 2>/dev/null || true)"
if [ "$installed" = "$wanted" ]; then
  echo "setup: export test readers present"
else
  npm ci --prefix "$export_readers" --no-audit --no-fund
fi

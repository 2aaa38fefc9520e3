#!/usr/bin/env bash
# Installs every Debian package needed to build, run and test Ridgecraft.
# Idempotent: packages already present are skipped, and nothing is fetched
# when everything is installed. Runs as root, or through sudo otherwise.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake pkg-config
  # GUI
  tk-dev tcl-dev fonts-dejavu-core libfontconfig-dev
  # geometry, projections, rasters
  libgeos-dev libproj-dev proj-data libgdal-dev gdal-bin
  # numerics
  libqhull-dev libnanoflann-dev libeigen3-dev libvigraimpex-dev libboost-graph-dev
  # text, XML, fonts, HTTP, drawing
  libfreetype-dev libxml2-dev libicu-dev libcurl4-openssl-dev libcairo2-dev
  # JSON
  nlohmann-json3-dev
  # tests and benchmarks
  libgtest-dev googletest libgmock-dev libbenchmark-dev
  python3 python3-ezdxf python3-scipy python3-matplotlib python3-numpy python3-fonttools
  xvfb xauth openbox imagemagick util-linux procps
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
else
  SUDO=(sudo)
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

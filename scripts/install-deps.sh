#!/usr/bin/env bash
# Installs the Debian packages the engine, its tests and its benchmarks build
# against. Quiet and quick when everything is already there.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libtiff-dev libgif-dev
)

# Each subsystem or tool lists the further packages it needs in a file of its
# own under scripts/deps/ (one package per line, '#' starts a comment), so
# that adding a dependency never means editing this script.
here="$(cd "$(dirname "$0")" && pwd)"
for list in "$here"/deps/*.txt; do
  [ -e "$list" ] || continue
  while read -r line; do
    line="${line%%#*}"
    for p in $line; do packages+=("$p"); done
  done < "$list"
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg -s "$p" >/dev/null 2>&1 || ! dpkg -s "$p" 2>/dev/null | grep -q '^Status: install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo_cmd=""
if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo_cmd apt-get update -qq
$sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"

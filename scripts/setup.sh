#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Pelantro needs.
# Idempotent: packages already present are not touched, so a second run is quick.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev lld
  # libraries
  tcl8.6-dev tk8.6-dev libcairo2-dev libzip-dev libdeflate-dev libpugixml-dev libxlsxwriter-dev
  nlohmann-json3-dev libutf8proc-dev libssl-dev libfmt-dev libspdlog-dev libstb-dev
  libpng-dev libfreetype-dev libfontconfig-dev zlib1g-dev libx11-dev libxrandr-dev libxext-dev libxrender-dev
  # tests
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth openbox python3 python3-openpyxl python3-pil
  libreoffice-calc-nogui poppler-utils qpdf
  # running
  fonts-inter fonts-noto-core fonts-liberation2 fonts-dejavu-core fonts-symbola xdg-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}" >&2
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

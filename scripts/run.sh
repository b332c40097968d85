#!/usr/bin/env bash
# Builds Pelantro and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/pelantro-ccache}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELANTRO_RELEASE_OPT=-O2 -DPELANTRO_PLAIN_BENCH=OFF >/dev/null
cmake --build build -j "$(nproc)" --target pelantro
exec ./build/bin/pelantro

#!/usr/bin/env bash
# Configures and builds into build/ (or $KIVO_BUILD_DIR). Extra arguments go
# to the build: ./scripts/compilar.sh --target importa-conveniado-lote
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
build=${KIVO_BUILD_DIR:-$raiz/build}
lancador=()
# With ccache, a second checkout (or a rebuild after switching branches)
# compiles only what differs: paths are hashed relative to the checkout.
if command -v ccache >/dev/null 2>&1; then
    lancador=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR="$raiz" CCACHE_NOHASHDIR=1
fi
cmake -S "$raiz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${lancador[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" "$@"

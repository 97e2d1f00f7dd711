#!/usr/bin/env bash
# Configures and builds into build/ (or $KIVO_BUILD_DIR). Extra arguments go
# to the build, so only some targets can be built:
#   ./scripts/compilar.sh --target importa-conveniado-lote kivo-criar-demo
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
build=${KIVO_BUILD_DIR:-$raiz/build}
lancador=()
# With ccache, a second checkout (or a rebuild after switching branches)
# compiles only what differs: paths are hashed relative to the checkout.
# The tests' precompiled headers: ccache caches the compiles that use them
# only when told that the header's macros and __TIME__ do not matter here
# (the header holds Qt's headers alone).
if command -v ccache >/dev/null 2>&1; then
    lancador=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR="$raiz" CCACHE_NOHASHDIR=1
    export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros"
fi
cmake -S "$raiz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${lancador[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" "$@"

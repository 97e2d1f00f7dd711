#!/usr/bin/env bash
# Installs the dependencies, starts PostgreSQL, builds and runs every test.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
"$raiz/scripts/instalar-dependencias.sh"
"$raiz/scripts/pg-start.sh"
"$raiz/scripts/compilar.sh"
build=${KIVO_BUILD_DIR:-$raiz/build}
cd "$build"
ctest --output-on-failure -j 2

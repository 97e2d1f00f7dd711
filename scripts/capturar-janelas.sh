#!/usr/bin/env bash
# Draws the windows (login, main window, error dialog, user search) against
# a fresh demonstration database into docs/img/, without a display.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
build=${KIVO_BUILD_DIR:-$raiz/build}
cmake -S "$raiz" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target kivo-capturar-janelas
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export KIVO_SCHEMA_DIR=${KIVO_SCHEMA_DIR:-$raiz/schema}
"$build/tests/auto/shell/kivo-capturar-janelas" "$raiz/docs/img" "$raiz/examples"

#!/usr/bin/env bash
# Draws the windows (login, main window, error dialog, user search,
# supervisor's authorization) against a fresh demonstration database into
# docs/img/, without a display.
#
# The pictures must show an operator's workstation, not the machine they
# were drawn on: the main window lists the folder of the files and the path
# of the occurrence log, and its status bar the computer's name. So the
# program runs with HOME=/home/operador, the files in ~/importacoes, the
# logs in ~/.local/share/importa-conveniado (where an installed program
# keeps them) and the station CAIXA01. Where user namespaces are available
# that home is a private mount over /home, seen by this program only;
# elsewhere it is a temporary folder, whose path the pictures then show.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
build=${KIVO_BUILD_DIR:-$raiz/build}
cmake -S "$raiz" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target kivo-capturar-janelas
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

# Everything the program needs lives outside /home, which the private mount
# hides (a checkout may well be under it).
palco=$(mktemp -d "${TMPDIR:-/tmp}/kivo-captura.XXXXXX")
trap 'rm -rf "$palco"' EXIT
mkdir -p "$palco/bin" "$palco/img" "$palco/home/operador/importacoes"
cp "$build/tests/auto/shell/kivo-capturar-janelas" "$palco/bin/"
cp -r "${KIVO_SCHEMA_DIR:-$raiz/schema}" "$palco/schema"
for arquivo in conveniados.txt fidelidade.txt pontos-avulso.txt; do
    cp "$raiz/examples/$arquivo" "$palco/home/operador/importacoes/"
done
export KIVO_SCHEMA_DIR="$palco/schema" KIVO_PALCO="$palco"

if unshare -r -m -u sh -c 'mount --bind "$KIVO_PALCO/home" /home' 2>/dev/null; then
    unshare -r -m -u sh -c '
        mount --bind "$KIVO_PALCO/home" /home
        hostname caixa01
        cd /home/operador
        HOME=/home/operador KIVO_APP_DIR=/home/operador/.local/share/importa-conveniado \
            exec "$KIVO_PALCO/bin/kivo-capturar-janelas" "$KIVO_PALCO/img" /home/operador/importacoes'
else
    echo "capturar-janelas: sem espaço de nomes de usuário (unshare); as figuras mostram $palco" >&2
    casa="$palco/home/operador"
    (cd "$casa" && HOME="$casa" KIVO_APP_DIR="$casa/.local/share/importa-conveniado" \
        "$palco/bin/kivo-capturar-janelas" "$palco/img" "$casa/importacoes")
fi
mkdir -p "$raiz/docs/img"
cp "$palco"/img/*.png "$raiz/docs/img/"

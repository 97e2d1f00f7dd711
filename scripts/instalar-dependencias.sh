#!/usr/bin/env bash
# Installs every Debian package the build, the programs and the tests need,
# and the npm package of the tests' T-SQL checker (tools/tsql).
#   --demo   only what building the programs and running the demonstration
#            need (no PostgreSQL, no test tools, no Node.js)
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
demo=0
[ "${1:-}" = --demo ] && demo=1
PACOTES=(
    build-essential cmake ninja-build pkg-config git ccache
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-odbc
    unixodbc unixodbc-dev libsqlite3-dev libgl1-mesa-dev
)
if [ "$demo" -eq 0 ]; then
    # The tests: PostgreSQL through ODBC, the windows drawn without a
    # display, and the checks of the package's menu entry, manual pages and
    # systemd units.
    PACOTES+=(
        odbc-postgresql tdsodbc postgresql postgresql-client
        sqlite3 xvfb xauth imagemagick fonts-dejavu-core
        desktop-file-utils man-db groff-base systemd
    )
    # Node.js and npm as the machine has them; Debian's where it has none
    # (its npm brings Debian's nodejs along).
    if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
        PACOTES+=(nodejs npm)
    fi
fi
faltando=()
for p in "${PACOTES[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || faltando+=("$p")
done
if [ ${#faltando[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update
    $SUDO apt-get install -y --no-install-recommends "${faltando[@]}"
fi

[ "$demo" -eq 1 ] && exit 0

# The checker's parser, at the version of tools/tsql/package-lock.json, into
# tools/tsql/node_modules (ignored by git); reinstalled only when missing or
# different.
if ! npm ls --prefix "$raiz/tools/tsql" --depth=0 >/dev/null 2>&1; then
    npm ci --prefix "$raiz/tools/tsql" --no-audit --no-fund
fi

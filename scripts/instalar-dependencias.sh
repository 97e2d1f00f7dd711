#!/usr/bin/env bash
# Installs every Debian package the build, the programs and the tests need,
# and the npm package of the tests' T-SQL checker (tools/tsql).
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
PACOTES=(
    build-essential cmake ninja-build pkg-config git ccache
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-odbc
    unixodbc unixodbc-dev odbc-postgresql tdsodbc
    postgresql postgresql-client
    sqlite3 xvfb xauth imagemagick fonts-dejavu-core libgl1-mesa-dev
)
# Node.js and npm as the machine has them; Debian's where it has none (its
# npm brings Debian's nodejs along).
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
    PACOTES+=(nodejs npm)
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

# The checker's parser, at the version of tools/tsql/package-lock.json, into
# tools/tsql/node_modules (ignored by git); reinstalled only when missing or
# different.
if ! npm ls --prefix "$raiz/tools/tsql" --depth=0 >/dev/null 2>&1; then
    npm ci --prefix "$raiz/tools/tsql" --no-audit --no-fund
fi

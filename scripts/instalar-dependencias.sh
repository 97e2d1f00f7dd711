#!/usr/bin/env bash
# Installs every Debian package the build, the programs and the tests need.
set -euo pipefail
PACOTES=(
    build-essential cmake ninja-build pkg-config git
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-odbc
    unixodbc unixodbc-dev odbc-postgresql tdsodbc
    postgresql postgresql-client
    sqlite3 xvfb xauth imagemagick fonts-dejavu-core libgl1-mesa-dev
)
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

#!/usr/bin/env bash
# The Debian package as a site gets it: built by CPack from an existing build
# (./scripts/compilar.sh first), checked by lintian, installed with apt-get,
# used (--version, a demonstration database made by the installed
# kivo-criar-demo, the installed loose-points example imported into it, the
# systemd example units verified), then purged: nothing of it may be left
# but the site's own files. Needs root (or sudo); .ci/run calls it after the
# tests.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
build=${KIVO_BUILD_DIR:-$raiz/build}
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

passo() { echo; echo "== $*"; }
falhar() { echo "FALHOU: $*" >&2; exit 1; }

# A run that was killed may have left the package installed.
if dpkg -s importa-conveniado >/dev/null 2>&1; then
    echo "O pacote importa-conveniado já estava instalado: removendo-o antes."
    $SUDO apt-get purge -y -qq importa-conveniado >/dev/null
fi
for ferramenta in lintian desktop-file-validate systemd-analyze man; do
    command -v "$ferramenta" >/dev/null 2>&1 || faltam=1
done
if [ "${faltam:-0}" = 1 ]; then
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends lintian desktop-file-utils systemd man-db >/dev/null
fi

passo "cpack -G DEB"
rm -f "$build"/importa-conveniado_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/importa-conveniado_*_*.deb)
versao=$(dpkg-deb -f "$deb" Version)
echo "$deb"
dpkg-deb -f "$deb" Depends Recommends

passo "lintian"
# Errors fail; the warnings left are explained in pacote/pacote.cmake.
lintian --fail-on error "$deb"

trabalho=$(mktemp -d)
site=/etc/kivo/KIVO2.INI
criouSite=0
limpar() {
    if dpkg -s importa-conveniado >/dev/null 2>&1; then
        $SUDO apt-get purge -y -qq importa-conveniado >/dev/null || true
    fi
    if [ "$criouSite" = 1 ]; then
        $SUDO rm -f "$site"
        $SUDO rmdir /etc/kivo 2>/dev/null || true
    fi
    rm -rf "$trabalho"
}
trap limpar EXIT

# The site's own configuration, there before the package: it must come out
# of install and purge as it went in.
if [ ! -e "$site" ]; then
    $SUDO mkdir -p /etc/kivo
    printf '[Banco de Dados]\r\nNome=SQLITE\r\nArquivo Dados=gestao-do-site.db\r\nSecurity=0\r\n' | $SUDO tee "$site" >/dev/null
    criouSite=1
fi
somaSite=$(sha256sum "$site")
find /etc/kivo -mindepth 1 | sort > "$trabalho/etc-kivo-antes"

passo "apt-get install $(basename "$deb")"
cp "$deb" "$trabalho/"
(cd "$trabalho" && $SUDO apt-get install -y -qq "./$(basename "$deb")" >/dev/null)
dpkg -L importa-conveniado > "$trabalho/arquivos"

passo "programas instalados"
[ "$(command -v importa-conveniado-lote)" = /usr/bin/importa-conveniado-lote ] || falhar "importa-conveniado-lote não está em /usr/bin"
saida=$(importa-conveniado-lote --version)
echo "$saida"
[ "$saida" = "importa-conveniado-lote $versao" ] || falhar "--version deu \"$saida\", o pacote é $versao"
saida=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM importa-conveniado --version)
echo "$saida"
[ "$saida" = "importa-conveniado $versao" ] || falhar "--version da janela deu \"$saida\""

passo "menu, manual e unidades do systemd instalados"
desktop-file-validate /usr/share/applications/importa-conveniado.desktop
[ -f /usr/share/icons/hicolor/scalable/apps/importa-conveniado.svg ] || falhar "ícone ausente"
for pagina in importa-conveniado importa-conveniado-lote kivo-criar-demo; do
    avisos=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -Tutf8 -Z "$pagina" 2>&1 >/dev/null)
    [ -z "$avisos" ] || falhar "man $pagina: $avisos"
    echo "man $pagina: ok"
done
mkdir "$trabalho/unidades"
cp /usr/share/doc/importa-conveniado/exemplos/importa-conveniado-pasta@.* "$trabalho/unidades/"
(cd "$trabalho/unidades" && systemd-analyze verify \
    importa-conveniado-pasta@pontos-avulso.service importa-conveniado-pasta@pontos-avulso.timer)
echo "systemd-analyze verify: ok"

passo "banco de demonstração pelo kivo-criar-demo instalado"
# Nothing of the source folder: the installed schema must be found.
(cd "$trabalho" && env -u KIVO_SCHEMA_DIR kivo-criar-demo --pasta "$trabalho/demo") | tee "$trabalho/criar-demo"
grep -qx "Esquema: /usr/share/importa-conveniado/schema" "$trabalho/criar-demo" \
    || falhar "o kivo-criar-demo instalado não usou o esquema instalado"

passo "exemplo de pontos avulsos instalado, importado"
codigo=0
(cd "$trabalho" && env -u KIVO_SCHEMA_DIR KIVO_DIR="$trabalho/demo" KIVO_APP_DIR="$trabalho/app" KIVO_SENHA=1234 \
    importa-conveniado-lote --usuario 7 --tipo pontos-avulso /usr/share/importa-conveniado/exemplos/pontos-avulso.txt \
    > "$trabalho/resumo" 2> "$trabalho/erros") || codigo=$?
cat "$trabalho/resumo"
# The example holds bad lines on purpose: exit 1, occurrences logged.
[ "$codigo" -eq 1 ] || { cat "$trabalho/erros"; falhar "a importação do exemplo terminou com $codigo"; }
grep -q "Situação: concluída" "$trabalho/resumo" || falhar "a importação do exemplo não concluiu"
creditos=$(sqlite3 "$trabalho/demo/gestao-demo.db" "SELECT COUNT(*) FROM RC_CLI_FIDELI_PONTOS_CREDITO")
echo "créditos de pontos no banco: $creditos"
[ "$creditos" -gt 0 ] || falhar "nenhum crédito de pontos gravado"

passo "apt-get purge importa-conveniado"
$SUDO apt-get purge -y -qq importa-conveniado >/dev/null
restos=()
while IFS= read -r caminho; do
    [ "$caminho" = /. ] && continue
    if [ -d "$caminho" ] && [ ! -L "$caminho" ]; then
        # A folder may stay only when it belongs to another package, or
        # holds the site's files (/etc/kivo).
        if [ -e "$caminho" ] && ! dpkg -S "$caminho" >/dev/null 2>&1 && [ "$caminho" != /etc/kivo ]; then
            restos+=("$caminho/")
        fi
    elif [ -e "$caminho" ] || [ -L "$caminho" ]; then
        restos+=("$caminho")
    fi
done < "$trabalho/arquivos"
# In /etc/kivo, exactly what the site had before.
while IFS= read -r f; do
    restos+=("$f")
done < <(find /etc/kivo -mindepth 1 | sort | comm -13 "$trabalho/etc-kivo-antes" -)
[ ${#restos[@]} -eq 0 ] || falhar "restaram depois do purge: ${restos[*]}"
[ "$(sha256sum "$site")" = "$somaSite" ] || falhar "$site mudou com a instalação ou a remoção do pacote"
echo "nada do pacote restou; $site do site intacto"

echo
echo "Pacote $(basename "$deb"): instalado, usado e removido sem restos."

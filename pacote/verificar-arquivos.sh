#!/usr/bin/env bash
# The package's own files, checked as Debian's tools read them: the menu
# entry (desktop-file-validate), the manual pages (man with groff's
# warnings, as lintian runs it: nothing may be printed on stderr) and the
# systemd example units (systemd-analyze verify, with ExecStart pointed at
# the program just built). Run by ctest; .ci/run verifies the installed
# units again once the package is installed.
#   pacote/verificar-arquivos.sh PASTA_DE_BUILD
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?pasta de build}" && pwd)
falhas=0

echo "== desktop-file-validate"
if ! desktop-file-validate "$raiz/pacote/importa-conveniado.desktop"; then
    falhas=$((falhas + 1))
fi

echo "== páginas de manual"
for pagina in "$build"/pacote/man/*.1; do
    avisos=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
        man --warnings -E UTF-8 -l -Tutf8 -Z "$pagina" 2>&1 >/dev/null) || avisos="man terminou com erro: $avisos"
    if [ -n "$avisos" ]; then
        echo "$(basename "$pagina"): $avisos"
        falhas=$((falhas + 1))
    else
        echo "$(basename "$pagina"): ok"
    fi
    if ! lexgrog "$pagina" >/dev/null; then
        echo "$(basename "$pagina"): seção NOME ilegível para o whatis"
        falhas=$((falhas + 1))
    fi
done

echo "== opções do --help nas páginas"
for programa in importa-conveniado-lote kivo-criar-demo importa-conveniado; do
    [ -x "$build/$programa" ] && [ -f "$build/pacote/man/$programa.1" ] || continue
    pagina=$(sed 's/\\-/-/g' "$build/pacote/man/$programa.1")
    for opcao in $("$build/$programa" --help | grep -oE -- '--[a-z][a-z-]+' | sort -u); do
        if ! grep -qF -- "$opcao" <<<"$pagina"; then
            echo "$programa.1 não fala de $opcao"
            falhas=$((falhas + 1))
        fi
    done
done

echo "== systemd-analyze verify"
unidades=$(mktemp -d)
trap 'rm -rf "$unidades"' EXIT
sed "s|/usr/bin/importa-conveniado-lote|$build/importa-conveniado-lote|" \
    "$raiz/pacote/systemd/importa-conveniado-pasta@.service" > "$unidades/importa-conveniado-pasta@.service"
cp "$raiz/pacote/systemd/importa-conveniado-pasta@.timer" "$unidades/"
# The pages named in Documentation= are installed with the package only.
if ! (cd "$unidades" && systemd-analyze verify --man=no \
        importa-conveniado-pasta@pontos-avulso.service importa-conveniado-pasta@pontos-avulso.timer); then
    falhas=$((falhas + 1))
fi

if [ "$falhas" -gt 0 ]; then
    echo "$falhas verificação(ões) falharam."
    exit 1
fi
echo "Arquivos do pacote: tudo certo."

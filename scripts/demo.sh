#!/usr/bin/env bash
# The demonstration from a clean clone: installs the dependencies, builds,
# creates the demo database in demo/ and runs the loose points, the
# points-from-sales and the two loyalty customer example files through the
# command-line runner on it. The example files hold bad lines on purpose, so
# the runs write occurrence logs (the runner's exit status 1); that is the
# expected outcome here. The loyalty files end with a line too short for
# their layout, which stops the run (status 2) after every earlier line.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
build=${KIVO_BUILD_DIR:-$raiz/build}
demo=$raiz/demo

"$raiz/scripts/instalar-dependencias.sh"
"$raiz/scripts/compilar.sh"

echo
echo "== Banco de demonstração em $demo"
"$build/kivo-criar-demo" --pasta "$demo" --substituir

export KIVO_DIR=$demo
export KIVO_APP_DIR=$demo
export KIVO_SENHA=1234

# importar TIPO ARQUIVO [para]: "para" when the example ends with a line
# that stops the run on purpose.
importar() {
    local tipo=$1 arquivo=$2 parada=${3:-} codigo=0
    echo
    echo "== importa-conveniado-lote --usuario 7 --tipo $tipo ${arquivo#"$raiz"/}"
    "$build/importa-conveniado-lote" --usuario 7 --tipo "$tipo" "$arquivo" || codigo=$?
    case $codigo in
        0) echo "(nenhuma ocorrência)" ;;
        1) echo "(ocorrências gravadas no log, como esperado com os exemplos)" ;;
        2) if [ "$parada" = para ]; then
               echo "(a carga parou na última linha, curta de propósito; as anteriores ficaram gravadas)"
           else
               echo "A importação falhou (situação $codigo)." >&2
               exit "$codigo"
           fi ;;
        *) echo "A importação falhou (situação $codigo)." >&2
           exit "$codigo" ;;
    esac
}

importar pontos-avulso "$raiz/examples/pontos-avulso.txt"
importar pontos "$raiz/examples/pontos.txt"
importar fidelidade "$raiz/examples/fidelidade.txt" para
importar fidelidade-parcial "$raiz/examples/fidelidade-parcial.txt" para

echo
echo "== Logs de ocorrências em $demo"
ls -1 "$demo"/Log*.txt 2>/dev/null || echo "(nenhum)"
echo
echo "Para abrir a janela sobre o mesmo banco (usuário 7, senha 1234):"
echo "  KIVO_DIR=$demo KIVO_APP_DIR=$demo $build/importa-conveniado"

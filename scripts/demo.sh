#!/usr/bin/env bash
# The demonstration from a clean clone: installs the dependencies, builds the
# programs, creates the demo database in demo/ and runs the loose points, the
# points-from-sales, the member messages and the two loyalty customer example
# files and a member file (with a conflicting registration number, an unknown
# agreement and the dismissal of absent members) through the command-line
# runner on it. The example files hold bad lines on purpose, so the runs
# write occurrence logs (the runner's exit status 1); that is the expected
# outcome here. The loyalty files end with a line too short for their
# layout, which stops the run (status 2) after every earlier line.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
build=${KIVO_BUILD_DIR:-$raiz/build}
demo=$raiz/demo

# Only what the demonstration runs: the three programs, not the tests.
"$raiz/scripts/instalar-dependencias.sh" --demo
"$raiz/scripts/compilar.sh" --target importa-conveniado importa-conveniado-lote kivo-criar-demo

echo
echo "== Banco de demonstração em $demo"
"$build/kivo-criar-demo" --pasta "$demo" --substituir

export KIVO_DIR=$demo
export KIVO_APP_DIR=$demo
export KIVO_SENHA=1234

# importar TIPO ARQUIVO [opções...]; USUARIO e KIVO_SENHA escolhem quem entra;
# PARADA=para when the example ends with a line that stops the run on purpose.
importar() {
    local tipo=$1 arquivo=$2 codigo=0 usuario=${USUARIO:-7} parada=${PARADA:-}
    shift 2
    echo
    echo "== importa-conveniado-lote --usuario $usuario --tipo $tipo $* ${arquivo#"$raiz"/}"
    "$build/importa-conveniado-lote" --usuario "$usuario" --tipo "$tipo" "$@" "$arquivo" || codigo=$?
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
importar mensagens "$raiz/examples/mensagens.txt"
PARADA=para importar fidelidade "$raiz/examples/fidelidade.txt"
PARADA=para importar fidelidade-parcial "$raiz/examples/fidelidade-parcial.txt"
# Conveniados: uma matrícula de outra pessoa (grade "Dados inconsistentes"),
# um CNPJ sem convênio e, no fim, a desativação dos ausentes do convênio 10,
# que exige o direito ao procedimento 252 (o administrador tem).
USUARIO=1 KIVO_SENHA=ADMIN importar conveniados "$raiz/examples/conveniados.txt" --corrigir-vinculo --desativar

echo
echo "== Logs de ocorrências em $demo"
ls -1 "$demo"/Log*.txt 2>/dev/null || echo "(nenhum)"
echo
echo "Para abrir a janela sobre o mesmo banco (usuário 7, senha 1234):"
echo "  KIVO_DIR=$demo KIVO_APP_DIR=$demo $build/importa-conveniado"

// importa-conveniado-lote: the import jobs without a window.
#include "app/lote/lote.h"
#include "db/memoria.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    prepararMemoriaDoProcesso();
    QCoreApplication app(argc, argv);
    QTextStream saida(stdout);
    QTextStream erro(stderr);
    AmbienteLote ambiente;
    ambiente.saida = &saida;
    ambiente.erro = &erro;
    // The bar-or-plain-lines choice looks at stderr, where the progress goes, so a run whose
    // stdout is redirected to a file still redraws the bar in place.
    ambiente.terminal = ::isatty(STDERR_FILENO) == 1;
    const int codigo = ExecutarLote(app.arguments(), ambiente);
    // Flushed explicitly because the streams buffer and return skips their flush.
    saida.flush();
    erro.flush();
    return codigo;
}

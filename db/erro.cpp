#include "db/erro.h"

#include "db/estado.h"

ErroPendente& Err()
{
    static ErroPendente erro;
    return erro;
}

namespace {
TratadorFalha g_tratador = nullptr;
}

void DefinirTratadorFalha(TratadorFalha tratador)
{
    g_tratador = tratador;
}

bool TratarFalha(bool cancelar, bool repetir, bool desfazer)
{
    // A deadlock's victim is not the operator's to decide: the run frame
    // undoes the line and runs it again.
    if (Global().Conexao.vitimaImpasse())
        return false;
    if (g_tratador)
        return g_tratador(cancelar, repetir, desfazer);
    Err().limpar();
    return false;
}

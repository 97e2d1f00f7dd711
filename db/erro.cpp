#include "db/erro.h"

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
    if (g_tratador)
        return g_tratador(cancelar, repetir, desfazer);
    Err().limpar();
    return false;
}

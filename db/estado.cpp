#include "db/estado.h"

EstadoGlobal& Global()
{
    static EstadoGlobal estado;
    return estado;
}

VersaoAplicacao Versao()
{
    return {KIVO_VERSAO_MAIOR, KIVO_VERSAO_MENOR, KIVO_VERSAO_REVISAO};
}

#include "jobs/importacao.h"

// One entry per job as it becomes available.
std::unique_ptr<TrabalhoImportacao> CriarTrabalho(TipoImportacao tipo)
{
    switch (tipo) {
    default:
        return nullptr;
    }
}

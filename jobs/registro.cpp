/*
 * Maps each kind of import to the factory of its job, so a caller can create the job from its
 * TipoImportacao alone.
 */
#include "jobs/importacao.h"

// Each job's source defines its factory.
std::unique_ptr<TrabalhoImportacao> CriarCargaConveniados();
std::unique_ptr<TrabalhoImportacao> CriarCargaFidelidade();
std::unique_ptr<TrabalhoImportacao> CriarCargaFidelidadeParcial();
std::unique_ptr<TrabalhoImportacao> CriarCargaPontos();
std::unique_ptr<TrabalhoImportacao> CriarCargaPontosAvulso();
std::unique_ptr<TrabalhoImportacao> CriarCargaMensagens();

// One entry per job as it becomes available.
std::unique_ptr<TrabalhoImportacao> CriarTrabalho(TipoImportacao tipo)
{
    switch (tipo) {
    case TipoImportacao::Conveniados:
        return CriarCargaConveniados();
    case TipoImportacao::Fidelidade:
        return CriarCargaFidelidade();
    case TipoImportacao::FidelidadeParcial:
        return CriarCargaFidelidadeParcial();
    case TipoImportacao::Pontos:
        return CriarCargaPontos();
    case TipoImportacao::PontosAvulso:
        return CriarCargaPontosAvulso();
    case TipoImportacao::Mensagens:
        return CriarCargaMensagens();
    // A kind without a case gives nullptr, so the caller must check the result before using it as
    // a job.
    default:
        return nullptr;
    }
}

/*
 * Implements the recording test operator. Construction calls InstalarTrataErro, makes this object
 * the program's operator and replaces ending the program with throwing EncerramentoSolicitado;
 * destruction clears both. Each callback appends what it received to a public list and, where an
 * answer is needed, takes the front of a queue.
 */
#include "operadorteste.h"

#include "services/trataerro.h"

OperadorTeste::OperadorTeste()
{
    InstalarTrataErro();
    DefinirOperador(this);
    DefinirEncerramento([](int codigo) { throw EncerramentoSolicitado(codigo); });
}

OperadorTeste::~OperadorTeste()
{
    DefinirOperador(nullptr);
    DefinirEncerramento({});
}

void OperadorTeste::mostrarMensagem(TipoMensagem tipo, const QString& texto, const QString& titulo)
{
    mensagens.append({tipo, texto, titulo});
}

QString OperadorTeste::dialogoErro(const DadosErroDialogo& dados)
{
    // The hook runs before this dialog is recorded, so it still sees dialogos without it.
    if (aoDialogo)
        aoDialogo();
    dialogos.append(dados);
    return respostas.isEmpty() ? QStringLiteral("CANCELAR") : respostas.takeFirst();
}

bool OperadorTeste::pedirAutorizacao(const DadosAutorizacao& dados)
{
    autorizacoes.append(dados);
    return !respostasAutorizacao.isEmpty() && respostasAutorizacao.takeFirst();
}

void OperadorTeste::ponteiroOcupado(bool o)
{
    ocupado = o;
}

void OperadorTeste::limpar()
{
    mensagens.clear();
    dialogos.clear();
    respostas.clear();
    autorizacoes.clear();
    respostasAutorizacao.clear();
    eventosProcessados = 0;
}

/*
 * Routes every message, busy pointer and event pump of the core to one InterfaceOperador. That is
 * the operator installed with DefinirOperador, or otherwise a console operator created on first
 * use that writes to stderr. The Msg helpers pair each message kind with its fixed title.
 * EncerrarAplicacao closes the global connection, gives a replaced ending the first say, and then
 * ends the process.
 */
#include "db/operador.h"

#include "db/estado.h"

#include <QTextStream>
#include <cstdio>
#include <cstdlib>

namespace {
OperadorConsole& operadorPadrao()
{
    static OperadorConsole op;
    return op;
}
InterfaceOperador* g_operador = nullptr;
FuncaoEncerrar g_encerrar;
}

// Only the pointer is kept, so the operator must outlive its use; nullptr goes back to the console
// operator.
void DefinirOperador(InterfaceOperador* operador) { g_operador = operador; }

InterfaceOperador& Operador() { return g_operador ? *g_operador : operadorPadrao(); }

QString TituloAplicacao() { return QStringLiteral("Importa conveniado"); }

// Simples, and any value outside the listed kinds, falls through to the application's title.
QString TituloMensagem(TipoMensagem tipo)
{
    switch (tipo) {
    case TipoMensagem::Inconsistencia: return QStringLiteral("Inconsistência de Dados");
    case TipoMensagem::Advertencia: return QStringLiteral("Advertência");
    case TipoMensagem::Informacao: return QStringLiteral("Informação");
    case TipoMensagem::FalhaGeral: return QStringLiteral("Falha Geral");
    case TipoMensagem::Simples: break;
    }
    return TituloAplicacao();
}

bool InterfaceOperador::advertenciaComAcao(const QString& texto, const QString& acao)
{
    Q_UNUSED(acao)
    mostrarMensagem(TipoMensagem::Advertencia, texto, TituloMensagem(TipoMensagem::Advertencia));
    return false;
}

void MsgInconsistencia(const QString& texto)
{
    Operador().mostrarMensagem(TipoMensagem::Inconsistencia, texto, TituloMensagem(TipoMensagem::Inconsistencia));
}
void MsgAdvertencia(const QString& texto)
{
    Operador().mostrarMensagem(TipoMensagem::Advertencia, texto, TituloMensagem(TipoMensagem::Advertencia));
}
void MsgInformacao(const QString& texto)
{
    Operador().mostrarMensagem(TipoMensagem::Informacao, texto, TituloMensagem(TipoMensagem::Informacao));
}
void MouseOcupado() { Operador().ponteiroOcupado(true); }
void MouseNormal() { Operador().ponteiroOcupado(false); }
void ProcessarEventos() { Operador().processarEventos(); }

void DefinirEncerramento(FuncaoEncerrar funcao) { g_encerrar = std::move(funcao); }

void EncerrarAplicacao(int codigo)
{
    // Release the connection first: a replaced ending (tests, the window's
    // own) does not come back here, and the connection must go all the same.
    Global().Conexao.fechar();
    // If the replaced ending returns, the process still ends below.
    if (g_encerrar)
        g_encerrar(codigo);
    // _Exit skips atexit handlers and static destructors, so buffered output is flushed by hand
    // first.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(codigo);
}

void OperadorConsole::mostrarMensagem(TipoMensagem, const QString& texto, const QString& titulo)
{
    QTextStream err(stderr);
    err << "[" << titulo << "] " << texto << Qt::endl;
}

QString OperadorConsole::dialogoErro(const DadosErroDialogo& dados)
{
    QTextStream err(stderr);
    err << "[" << (dados.titulo.isEmpty() ? TituloAplicacao() : dados.titulo) << "] "
        << dados.mensagem << Qt::endl
        << dados.detalhe << Qt::endl;
    // With no one to choose, the console dialog always answers CANCELAR.
    return QStringLiteral("CANCELAR");
}

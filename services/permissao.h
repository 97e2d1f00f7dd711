#pragma once
// Whether a user may carry out an action of a window or a named procedure
// of the management system, with the audit trail of every check, the
// registration of a named procedure the first time it is asked about (so
// that rights can be granted for it) and, when the user lacks the right,
// a supervisor's authorization through the operator (GLB_AUTR_CONC).

#include "db/operador.h"

#include <QString>

// Action codes of a check (the argument Acao).
namespace AcaoPermissao {
constexpr int Abrir = 0;
constexpr int Inclusao = 1;
constexpr int Alteracao = 2;
constexpr int Pesquisa = 3;
constexpr int Exclui = 4;
// A named procedure: CdProcd and DsProcd say which.
constexpr int Procedimento = 6;
}

// True when CdUsu may carry out the action. While the administrator is
// logged in every check passes and nothing is written.
//  - PedeAutorizacao: for a named procedure the user lacks, ask the
//    operator for a supervisor's authorization (CodigodoCaixa goes with it);
//  - MostraMensagem = 1: a refused window action shows "Usuário não
//    autorizado.";
//  - SoPrivilegio = 1: only the grant of every right (TD_PRIV) is checked;
//  - IgnoraPrivilegio: the grant of every right does not count.
// Codes and texts reach the statements only as literals.
bool VerificarPermissao(qint32 CdUsu, qint32 Acao, const QString& NmForm, qint32 CdProcd = 0,
                        const QString& DsProcd = QString(), bool PedeAutorizacao = false, qint16 CodigodoCaixa = 0,
                        qint16 MostraMensagem = 0, qint16 SoPrivilegio = 0, bool IgnoraPrivilegio = false);

// The administrator's user code: "Usuario Administrador" of "Outros
// Parametros" in KIVO2.INI, 1 when absent or empty. A value that is not a
// positive number means that nobody passes unchecked.
qint32 codigoAdministrador();

// The action text of the audit: "Abrir", "Inclusão", "Alteração",
// "Pesquisa", "Exclui", the procedure's description for a named procedure,
// empty for any other code.
QString textoAcao(qint32 acao, const QString& dsProcd);
// The version text of the audit: major and minor with two digits, the first
// two digits of the revision written with four, and the last two characters
// of the revision as it is: 1.2 revision 345 is 01.02.03.45, revision 5 is
// 01.02.00.5.
QString textoVersaoAuditoria(int maior, int menor, int revisao);
// What the audit row records as the system (the application's short title).
QString sistemaAuditoria();

// The supervisor's side of an authorization (GLB_AUTR_CONC's "&Ok"): who
// typed what, checked in this order. Accepted writes the authorization row.
enum class ResultadoAutorizacao {
    UsuarioNaoInformado,  // "Informe o usuário."
    UsuarioNaoCadastrado, // "Usuário não cadastrado!"
    SenhaInvalida,        // "Senha inválida!"
    NaoEhFuncionario,     // "Usuário não cadastrado como funcionário." (procedure 9)
    NaoAutorizado,        // "Usuário não autorizado!"
    NaoGravada,           // "Não foi possível gravar autorização."
    Autorizada
};
// The message of a refusal (empty for Autorizada) and the box it goes to.
QString mensagemAutorizacao(ResultadoAutorizacao resultado);
TipoMensagem tipoMensagemAutorizacao(ResultadoAutorizacao resultado);

// `codigo` is the supervisor's code as typed (digits), `senha` the password
// as typed; the password is compared with the stored one ignoring case and
// goes nowhere else.
ResultadoAutorizacao conferirAutorizacao(const DadosAutorizacao& dados, const QString& codigo, const QString& senha);

// The messages IniciaVariaveis shows when procedure 9 is set up without a
// seller or without a discount rate.
inline QString mensagemSemVendedor() { return QStringLiteral("Deve ser passado como parametro o código do vendedor."); }
inline QString mensagemSemTaxaDesconto()
{
    return QStringLiteral("Deve ser passado como parametro a Taxa de desconto que está sendo aplicada pelo vendedor.");
}
// The procedure that asks for a seller and a discount rate.
constexpr qint32 ProcedimentoDescontoVendedor = 9;

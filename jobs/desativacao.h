#pragma once
// The dismissal of the members of an agreement that a member file no longer
// lists: those absent from the file's presence rows are marked dismissed
// and filed in a dismissal batch for the agreement's web portal.

#include "jobs/desfechos.h"

#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

inline const QString TextoUsuarioNaoHabilitado = QStringLiteral("Usuário não habilitado a efetuar este procedimento.");

// Whether the logged-in user may run the guarded procedure 252
// ("IMPORTAÇÃO - DESATIVAR O CONVENIADO CASO NÃO SEJA LOCALIZADO NO
// SISTEMA"). The one place where the deactivation asks for the right;
// replaceable (tests, a supervisor's authorization).
using PermissaoDesativacao = std::function<bool()>;
PermissaoDesativacao& PermissaoDesativarAusentes();
// The answer the system gives when nothing replaced it.
bool PermissaoPadraoDesativacao();

enum class ResultadoDesativacao {
    Concluida,
    Recusada,     // the user lacks the right: the box was shown, nothing changed
    NaoLiberada,  // the guard on mass dismissal was not satisfied: nothing changed
    Falhou        // a statement failed: the failure is in Err()
};

// The guard on mass dismissal. A partner's file cut short would dismiss
// every member it no longer reaches; above this share of the agreement's
// active members the dismissal waits for a person's confirmation.
// "Limite Desativacao" of "Outros Parametros" in KIVO2.INI, a percentage.
inline constexpr double LimiteDesativacaoPadrao = 20;
struct LimiteDesativacao {
    double percentual = LimiteDesativacaoPadrao; // 100: the guard is off
    // The key's text when it could not be read as a percentage from 0 to
    // 100 (the default stands in for it).
    std::optional<QString> invalido;
};
// Read again for every file, like the query-log switch: a change takes
// effect without restarting the window.
LimiteDesativacao LerLimiteDesativacao();
// The key's text as a percentage: "20", "12,5", "12.5", "20%"; nullopt
// for anything else, and for values outside 0 to 100.
std::optional<double> LerPercentualLimite(const QString& texto);

enum class DecisaoGuarda {
    AbaixoDoLimite, // dismissed without asking
    Confirmada,     // above the limit: the operator's "Sim", or the runner's --confirmar-desativacao
    NaoConfirmada   // above the limit and not confirmed: nobody was dismissed
};

// What the guard decided for one file's agreement, for the summaries.
struct GuardaDesativacao {
    QString arquivo;         // the file's name as selected
    qint64 convenio = 0;     // RC_CLI_CONV.CD_CONV
    QString nomeConvenio;    // RC_CLI_CONV.DS_CONV
    qint64 ativos = 0;       // the agreement's active members before the dismissal
    qint64 aDesativar = 0;   // of those, the ones the file does not list
    double percentual = 0;   // aDesativar / ativos, in percent
    LimiteDesativacao limite;
    DecisaoGuarda decisao = DecisaoGuarda::AbaixoDoLimite;
    bool desativou = false;  // the dismissal ran and was committed
};

// The agreement's active members and how many of them the presence rows
// of the journal entry `importacao` leave out: the members the dismissal
// would mark. False with Err() set when the count failed.
bool ContarDesativacao(qint64 convenio, qint64 importacao, GuardaDesativacao& guarda);

// "70%", "66,7%": a share as the operators write it.
QString TextoPercentual(double percentual);
// The question the window asks above the limit.
QString TextoPerguntaDesativacao(const GuardaDesativacao& guarda);
// One line for the summaries: what the guard decided, and why.
QString TextoDecisaoDesativacao(const GuardaDesativacao& guarda, bool simulacao = false);

// Dismisses the agreement's members absent from the presence rows the
// member import kept for the journal entry `importacao`
// (EstadoImportacao::TabelaPresenca), files the batch, lists in it the
// members never listed before and deletes those presence rows, all in one
// transaction: it is done whole or not at all, and once done the entry has
// nothing left to dismiss with. `cidade` is the city code of the
// agreement's company; the members are listed only when it is greater than
// 0. A refused right changes nothing. `liberar`, when given, is asked once
// the right is granted and before anything is written (no transaction is
// open while it waits for the operator); false changes nothing either.
ResultadoDesativacao DesativarConveniadosAusentes(qint64 convenio, double cidade, qint64 importacao,
                                                  const std::function<bool()>& liberar = {});

// Deletes the presence rows of the journal entry `importacao`. False with
// Err() set.
bool ExcluirPresencaConveniados(qint64 importacao);

// The agreement's members that the deactivation dismisses: its active
// links (STS_CRED 0 or empty) whose member the file did not list under this
// agreement, in code order. `ativos`, when given with `presentes`, gets the
// members of the agreement's active links. `presentes`, when given, holds the listed members (a
// simulation keeps them in memory, keyed by PresencaSimulada); otherwise
// the presence rows of `importacao` say. False with Err() set.
bool ListarConveniadosAusentes(qint64 convenio, qint64 importacao, const QSet<QString>* presentes,
                               QList<ConveniadoDesativado>& ausentes, QSet<qint64>* ativos = nullptr);
// The key of a member listed under an agreement in a simulation's memory.
QString PresencaSimulada(qint64 cliente, qint64 convenio);

// What the deactivation would do, for a simulation: the same right asked,
// the same members found and counted into `guarda` (the agreement's active
// members and those the file leaves out), `liberar` asked as the import
// asks it, and each member reported as dismissed; nothing is written.
// `vinculosDoArquivo` holds the links the file wrote to this agreement,
// which the simulation undid but the import would have left active: an
// existing member by its code (PresencaSimulada), a member the file created
// by its line ("linha:N"), since its code was handed out again after each
// rollback.
ResultadoDesativacao SimularDesativacao(qint64 convenio, const QSet<QString>& presentes, const QSet<QString>& vinculosDoArquivo,
                                        GuardaDesativacao& guarda, const std::function<bool()>& liberar);

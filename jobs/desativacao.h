#pragma once
// The dismissal of the members of an agreement that a member file no longer
// lists: those absent from the file's presence rows are marked dismissed
// and filed in a dismissal batch for the agreement's web portal.

#include "jobs/desfechos.h"

#include <QList>
#include <QSet>
#include <QString>
#include <functional>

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
    Recusada, // the user lacks the right: the box was shown, nothing changed
    Falhou    // a statement failed: the failure is in Err()
};

// Dismisses the agreement's members absent from the presence rows the
// member import kept for the journal entry `importacao`
// (EstadoImportacao::TabelaPresenca), files the batch, lists in it the
// members never listed before and deletes those presence rows, all in one
// transaction: it is done whole or not at all, and once done the entry has
// nothing left to dismiss with. `cidade` is the city code of the
// agreement's company; the members are listed only when it is greater than
// 0. A refused right changes nothing.
ResultadoDesativacao DesativarConveniadosAusentes(qint64 convenio, double cidade, qint64 importacao);

// Deletes the presence rows of the journal entry `importacao`. False with
// Err() set.
bool ExcluirPresencaConveniados(qint64 importacao);

// The agreement's members that the deactivation dismisses: its active
// links (STS_CRED 0 or empty) whose member the file did not list under this
// agreement, in code order. `ativos`, when given with `presentes`, gets how
// many active links the agreement has. `presentes`, when given, holds the listed members (a
// simulation keeps them in memory, keyed by PresencaSimulada); otherwise
// the presence rows of `importacao` say. False with Err() set.
bool ListarConveniadosAusentes(qint64 convenio, qint64 importacao, const QSet<QString>* presentes,
                               QList<ConveniadoDesativado>& ausentes, qint64* ativos = nullptr);
// The key of a member listed under an agreement in a simulation's memory.
QString PresencaSimulada(qint64 cliente, qint64 convenio);

// What the deactivation would do, for a simulation: the same right asked,
// the same members found, each reported as dismissed; nothing is written.
ResultadoDesativacao SimularDesativacao(qint64 convenio, const QSet<QString>& presentes);

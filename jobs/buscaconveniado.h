#pragma once
// The member import's look-ups: the agreement behind a CNPJ, the members
// that already hold a registration number under another name, and the
// customer a line stands for.

#include "db/registros.h"
#include "db/sql.h"

#include <QHash>
#include <QString>

class CartoesConhecidos;

// An agreement as the member import uses it.
struct DadosConvenio {
    qint64 codigo = 0;       // RC_CLI_CONV.CD_CONV
    double cidade = 0;       // CD_CID of the company's own customer record
    qint64 classePreco = 2;  // 2 when empty or 0
    qint64 regiao = 1;       // 1 when empty or 0
    bool produzCartao = false;
};

// The agreement whose company's CGC_CPF ends with the CNPJ digits, in
// `dados`; not found when there is none (the first row wins when several
// match), failed when the look-up failed.
ResultadoBusca buscaDadosConvenio(const QString& strCNPJ, DadosConvenio& dados);

// The members of the agreement holding the registration number (8
// characters) under a name other than `Razao`: columns CD_CLI, RZ_CLI and
// MATRICULA (the stored number padded to 8). Names are compared as
// NomeComparavel writes them, so a member created from a line is never in
// conflict with that same line; a record without a name, or a line
// without one, is in conflict with nobody. False when there is none, and also when the statement
// failed: then *falhou is true and the failure is in Err(), for the caller
// to stop on (a line must not be written unchecked). `titulares`, when
// given, receives every member holding the number, whatever the name, in
// the same columns.
bool VerificarMatriculaExiste(qint64 CodConv, const QString& Matricula, const QString& Razao, Registros& rs,
                              bool* falhou = nullptr, Registros* titulares = nullptr);
// The same judgement on holders already read (CD_CLI, RZ_CLI, MATRICULA).
bool ConflitosMatricula(const Registros& titulares, const QString& Razao, Registros& rs);

// The statement that reads an agreement's holders of a registration number
// (CD_CLI, RZ_CLI, MATRICULA), split for a look-up of many at once: the
// tables, the columns and the condition of one number.
QString TabelasTitulares();
QString CamposTitulares();
ComandoSql CondicaoTitulares(qint64 CodConv, const QString& Matricula);

// Answers a group's lines read ahead in one statement: a card or CPF not
// in them is looked up as before.
struct RespostasLidas {
    const CartoesConhecidos* cartoes = nullptr;
    const QHash<QString, qint64>* cpfs = nullptr; // CPF -> customer, 0 when none holds it
};

// The customer a line stands for (its code as the value), not found when
// none, failed when a look-up failed. Card mode: by the card's digits
// (current card, then the partner's old number). Registration mode: the
// agreement's member with that registration number whose name contains
// `Razao` (both as NomeComparavel writes them, the lowest code when several
// do), else the customer with that CPF (the placeholder CPF is never looked
// up). `titulares` are the holders VerificarMatriculaExiste just read for
// the same agreement and number, which spares reading them again.
ResultadoBusca BuscarCodigoCliente(bool Tipo, qint64 CodConv, const QString& NumeroCartaoFidelidade, const QString& Matricula,
                                   const QString& Razao, const QString& CpfCliente, const Registros* titulares = nullptr,
                                   const RespostasLidas& lidas = {});

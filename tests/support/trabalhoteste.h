#pragma once
// What the job tests share: a database made ready for a run, input files
// written as a partner would send them, a run of a job over them, and what
// the run left in a log.

#include "jobs/importacao.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class BancoTeste;

// A fresh database of `produto` for a job to run on, as user 7 (the code
// the jobs' rows are written with). False, with the reason printed, when
// the database could not be made.
bool PrepararBancoTrabalho(BancoTeste& db, const QString& produto);

// The folder the test writes a run's input files into, beside the
// database's application folder (its logs).
QString PastaEntrada(const BancoTeste& db);
// A file of the application folder: the occurrence log `nome` (a name of
// ArquivosLog) of the runs on `db`.
QString CaminhoLog(const BancoTeste& db, const QString& nome);

// Base rows of company 1 that the loyalty jobs' tests share: a customer
// known by its code alone ("CLIENTE <code>") and, when given, an old
// partner's card number (an empty one is stored empty, a null one not at
// all); a current loyalty card of a customer.
bool InserirCliente(BancoTeste& db, qint64 codigo, const QString& cartaoAntigo = QString());
bool InserirCartao(BancoTeste& db, qint64 cliente, const QString& numero, qint64 controle);

// Writes `linhas` into pasta/nome as Windows-1252, each followed by CR LF.
// Returns the file's path (empty when it could not be written).
QString GravarEntrada(const QString& pasta, const QString& nome, const QStringList& linhas);
QString GravarBytes(const QString& pasta, const QString& nome, const QByteArray& bytes);
QByteArray LerBytes(const QString& caminho);

// The data lines of a log (header left out), decoded.
QStringList LinhasLog(const QString& caminho);

// One input file of a run: its name in the input folder and its lines.
struct ArquivoEntrada {
    QString nome;
    QStringList linhas;
};

// A run of one job: its kind, the files written into `pasta` for it (taken
// in this order) and the rest of its options (their folder and file list
// are set from `pasta` and `arquivos`).
struct EntradaTrabalho {
    TipoImportacao tipo;
    QString pasta;
    QList<ArquivoEntrada> arquivos;
    OpcoesImportacao opcoes = {};
};

// Writes the input files and runs the job over them; what the job reports
// goes to `painel` and `estado`. Fails the running test when the kind has
// no job.
void RodarTrabalho(const EntradaTrabalho& entrada, PainelImportacao& painel, EstadoExecucao& estado);

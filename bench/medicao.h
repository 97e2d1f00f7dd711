#pragma once
// What every kind of import shares in kivo-bench: running the command-line
// runner and measuring it, counting the statements a line sends, and the
// references of the same machine printed beside the figures (one round
// trip, the disk's flush, a row committed on its own).

#include "jobs/importacao.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

struct MedidaLote {
    double segundos = 0;
    long picoKb = 0;
    int status = -1;
    // On a machine shared with other work the wall clock says little about
    // the job itself; its CPU time does.
    double cpuSegundos = 0;
};
// Runs importa-conveniado-lote with these arguments and measures it.
using ExecutarLote = std::function<MedidaLote(const QStringList& argumentos)>;

[[noreturn]] void FalharBench(const QString& texto);

// A partner's file as the benchmark writes it: CP1252, lines ended by
// CR LF, written in blocks of a megabyte so that a file of a million lines
// costs neither a write per line nor its whole size in memory.
class ArquivoGerado {
public:
    explicit ArquivoGerado(const QString& caminho);
    ~ArquivoGerado();
    ArquivoGerado(const ArquivoGerado&) = delete;
    ArquivoGerado& operator=(const ArquivoGerado&) = delete;
    void linha(const QString& texto);

private:
    QFile m_arquivo;
    QByteArray m_bloco;
};

double Mediana(QList<double> valores);

// On PostgreSQL, the ODBC connection string of the benchmark's own second
// connections (the round trip, the commit reference): the driver manager
// keeps the odbc.ini it read first, so a data source rewritten to go
// through the relay would not reach them. Empty: the system connection's.
void DefinirStringConexaoPg(const QString& stringConexao);

// A valid CPF whose first nine digits are `base` (the files' customers).
QString CpfValido(qint64 base);

// Statements per line read that a file of `linhas` lines of this kind sends,
// counted on a run of the job in this process against a second connection
// to the same database (the run writes to it like the runner would).
double ComandosPorLinha(TipoImportacao tipo, const QString& arquivo, qint64 linhas, const OpcoesImportacao& opcoes);

// One round trip (SELECT 1) on a connection of its own, in milliseconds
// (the mean of `vezes`).
double IdaEVoltaMs(int vezes = 2000);

// Rows a second of INSERTs into a table shaped like the points credits,
// each statement sent as SQL text with its values written in it (no bound
// parameters, as the jobs' statements reach the server): each row
// committed on its own, or all of them in one transaction. The rows are
// checked from a second connection, so a driver that silently kept the
// transaction open cannot pass for per-row commits.
double LinhasLiteraisPorSegundo(qint64 linhas, bool umaTransacao);

// The time one flush of the database's disk takes.
struct DescargaDisco {
    QString metodo;   // the server's wal_sync_method (fdatasync for SQLite)
    double ms = 0;    // per 8 kB write and flush; 0 when not measured
    QString origem;   // how it was measured, or why it was not
};
DescargaDisco MedirDescarga(const QString& produto, const QString& pasta);

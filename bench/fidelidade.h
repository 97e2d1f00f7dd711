#pragma once
// Loyalty customer loads in the benchmark: their own files and figures,
// measured with the runner that kivo-bench drives for every job.

#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>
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

// On the database kivo-bench prepared (customers from code 100 with a card
// each): adds cities, classes and the customers the occurrences need, then
// for each size loads a file of existing customers, one of new customers
// and a mix with every occurrence kind, printing lines/s and peak memory,
// the statements a line sends (counted on a sample run in this process)
// and one round trip to the database measured in the same run.
void MedirCargaFidelidade(const QString& produto, const QString& pasta, qint64 clientes, const QList<qint64>& tamanhos,
                          const QString& lote, const ExecutarLote& executar, QTextStream& out);

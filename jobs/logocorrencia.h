#pragma once
// The occurrence logs: one tab-separated Windows-1252 file per kind of job in
// the application's folder, lines ended by CR LF. Every write opens the file,
// puts the header line first when the file is new, appends one data line and
// closes it again, so a log survives an abrupt end with every occurrence
// written so far (lines that share a transaction write theirs together just
// before their commit; see below). A write sets GerouLog and the mark of its
// file.
//
// A writer that cannot write returns false with the failure in Err(); the
// job then ends through TrataErro like any other unexpected failure.

#include "jobs/importacao.h"

#include <QList>
#include <QString>
#include <QStringList>

// A value from the input file or the database that goes into a column of a
// log: TAB, CR, LF and every other control character become a blank, so a
// value can never add a column or a line to the log.
QString CampoLog(QString valor);

// Header lines (without the line end).
QString CabecalhoLogPontos();
QString CabecalhoLogPontosAvulso();
QString CabecalhoLogConvenio();   // LogConvenio.txt and LogMensagem.txt
QString CabecalhoLogFidelidade();

// Points from sales: fields 0 to 5 of the input line, each followed by a
// tab (missing ones empty), then the occurrence text.
bool GravaLogPontos(const QString& caminhoLog, const QString& ocorrencia, const QStringList& campos,
                    EstadoExecucao& estado);
// Loose points: fields 0 to 4, each followed by a tab, then the occurrence.
bool GravaLogPontosAvulso(const QString& caminhoLog, const QString& ocorrencia, const QStringList& campos,
                          EstadoExecucao& estado);
// Member import, deactivation and member messages: the line the job
// composed (CNPJ, tab, line number, tab, occurrence, tab, file name), written
// to estado.ArquivoLog. The messages job's file gets the messages mark.
bool GravaLogConvenio(const QString& linha, EstadoExecucao& estado);
// Loyalty loads: the composed line (line number, tab, card, tab, occurrence,
// tab, file name), written to estado.ArquivoLog.
bool GravaLogFidelidade(const QString& linha, EstadoExecucao& estado);

// Held occurrences: while a group of lines is open in one transaction, the
// writers keep what they would write, and the frame writes it just before
// the group is committed (or drops it when the group is undone, to be
// written again when its lines are run again). Marks are set when written.
struct OcorrenciaRetida {
    QString caminho;
    QString cabecalho;
    QString linha;
    EstadoExecucao* estado = nullptr;
    bool EstadoExecucao::*marca = nullptr;
};
// Turning it off drops whatever is still held.
void ReterOcorrencias(bool reter);
qsizetype OcorrenciasRetidas();
// Takes the held occurrences from position `desde` on out of the hold.
QList<OcorrenciaRetida> TirarOcorrenciasRetidas(qsizetype desde = 0);
// Writes them in order, appending to their logs; false with Err() set.
bool GravarOcorrencias(const QList<OcorrenciaRetida>& ocorrencias);

// How many occurrence lines this process has written so far; a run's count
// is the difference between its end and its start.
qint64 OcorrenciasGravadas();

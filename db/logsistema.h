#pragma once
// The daily query log, the status-bar banner and proper-name capitals.

#include <QDateTime>
#include <QString>
#include <functional>

// The application's folder: $KIVO_APP_DIR when set; else the executable's
// folder when it can be written and is not where installed programs live;
// else the user's application-data folder. Occurrence logs and the query
// log live here.
QString PastaAplicacao();
// /usr/bin and the like: a program installed there keeps no files beside
// itself, even when root, who may write there, runs it.
bool PastaDeProgramasInstalados(const QString& pasta);

// Short title of the application in the query log's file name.
inline QString TituloLogSistema() { return QStringLiteral("ImportaConveniado"); }

// Appends the statement to Logs/Gestao-ImportaConveniado-ddmmyyyy.log when
// "Gerar Log Consulta" is on. Never stops the caller.
void GravaLogSistema(const QString& sql);
// The clock of the system's own records: the query log's entries and the
// authorization rows. Tests set one to cross midnight or to know a row in
// advance; an empty function restores the system clock.
void DefinirRelogioLogSistema(std::function<QDateTime()> relogio);
// Now, by that clock.
QDateTime AgoraLogSistema();
// Creates the Logs folder of the application's folder; false when it fails.
bool CriaPastaLogs();
// Path of the query log for a day.
QString ArquivoLogSistema(const class QDate& dia);

// The computer's network name ("" when it cannot be read).
QString NomeComputador();
// Where NomeComputador takes the name from. Tests set one so that what is
// recorded does not depend on the machine; an empty function restores the
// operating system's name.
void DefinirNomeComputador(std::function<QString()> nome);
// "Estação: ...      | Usuário....: ...      | Ambiente: ... | Versão BD: ...           | Versão sistema: 02.00.0007"
QString TextoBarraStatus(bool somenteEstacao = false);
// The same banner for explicit values (what TextoBarraStatus assembles).
QString MontarBanner(const QString& estacao, const QString& usuario, const QString& ambiente,
                     const QString& versaoBanco, int maior, int menor, int revisao);
QString NomeProprio(const QString& texto);

// VersaoBanco = MAX(VERSION) of DSYNC_CH_VERSION ("" when empty or failing).
void LerVersaoBanco();

#pragma once
// What an import job needs from the place that started it (the main window,
// the command-line runner or a test) and what it reports back.

#include "jobs/diario.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

enum class TipoImportacao { Conveniados, Fidelidade, FidelidadeParcial, Pontos, PontosAvulso, Mensagens };

// The main window's options as a job reads them.
struct OpcoesImportacao {
    QString pasta;               // folder of the file list
    QStringList arquivos;        // selected file names, in list order
    bool importarCartaoTerceiros = false; // ChkImportarCartaoTerceiros: comma layout
    bool desativar = false;      // ChkDesat
    bool corrigirVinculo = false; // CHK_CORRIGE_VINC
    bool sobrepor = false;       // CHK_SOBREPOR
    bool modoCartao = false;     // Opt_Fidelidade selected (Opt_Matricula otherwise)
    bool validarCartaoExiste = false; // chkValidaCartaoExiste
    // "Simular": the whole import on the real database, every transaction
    // undone instead of committed, without the journal, its occurrences in
    // a log of its own (NomeLogSimulacao).
    bool simular = false;
    // A dismissal above "Limite Desativacao" goes ahead without a question
    // (the runner's --confirmar-desativacao); otherwise the operator is
    // asked, and without a person to ask nobody is dismissed.
    bool confirmarDesativacao = false;

    // The journal of import runs (diario.h): a file already imported, or
    // one whose import was interrupted, is put to `decidirRepeticao`
    // (the window asks the operator, the command line follows its flags);
    // without an answer it is refused. Off for the tests of the jobs
    // themselves, which load the same file more than once on purpose.
    bool diario = false;
    std::function<DecisaoRepeticao(const QString& arquivo, const SituacaoDiario& situacao)> decidirRepeticao;
};

// The run state: owned by the main window, written by the jobs. The five
// marks outlive a run; GerouLog is cleared by the dispatcher for each run.
struct EstadoExecucao {
    QString ArquivoLog;
    bool GerouLog = false;
    bool GerouLogPontos = false;
    bool GerouLogPontosAvulso = false;
    bool GerouLogConvenio = false;
    bool GerouLogMensagem = false;
    bool GerouLogFidelidade = false;
};

enum class CorLinhaGrade { Existente, Tentativa };

// The labels, the progress bar and the inconsistency grid of the window.
class PainelImportacao {
public:
    virtual ~PainelImportacao() = default;
    virtual void definirInfo(const QString& texto) = 0;         // LBL_INF
    virtual void definirLinha(const QString& texto) = 0;        // LBL_OCORRENCIA_ARQUIVOS
    virtual void definirProgressoMaximo(qint64 maximo) = 0;
    virtual void definirProgressoValor(qint64 valor) = 0;
    virtual qint64 progressoValor() const = 0;
    // Inconsistency grid (member import only).
    virtual void limparGrade() {}
    virtual void adicionarLinhaGrade(const QStringList& celulas, CorLinhaGrade cor) { Q_UNUSED(celulas) Q_UNUSED(cor) }
    virtual int linhasGrade() const { return 0; }
    virtual void mostrarPainelInconsistencia() {}
};

class TrabalhoImportacao {
public:
    virtual ~TrabalhoImportacao() = default;
    virtual void executar(const OpcoesImportacao& opcoes, EstadoExecucao& estado, PainelImportacao& painel) = 0;
};

// The job for a kind of import; nullptr while that kind is not available.
std::unique_ptr<TrabalhoImportacao> CriarTrabalho(TipoImportacao tipo);

// The ticked job boxes of the main window.
struct CaixasTipoImportacao {
    bool fidelidade = false;        // ChkCargaFideli
    bool fidelidadeParcial = false; // ChkCargaFideliParcial
    bool pontos = false;            // ChkCargapontos
    bool pontosAvulso = false;      // ChkCargapontosAvulso
    bool mensagens = false;         // ChkMsgConveniado
};

// Dispatch order: loyalty, partial loyalty, points, loose points, messages;
// no box ticked runs the member import.
TipoImportacao EscolherTrabalho(const CaixasTipoImportacao& caixas);
// The "Layout arquivo" text for the ticked boxes (its own order).
QString TextoAjudaLayout(const CaixasTipoImportacao& caixas);
// Log files whose mark is set, in summary order, each as the application's
// folder + "/" + file name.
// A simulation's logs are its own (NomeLogSimulacao).
QStringList LogsGerados(const EstadoExecucao& estado, const QString& pastaAplicacao, bool simulacao = false);
// The same as the window lists them: each path followed by one blank.
QString ListaLogsGerados(const EstadoExecucao& estado, const QString& pastaAplicacao, bool simulacao = false);
// The warning shown after a run that logged.
QString TextoAdvertenciaResumo(const QString& listaLogs);
// The text shown when the kind's job is not available yet.
QString TextoTrabalhoIndisponivel(TipoImportacao tipo);
QString NomeTipoImportacao(TipoImportacao tipo);

// Occurrence log file names (relative to the application's folder).
namespace ArquivosLog {
inline const QString Pontos = QStringLiteral("LogPontos.txt");
inline const QString PontosAvulso = QStringLiteral("LogCargaPontosAvulso.txt");
inline const QString Convenio = QStringLiteral("LogConvenio.txt");
inline const QString Mensagem = QStringLiteral("LogMensagem.txt");
inline const QString Fidelidade = QStringLiteral("LogFidelidade.txt");
}
// The log a simulation writes instead: "LogConvenio-simulacao.txt" beside
// "LogConvenio.txt", so a simulation never touches an import's log.
QString NomeLogSimulacao(const QString& nomeLog);

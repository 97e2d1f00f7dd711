#pragma once
// The frame every import job runs in: the selected files in list order, read
// line by line as Windows-1252 text, the file and line labels, the progress
// bar (per file or per line), the occurrence log deleted at the start, and
// the end of the run — "Processo concluído." after the last file, or the
// error handler when something the job cannot absorb goes wrong.
//
// Files are streamed: only the current line is held in memory, whatever the
// size of the file.

#include "jobs/desativacao.h"
#include "jobs/desfechos.h"
#include "jobs/importacao.h"
#include "jobs/leitorlinhas.h"
#include "jobs/logocorrencia.h"
#include "db/comandosql.h"
#include "db/sql.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

enum class ProgressoExecucao {
    PorArquivo, // member import, member messages: one step per file
    PorLinha    // loyalty loads, points, loose points: one step per line
};

enum class LimpezaLinha {
    Nenhuma,               // member import, member messages: the line as read
    AparaRemoveTabulacoes, // points, loose points: blanks trimmed, every tab deleted
    AparaRemoveEspacosDuplos // loyalty loads: blanks trimmed, every pair of blanks deleted
};

// One line handed to the job.
struct LinhaEntrada {
    QString texto;        // after cleaning
    QStringList campos;   // split at the separator, numbered from 0
    qint64 numero = 0;    // line number within its file, blank lines counted
    QString arquivo;      // the file's name as selected
    int indiceArquivo = 0;
    // Not empty: the line is not the job's to read (too long, a control
    // character in a field) and goes to aoLinhaRecusada with this text.
    QString recusa;
};

class ResultadoBusca;

// A look-up of the line did not answer (a lock time-out, a deadlock victim,
// a statement time-out, a conversion error): its failure becomes the
// pending one (Err()) and the line stops with what this returns (false).
// The run's error handler then offers "Repetir", which runs the line again
// from its start once it is undone, besides stopping the run there: a
// look-up that failed is never taken for one that found nothing.
bool FalhaNaConsulta(const ResultadoBusca& resultado);
// The same for a look-up whose failure is already the pending one.
bool FalhaNaConsulta();

// What a run did, for the command line's summary.
struct ResumoExecucao {
    int arquivos = 0;          // files opened
    qint64 linhas = 0;         // lines read, blank ones included
    qint64 ocorrencias = 0;    // occurrence lines written
    bool interrompida = false; // ended through the error handler
    // Where an interrupted run stopped: the file and the line that was not
    // completed (the resume starts there).
    QString arquivoParada;
    qint64 linhaParada = 0;
    // The database failed (connection, storage), not a line.
    bool falhaBanco = false;
    // Files the journal refused (already imported, or interrupted without
    // a decision), and files resumed after their last committed line.
    QStringList recusados;
    QStringList retomados;
    // Files without a byte, reported and never journaled; files read as
    // UTF-8.
    QStringList vazios;
    QStringList utf8;
    // A simulation: nothing was written, the journal was not used, and the
    // occurrences went to the simulation's own log.
    bool simulacao = false;
    // What the lines did, as the job reported it (committed lines only; in
    // a simulation, the lines an import would have committed).
    ContagemDesfechos desfechos;
    // The run's occurrence log (written or not).
    QString caminhoLog;
    // Member import with "Desativar": what the guard on mass dismissal
    // decided, one entry per file whose end reached the dismissal.
    QList<GuardaDesativacao> desativacoes;
};

// Optional: a panel that also implements this hears about the run in more
// detail than the window's labels carry (the command line's progress).
class AcompanhamentoExecucao {
public:
    virtual ~AcompanhamentoExecucao() = default;
    virtual void arquivoIniciado(int indice, int total, const QString& caminho) { Q_UNUSED(indice) Q_UNUSED(total) Q_UNUSED(caminho) }
    virtual void linhaLida(qint64 linhasNoArquivo) { Q_UNUSED(linhasNoArquivo) }
    virtual void arquivoConcluido(int indice, qint64 linhas) { Q_UNUSED(indice) Q_UNUSED(linhas) }
    virtual void execucaoEncerrada(const ResumoExecucao& resumo) { Q_UNUSED(resumo) }
};

class ExecucaoImportacao {
public:
    struct Configuracao {
        QString arquivoLog;                 // a name of ArquivosLog
        bool gravarArquivoLog = false;      // the job writes through estado.ArquivoLog
        ProgressoExecucao progresso = ProgressoExecucao::PorLinha;
        LimpezaLinha limpeza = LimpezaLinha::Nenhuma;
        QChar separador = u'#';
        // Blank lines go to the job too, and the job shows the line label
        // itself (mostrarLinha) once it has checked the number of fields.
        bool linhasVaziasAoTrabalho = false;
        // At the end, a grid with rows is shown instead of "Processo concluído.".
        bool painelInconsistencia = false;
        // A line the job cannot be given arrives here with the occurrence
        // text (`motivo`) for the job to log in its own layout: one longer
        // than LeitorLinhas::LimiteLinha (empty, with its number), or one
        // with a control character other than TAB in a field (a NUL would
        // cut the text short on some products and not on others). It runs
        // like any other line: in the line's transaction, in its group.
        // A job without it stops the run with a message naming the line.
        std::function<bool(LinhaEntrada& linha, const QString& motivo)> aoLinhaRecusada;
        // Lines may share a transaction (up to the connection's
        // linhasPorTransacao, and never longer than TempoMaximoGrupoMs).
        // Only for a job whose line leaves nothing behind but its database
        // work and its occurrences, so that a line can be run again: the
        // lines of a group that the database lost are redone after a
        // reconnection, and those before a line that fails are redone and
        // committed without it.
        bool linhasAgrupadas = false;
        // Grouped lines on a database server (see
        // Dialeto::servidorRemoto): before a run of lines (as many as a
        // group holds) runs, the job is shown them all, as read and in order, so
        // that it can look up in one statement what they all need where no
        // line's writes can change the answer. What it keeps is a hint for
        // those lines: a line whose answer is not there looks it up itself,
        // and a failed look-up there is just no hint.
        std::function<void(const QList<LinhaEntrada>& linhas)> aoLerAdiante;
        // The lines' transaction is already open when aoLerAdiante is
        // called (when some of them are to run), so that the job can take
        // there the locks under which what it reads stays true for those
        // lines until their group commits (confirmacoes() tells when); a
        // group that commits before the lines read ahead have all run has
        // the rest shown again, in the next group's transaction.
        bool lerAdianteNaTransacao = false;
        // Grouped lines: called in the group's transaction just before its
        // commit (before its held rows and the journal's mark), for what a
        // job keeps for the group as a whole rather than line by line.
        // False (with Err() set) fails the commit.
        std::function<bool()> aoConfirmarGrupo;
    };
    static constexpr qint64 TempoMaximoGrupoMs = 200;
    static constexpr qsizetype TamanhoMaximoGrupo = 4 * 1024 * 1024; // characters of the lines held

    // False: an unexpected failure is pending in Err(); the run ends through
    // TrataErro.
    using AoLerLinha = std::function<bool(LinhaEntrada& linha)>;
    using AoArquivo = std::function<bool(const QString& arquivo)>;
    using AoIniciarExecucao = std::function<bool()>;
    // `interrompida`: the run is ending through the error handler.
    using AoEncerrarExecucao = std::function<bool(bool interrompida)>;

    ExecucaoImportacao(const OpcoesImportacao& opcoes, EstadoExecucao& estado, PainelImportacao& painel,
                       Configuracao configuracao);

    // Called once the log is ready, before the first file is opened.
    void aoIniciarExecucao(AoIniciarExecucao f) { m_aoIniciarExecucao = std::move(f); }
    // Called once at the end of the run, however it ends: after the last
    // file and before "Processo concluído." (false there ends the run
    // through the error handler instead), or after the error handler of a
    // run that stopped (its answer is then ignored). Things a job keeps on
    // the connection for the whole run (a temporary table) go here.
    void aoEncerrarExecucao(AoEncerrarExecucao f) { m_aoEncerrarExecucao = std::move(f); }
    // Called after a file is opened and labelled, before its first line.
    void aoIniciarArquivo(AoArquivo f) { m_aoIniciarArquivo = std::move(f); }
    // Called after a file's last line, before its progress step.
    void aoConcluirArquivo(AoArquivo f) { m_aoConcluirArquivo = std::move(f); }

    // Runs the whole frame. True when it reached the end of the last file.
    bool executar(const AoLerLinha& aoLerLinha);

    // A row for `tabela`. With grouped lines on a database server (see
    // Dialeto::servidorRemoto) it is written together with
    // the group's other rows just before the group's commit, in one
    // multi-row INSERT per table and shape, in the order the lines added
    // them; a row the server then refuses has the group undone and its
    // lines run again writing each row at once, so the line whose row it
    // was meets the refusal itself, as it would alone. Lines on their own
    // write it at once. False (with Err() set, as Inserir's) when it was
    // refused here: written at once, or a value its column cannot hold.
    bool inserirNoGrupo(const QString& tabela, const RegistroSql& registro);
    // A change of the row of `tabela` whose key columns hold `chave`'s
    // values, held like inserirNoGrupo's rows and written after them at
    // the group's commit, in one UPDATE per table and shape
    // (AlterarVarios); the same refusal rule holds. The group's later
    // changes of the same row are merged into the one held, in the order
    // the lines made them, so the row ends as the lines left it. Lines on
    // their own write it at once (Alterar).
    bool alterarNoGrupo(const QString& tabela, const RegistroSql& registro, const RegistroSql& chave);
    // The same for `texto` put at the end of what text column `coluna`
    // holds (a null taken as empty); two lines' texts for one row land
    // both, in their order.
    bool anexarNoGrupo(const QString& tabela, const QString& coluna, const QString& texto, const RegistroSql& chave);
    // What the group holds, written now: for a line about to read what
    // those rows change. False, with Err() set, when it failed: the line
    // stops with false, and a refusal has the group undone and run again
    // writing at once, as at the commit (also when the three above had to
    // write what was held first, whatever the line then returns).
    bool gravarRetidos();
    // Whether the group holds, for its commit, a row of `tabela` or a
    // change of one whose columns named in `chave` hold its values (a
    // change not named by all of them counts): a line that reads only such
    // rows needs what is held written first only then.
    bool retem(const QString& tabela, const RegistroSql& chave) const;
    // Whether the three above hold what they are given for the group's
    // commit (grouped lines on a database server, none being run again
    // writing at once): a line's writes then stand or fall with its group.
    bool adiaGravacoes() const { return adiarAlteracoes(); }
    // Whether lines share a transaction in this run (aoConfirmarGrupo is
    // then called before each commit).
    bool agrupando() const { return m_agrupar; }

    // Commits made so far: a job that keeps what its lines wrote since the
    // last one (rows held by inserirNoGrupo) knows when that is in the
    // database.
    qint64 confirmacoes() const { return m_confirmacoes; }

    // "Linha: 07" and a chance for the window to repaint.
    void mostrarLinha(qint64 numero);
    // Ends the run through the error handler with the failure in Err()
    // (cancel allowed, no repeat). A transaction still open on the
    // connection is rolled back first, so no run leaves one behind. Used by
    // executar when a step reports false; public for jobs that fail outside
    // a line.
    void falhar();

    const QString& caminhoLog() const { return m_caminhoLog; }
    // The journal entry of the file being imported (0 without the journal),
    // under which a job keeps what it carries from line to line.
    qint64 idDiario() const { return m_diario.id(); }
    EstadoExecucao& estado() { return m_estado; }
    PainelImportacao& painel() { return m_painel; }
    const OpcoesImportacao& opcoes() const { return m_opcoes; }
    const ResumoExecucao& resumo() const { return m_resumo; }
    void registrarDesativacao(const GuardaDesativacao& guarda) { m_resumo.desativacoes << guarda; }

    // The file's path: the folder of the list + "/" + name (a name that is
    // already an absolute path stays as it is).
    QString caminhoArquivo(const QString& nome) const;

    // The cleaning rule applied to a raw line.
    static QString limpar(const QString& linha, LimpezaLinha limpeza);

private:
    // A simulation runs without the journal, on a connection that undoes
    // every transaction, with a log of its own.
    bool usaDiario() const { return m_opcoes.diario && !m_opcoes.simular; }
    bool rodarExecucao(const AoLerLinha& aoLerLinha);
    bool iniciar();
    bool processarArquivo(int indice, const AoLerLinha& aoLerLinha);
    void encerrar(bool interrompida);

    const OpcoesImportacao& m_opcoes;
    EstadoExecucao& m_estado;
    PainelImportacao& m_painel;
    AcompanhamentoExecucao* m_acompanhamento = nullptr;
    Configuracao m_cfg;
    bool encerrarTrabalho(bool interrompida);
    bool decidirArquivos();
    bool rodarLinha(LinhaEntrada& linha, const AoLerLinha& aoLerLinha);
    bool linhaComReconexao(LinhaEntrada& linha, const AoLerLinha& aoLerLinha);
    bool chamarTrabalho(LinhaEntrada& linha, const AoLerLinha& aoLerLinha);
    // The occurrence log's length, and cutting it back to a length it had.
    qint64 tamanhoLog() const;
    bool cortarLog(qint64 tamanho);
    bool novaTentativa(int& tentativas);
    qint64 m_tamanhoLogConfirmado = 0; // the log's length at the last commit
    bool reconectar();
    bool consultaFalhouNaLinha() const;
    bool repetirLinha();
    // Grouped lines.
    enum class ResultadoFila { Ok, LinhaFalhou, GrupoFalhou };
    bool linhaAgrupada(const LinhaEntrada& linha, const AoLerLinha& aoLerLinha);
    bool filaAgrupada(QList<LinhaEntrada> fila, const AoLerLinha& aoLerLinha);
    ResultadoFila rodarFila(QList<LinhaEntrada>& fila, const AoLerLinha& aoLerLinha);
    bool confirmarGrupo();
    bool fecharGrupo(const AoLerLinha& aoLerLinha);
    bool grupoNaoConfirmado(const AoLerLinha& aoLerLinha, const QList<LinhaEntrada>& aindaNaoRodadas = {});
    bool pararGrupo(const QList<LinhaEntrada>& aindaNaoRodadas);
    bool falhaNoGrupo(qsizetype indice, const QList<OcorrenciaRetida>& ocorrencias, const AoLerLinha& aoLerLinha);
    bool consultaFalhouNoGrupo(QList<LinhaEntrada>& fila, const AoLerLinha& aoLerLinha);
    void limparGrupo();
    void abandonarGrupo();
    void pararEm(qint64 linha);
    bool m_agrupar = false;
    // Rows held for the group's commit.
    struct InsercaoAdiada {
        QString tabela;
        RegistroSql registro;
    };
    QList<InsercaoAdiada> m_insercoes;
    bool gravarInsercoes(const ComandoSql& marca);
    struct AlteracaoAdiada {
        QString tabela;
        AlteracaoLinha linha;
    };
    QList<AlteracaoAdiada> m_alteracoes;
    QHash<QString, qsizetype> m_alteracaoDaLinha; // table + key -> its change in m_alteracoes
    bool gravarAlteracoes(const ComandoSql& marca);
    bool adiarAlteracoes() const;
    bool retidoAlterado(const QString& tabela, const RegistroSql& registro) const;
    // Everything held, the journal's mark (when given) in front of the last statement.
    bool gravarTudoRetido(const ComandoSql& marca = {});
    bool m_insercaoRecusada = false; // the group's commit failed on one of its rows
    bool m_gravarNaHora = false;     // rows are written at once until line m_gravarNaHoraAte is committed
    qint64 m_gravarNaHoraAte = 0;
    qint64 m_confirmacoes = 0;
    QList<LinhaEntrada> m_grupo;      // run in the open transaction, as they were read
    QList<qsizetype> m_ocorrenciasDoGrupo; // where each one's held occurrences start
    qsizetype m_linhaSemLog = -1;     // the group's line whose occurrence the log refused
    QElapsedTimer m_relogioGrupo;
    qsizetype m_tamanhoGrupo = 0;
    qsizetype m_retidasDaLinha = 0;   // where the running line's held occurrences start
    void desfazerTudo();
    struct PlanoArquivo {
        DecisaoRepeticao decisao = DecisaoRepeticao::Repetir; // Repetir: a fresh import
        qint64 idDiario = 0;    // the row to go on with (Retomar)
        qint64 idVisto = 0;     // the newest row of this content when the decision was taken
        qint64 linhaInicial = 0; // lines up to here are already in the database
        QString hash;
        qint64 tamanho = 0;
        bool conhecido = false;
        qint64 tamanhoLog = -1; // Retomar: the log's length at its last commit (-1: not known)
        bool vazio = false;
        bool utf8 = false;
    };
    QList<PlanoArquivo> m_planos;
    DiarioImportacao m_diario;
    bool m_falhaJaTratada = false;
    AoIniciarExecucao m_aoIniciarExecucao;
    AoEncerrarExecucao m_aoEncerrarExecucao;
    bool m_encerramentoTrabalhoFeito = false;
    AoArquivo m_aoIniciarArquivo;
    AoArquivo m_aoConcluirArquivo;
    QString m_caminhoLog;
    qint64 m_maximo = 0;
    qint64 m_valor = 0;
    qint64 m_ocorrenciasInicio = 0;
    ResumoExecucao m_resumo;
    bool m_encerrada = false;
};

// Where a line stands in the run frame, for a test program that stops or
// ends the process at an exact instant (the command line's test build). The
// programs install no observer.
enum class PontoExecucao {
    AntesDaLinha, // the line is about to run: nothing of it is written
    LogGravado,   // its occurrences (a group's: the group's last line) are in the log, the commit not sent
    Confirmada,   // committed, with the journal's mark
    Decididos     // every file looked up in the journal, no entry opened yet (line 0)
};
using ObservadorExecucao = void (*)(PontoExecucao ponto, qint64 linha);
void DefinirObservadorExecucao(ObservadorExecucao observador);

// "Linha: " + the number with at least two digits.
QString TextoLinha(qint64 numero);
// "Arquivo d de n Arq:name".
QString TextoArquivo(int concluidos, int total, const QString& nome);
inline QString TextoProcessoConcluido() { return QStringLiteral("Processo concluído."); }
// A file another importer started between this run's decision and its
// journal entry.
QString TextoImportadoPorOutraEstacao(const QString& arquivo);
// The occurrence of a line past the length limit.
QString TextoLinhaLonga();
// The occurrence of a line with a control character in field `campo`
// (numbered from 1).
QString TextoCaractereControle(int campo, char16_t caractere);

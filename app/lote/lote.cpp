/*
 * Runs the same imports as the windowed tool from the command line and turns the outcome into an
 * exit status. ExecutarLote checks the arguments and gets the password before anything else. It
 * then locks and reads the input folder when one is given, and connects and logs in. Then it runs
 * either one import over the listed files or one import per folder file. SessaoLote stands in for
 * the operator, the import panel and the progress listener, and collects what the job reports.
 * importarArquivos reads that back after the job returns, prints the summary, optionally writes
 * the JSON summary and picks the exit code. A SessaoLote has to be installed as the operator
 * (OperadorInstalado) for as long as a job or the login can show messages.
 */
#include "app/lote/lote.h"
#include "app/lote/pastaentrada.h"
#include "app/lote/senha.h"

#include "db/configuracao.h"
#include "db/estado.h"
#include "db/logsistema.h"
#include "db/operador.h"
#include "jobs/execucao.h"
#include "jobs/importacao.h"
#include "services/login.h"
#include "services/trataerro.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

// The process's live environment array, searched by descartarDoAmbiente to find the password
// entry's own bytes before the variable is removed.
extern char** environ;

namespace {

// Pairs a --tipo spelling with the import kind it selects.
struct TipoLote {
    // The exact text --tipo must carry, compared case-sensitively.
    const char* nome;
    TipoImportacao tipo;
};

// The only kinds --tipo accepts; any other value makes ExecutarLote stop with a usage error.
constexpr TipoLote Tipos[] = {
    {"conveniados", TipoImportacao::Conveniados},
    {"fidelidade", TipoImportacao::Fidelidade},
    {"fidelidade-parcial", TipoImportacao::FidelidadeParcial},
    {"pontos", TipoImportacao::Pontos},
    {"pontos-avulso", TipoImportacao::PontosAvulso},
    {"mensagens", TipoImportacao::Mensagens},
};

// Linear search of Tipos by exact name; for example "pontos-avulso" yields PontosAvulso, while
// "Pontos" or "pontos " find nothing.
std::optional<TipoImportacao> tipoPorNome(const QString& nome)
{
    for (const TipoLote& t : Tipos)
        if (nome == QLatin1String(t.nome))
            return t.tipo;
    // An unknown name gives no kind, and ExecutarLote reports it with the text as typed.
    return std::nullopt;
}

} // namespace

// Gives back the text with each unprintable character written as a four-character escape, so the
// terminal only ever receives printable text.
QString TextoSeguroTerminal(const QString& texto, bool quebras)
{
    // A file name, a name read from a file or from the database may hold
    // control characters (an escape sequence would retitle or clear the
    // operator's terminal): they are shown as \xNN.
    const auto escapar = [quebras](QChar c) {
        // Escapes C0 controls (below 0x20), DEL (0x7f) and the C1 range 0x80–0x9f. A newline is
        // kept only when quebras is set, which lets multi-line messages keep their line breaks.
        return (c.unicode() < 0x20 && !(quebras && c == u'\n')) || c.unicode() == 0x7f
            || (c.unicode() >= 0x80 && c.unicode() < 0xa0);
    };
    // Nearly every text is clean: it goes out as it is, without a copy (a
    // dismissal prints one line per member).
    if (std::none_of(texto.cbegin(), texto.cend(), escapar))
        return texto;
    // Only reached when at least one character needs escaping; the result is at least as long as
    // the input, so the input's size is a lower bound for the reservation.
    QString r;
    r.reserve(texto.size());
    // Each escaped character becomes lowercase two-digit hex: ESC (0x1b) turns into \x1b and a
    // bell (0x07) into \x07.
    for (const QChar c : texto) {
        if (escapar(c))
            r += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            r += c;
    }
    return r;
}

// Turns a dialog message meant for the window into one terminal line. Lines are split on CRLF only
// and trimmed, then empty lines and any line mentioning "clique" in any case are dropped. For
// example "Falha ao gravar.\r\n\r\nClique em OK" becomes "Falha ao gravar.".
QString MensagemErroLote(const QString& mensagem)
{
    QStringList linhas;
    // A lone "\n" is not a separator here, so text joined that way stays inside one line.
    for (const QString& linha : mensagem.split(QStringLiteral("\r\n"))) {
        const QString l = linha.trimmed();
        // Lines that tell the operator to click refer to buttons that do not exist without the
        // window.
        if (l.isEmpty() || l.contains(QStringLiteral("clique"), Qt::CaseInsensitive))
            continue;
        linhas << l;
    }
    // The remaining lines are joined with single spaces; if every line is dropped, the result is
    // empty.
    return linhas.join(u' ');
}

namespace {

// /proc/self/stat's fields 50 and 51: where the environment the process
// started with lies in its memory.
bool noAmbienteInicial(const char* p)
{
    // If the file cannot be read, the address counts as outside the starting environment, so
    // nothing is overwritten.
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray linha = stat.readAll();
    // The command name in field 2 sits in parentheses and may itself hold spaces or ')'. Cutting
    // after the last ')' keeps those from shifting the field count.
    const qsizetype fecha = linha.lastIndexOf(')');
    if (fecha < 0)
        return false;
    // After ") " the list starts at field 3, so index 0 is field 3 and field N sits at index N-3:
    // field 50 is index 47 and field 51 is index 48.
    const QList<QByteArray> campos = linha.mid(fecha + 2).simplified().split(' ');
    // At least 49 entries are required so that index 48 exists; an older kernel with a shorter
    // line makes this return false.
    if (campos.size() < 49)
        return false;
    const quintptr inicio = campos[47].toULongLong();
    const quintptr fim = campos[48].toULongLong();
    const quintptr endereco = reinterpret_cast<quintptr>(p);
    // A start of zero means the kernel did not give the range, and then nothing is treated as
    // inside it.
    return inicio != 0 && endereco >= inicio && endereco < fim;
}

// The password leaves the environment as soon as it is read: no program
// this one starts inherits it, and /proc/<pid>/environ, which shows the
// environment the process started with, no longer holds it either.
void descartarDoAmbiente(const char* nome)
{
    // The entry has to be found by hand: "NAME=" at the start of one of environ's strings, so that
    // KIVO_SENHA does not match KIVO_SENHAX.
    const size_t tamanhoNome = std::strlen(nome);
    char* entrada = nullptr;
    for (char** e = environ; e && *e; ++e) {
        if (std::strncmp(*e, nome, tamanhoNome) == 0 && (*e)[tamanhoNome] == '=') {
            entrada = *e;
            break;
        }
    }
    // Removed before the bytes are wiped, so the environment never holds a half-cleared value that
    // looks like a set but different password.
    qunsetenv(nome);
    // Only the starting environment's own bytes are overwritten; a value
    // set later belongs to the C library.
    if (entrada && noAmbienteInicial(entrada))
        std::memset(entrada, 0, std::strlen(entrada));
}

QString duracao(double segundos)
{
    // Rounds to the nearest whole second. 65.6 becomes 66 and prints "1:06"; 3725.4 becomes 3725
    // and, being an hour or more, prints "1:02:05".
    const qint64 s = qint64(segundos + 0.5);
    // From one hour on, minutes and seconds are padded to two digits after the hours; below it,
    // the minutes are not padded.
    if (s >= 3600)
        return QStringLiteral("%1:%2:%3").arg(s / 3600).arg((s / 60) % 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// The operator, the window's labels and the progress, all on stderr.
class SessaoLote final : public InterfaceOperador, public PainelImportacao, public AcompanhamentoExecucao {
public:
    // The stream is held by reference and must outlive the session. terminal chooses between the
    // redrawn bar and periodic plain lines.
    SessaoLote(QTextStream& erro, bool terminal) : m_erro(erro), m_terminal(terminal) {}

    // --- InterfaceOperador
    void mostrarMensagem(TipoMensagem, const QString& texto, const QString& titulo) override
    {
        // Every message first erases a bar left on the current line; otherwise the text would be
        // written after the bar's characters or be overdrawn by the next \r.
        limparBarra();
        m_erro << '[' << TextoSeguroTerminal(titulo) << "] "
               << TextoSeguroTerminal(QString(texto).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), true) << Qt::endl;
    }
    QString dialogoErro(const DadosErroDialogo& dados) override
    {
        limparBarra();
        // Counts the dialogs that reached the terminal; the answer below is the same for every one
        // of them.
        ++dialogosErro;
        // The detail and the statement carry what a file or the database
        // held (names, values): never raw to the terminal.
        m_erro << '[' << TextoSeguroTerminal(dados.titulo.isEmpty() ? TituloAplicacao() : dados.titulo) << "] "
               << MensagemErroLote(dados.mensagem) << Qt::endl
               << "  " << TextoSeguroTerminal(dados.detalhe) << Qt::endl;
        // The last SQL statement is printed only when the dialog carries one.
        if (!dados.ultimoSql.isEmpty())
            m_erro << "  SQL: " << TextoSeguroTerminal(dados.ultimoSql) << Qt::endl;
        // There is no one to answer, so every error dialog is answered with the same fixed text.
        return QStringLiteral("CANCELAR");
    }
    // There is no mouse pointer without the window, so the busy state is ignored.
    void ponteiroOcupado(bool) override {}

    // --- PainelImportacao
    void definirInfo(const QString& texto) override
    {
        limparBarra();
        m_erro << TextoSeguroTerminal(texto) << Qt::endl;
    }
    // The current line text and the maximum are not shown here; progress is drawn from the line
    // counts of AcompanhamentoExecucao instead.
    void definirLinha(const QString&) override {}
    void definirProgressoMaximo(qint64) override {}
    // Kept only so that progressoValor can return it; it does not drive the bar.
    void definirProgressoValor(qint64 valor) override { m_valor = valor; }
    qint64 progressoValor() const override { return m_valor; }
    // The inconsistency grid's rows are kept whole, so importarArquivos and the folder mode can
    // print them after the job ends.
    void limparGrade() override { grade.clear(); }
    void adicionarLinhaGrade(const QStringList& celulas, CorLinhaGrade) override { grade << celulas; }
    int linhasGrade() const override { return int(grade.size()); }
    void mostrarPainelInconsistencia() override
    {
        limparBarra();
        m_erro << "Dados inconsistentes: " << grade.size() << " linha(s), listadas no resumo." << Qt::endl;
    }

    // --- AcompanhamentoExecucao
    void arquivoIniciado(int, int, const QString& caminho) override
    {
        // Starts a new (path, lines) entry for each file the job opens. linhaLida writes into the
        // last entry, so this has to be called before that file's first line.
        linhasPorArquivo.append({caminho, 0});
        m_linhasArquivo = 0;
        // Resets the five-second timer for plain output, so the first progress line of a file
        // comes five seconds after the file is opened.
        m_ultimoRelato.start();
    }
    void linhaLida(qint64 linhasNoArquivo) override
    {
        // The job gives the running count for the file; m_linhasRun instead counts calls across
        // the whole run and feeds the bar and the rate.
        m_linhasArquivo = linhasNoArquivo;
        linhasPorArquivo.last().second = linhasNoArquivo;
        ++m_linhasRun;
        // One clock read per line; the screen is touched a few times a second.
        if (m_terminal) {
            // The bar is redrawn at most every 100 ms; the first line redraws it at once because
            // the timer is not yet valid.
            if (!m_ultimoDesenho.isValid() || m_ultimoDesenho.elapsed() >= 100) {
                desenharBarra();
                m_ultimoDesenho.start();
            }
        } else if (m_ultimoRelato.elapsed() >= 5000) {
            m_erro << "  " << m_linhasArquivo << " linhas lidas neste arquivo (" << qint64(taxa()) << " linhas/s)"
                   << Qt::endl;
            // Restarted after each report, so on a non-terminal stream one line comes out every
            // five seconds or so for as long as a file is being read.
            m_ultimoRelato.start();
        }
    }
    void arquivoConcluido(int, qint64 linhas) override
    {
        // Draws the bar once more so that its last state shows even if fewer than 100 ms went by
        // since the last redraw. It is then wiped and replaced by a plain line that stays on
        // screen.
        if (m_terminal)
            desenharBarra();
        limparBarra();
        m_erro << "  " << linhas << " linhas lidas" << Qt::endl;
    }
    void execucaoEncerrada(const ResumoExecucao& r) override
    {
        // The bar is wiped before the run ends so that the summary on stdout does not land after
        // the bar on a shared terminal.
        limparBarra();
        resumo = r;
        // importarArquivos treats a run whose job never called this as interrupted.
        encerrada = true;
    }

    // Called just before the job runs. A total of zero, which is what plain output passes, keeps
    // the bar at 0% and shows no time left.
    void iniciarRelogio(qint64 totalLinhas)
    {
        m_totalLinhas = totalLinhas;
        m_relogio.start();
    }
    // Zero until iniciarRelogio is called, so the rate is 0 rather than a division by zero.
    double segundos() const { return m_relogio.isValid() ? m_relogio.elapsed() / 1000.0 : 0; }
    // Lines per second over the whole run, all files included. For example 12 000 lines in 8 s
    // gives 1500.
    double taxa() const
    {
        const double s = segundos();
        return s > 0 ? m_linhasRun / s : 0;
    }

    // Public so the code that runs the job can read the results once it returns.
    int dialogosErro = 0;
    // The files opened, each with the lines read from it.
    QList<std::pair<QString, qint64>> linhasPorArquivo;
    // One QStringList per inconsistent row, as the job sent it; the printed columns are items 1 to
    // 4.
    QList<QStringList> grade;
    // Copied from execucaoEncerrada; it keeps its default values when the job ended without
    // calling it.
    ResumoExecucao resumo;
    bool encerrada = false;

private:
    // Draws a 30-character bar, the percentage, the counts, the rate and the time left, then
    // clears the rest of the line. For example 1500 of 6000 lines gives 0.25, which is 7 '#' (int
    // of 7.5) and 23 '.' with " 25%".
    void desenharBarra()
    {
        constexpr int Largura = 30;
        // Capped at 1 because the total was counted before the run and the job may read more lines
        // than that count.
        const double fracao = m_totalLinhas > 0 ? qMin(1.0, double(m_linhasRun) / double(m_totalLinhas)) : 0;
        const int cheios = int(fracao * Largura);
        const double t = taxa();
        QString resta;
        // The time left is only shown once a rate exists and lines remain. At 500 lines/s with
        // 4500 remaining it reads "resta 0:09".
        if (t > 0 && m_totalLinhas > m_linhasRun)
            resta = QStringLiteral("  resta ") + duracao((m_totalLinhas - m_linhasRun) / t);
        // \r returns to the start of the same line and ESC[K erases what an earlier, longer draw
        // left to the right.
        m_erro << "\r[" << QString(cheios, u'#') << QString(Largura - cheios, u'.') << "] "
               << QString::number(int(fracao * 100)).rightJustified(3) << "%  " << m_linhasRun << '/' << m_totalLinhas
               << " linhas  " << qint64(t) << " linhas/s" << resta << "\x1b[K" << Qt::flush;
        // Marks that the current terminal line holds the bar, so the next message knows it must
        // clear it first.
        m_barraNaTela = true;
    }
    // Only writes when a bar is on screen, so plain output (where desenharBarra is never called)
    // never receives these control bytes.
    void limparBarra()
    {
        if (m_barraNaTela) {
            m_erro << "\r\x1b[K" << Qt::flush;
            m_barraNaTela = false;
        }
    }

    // Shared with the caller, who also prints the run's heading on it.
    QTextStream& m_erro;
    bool m_terminal;
    // True between a draw and the next clear.
    bool m_barraNaTela = false;
    qint64 m_valor = 0;
    qint64 m_totalLinhas = 0;
    qint64 m_linhasRun = 0;
    qint64 m_linhasArquivo = 0;
    // Started by iniciarRelogio and never restarted, so time and rate cover the whole run.
    QElapsedTimer m_relogio;
    // Limits redraws to one per 100 ms.
    QElapsedTimer m_ultimoDesenho;
    // Paces the plain five-second lines and is restarted for each file.
    QElapsedTimer m_ultimoRelato;
};

// Puts the previous operator back however the run ends.
struct OperadorInstalado {
    // Saves the operator in place at construction and installs op. op must outlive this object,
    // which is why callers declare the session before it.
    explicit OperadorInstalado(InterfaceOperador* op) : anterior(&Operador()) { DefinirOperador(op); }
    // Restores the saved operator on every way out of the scope, including early returns.
    ~OperadorInstalado() { DefinirOperador(anterior); }
    InterfaceOperador* anterior;
};

// The machine-readable summary: where to write it (empty: none) and the
// kind's name as --tipo takes it.
struct ResumoJson {
    // When empty, no JSON is written; in folder mode it is rewritten per file by
    // ArquivoResumoJsonPasta.
    QString arquivo;
    // Written into the JSON "tipo" field exactly as given to --tipo.
    QString tipo;
};

// One run over the files of `opcoes`: the job, the summary on `out`, and the
// exit status.
int importarArquivos(TipoImportacao tipo, TrabalhoImportacao& trabalho, const OpcoesImportacao& opcoes, SessaoLote& sessao,
                     QTextStream& out, QTextStream& err, bool terminal, const ResumoJson& json);

// One file of the input folder, in a run of its own.
ResultadoArquivoPasta importarArquivoDaPasta(TipoImportacao tipo, const OpcoesImportacao& base, const QString& caminho,
                                             QTextStream& out, QTextStream& err, bool terminal, bool repetir, bool retomar,
                                             const ResumoJson& json);

// What the command line's flags answer when the journal already knows a
// file; the refusals are told on `err`.
std::function<DecisaoRepeticao(const QString&, const SituacaoDiario&)> decisaoRepeticaoLote(QTextStream& err, bool repetir,
                                                                                             bool retomar)
{
    // err is captured by reference, so the stream must outlive the options that keep this
    // function. The flags are copied.
    return [&err, repetir, retomar](const QString& arquivo, const SituacaoDiario& s) {
        const QString nome = TextoSeguroTerminal(arquivo);
        // A file already imported in full can only be imported again with --repetir; --retomar
        // alone is refused, since nothing is left to resume.
        if (s.situacao == Diario::Concluido) {
            if (repetir)
                return DecisaoRepeticao::Repetir;
            // The end time is added only when the journal has one.
            err << "Arquivo já importado" << (s.fim.isEmpty() ? QString() : QStringLiteral(" em ") + TextoSeguroTerminal(s.fim))
                << ", não foi importado de novo: " << nome << Qt::endl
                << "  Para importá-lo outra vez, use --repetir (importar de novo " << EfeitoNovaImportacao(s.tipo)
                << " das suas linhas)." << Qt::endl;
            return DecisaoRepeticao::Recusar;
        }
        // For an interrupted file, --retomar is checked before --repetir. ExecutarLote refuses the
        // two together, so in practice only one of them is set.
        if (retomar)
            return DecisaoRepeticao::Retomar;
        if (repetir)
            return DecisaoRepeticao::Repetir;
        err << "Importação interrompida deste arquivo (linhas 1 a " << s.ultimaLinha << " já gravadas): " << nome << Qt::endl
            << "  Use --retomar para continuar da linha " << (s.ultimaLinha + 1)
            << ", ou --repetir para importá-lo desde o início." << Qt::endl;
        return DecisaoRepeticao::Recusar;
    };
}

// The occurrence log a kind writes, in the application's folder.
QString logDoTipo(TipoImportacao tipo)
{
    // Both fidelity kinds write to the same log.
    switch (tipo) {
    case TipoImportacao::Conveniados:
        return ArquivosLog::Convenio;
    case TipoImportacao::Fidelidade:
    case TipoImportacao::FidelidadeParcial:
        return ArquivosLog::Fidelidade;
    case TipoImportacao::Pontos:
        return ArquivosLog::Pontos;
    case TipoImportacao::PontosAvulso:
        return ArquivosLog::PontosAvulso;
    case TipoImportacao::Mensagens:
        return ArquivosLog::Mensagem;
    }
    // Reached only by a value outside the listed kinds; the caller then builds a path from an
    // empty name.
    return {};
}

} // namespace

// Builds the per-file JSON name from the --resumo-json path and the input file's name. For example
// "/srv/r/resumo.json" and "/in/lote.a.txt" give "/srv/r/resumo-lote.a.json"; a path without an
// extension such as "/srv/r/resumo" gives "/srv/r/resumo-lote.a".
QString ArquivoResumoJsonPasta(const QString& resumo, const QString& arquivo)
{
    const QFileInfo info(resumo);
    const QString nome = QFileInfo(arquivo).completeBaseName();
    const QString sufixo = info.suffix();
    // Only the last extension is split off, so "r.x.json" keeps "r.x" as the base and "json" as
    // the extension.
    const QString base = sufixo.isEmpty() ? info.fileName() : info.completeBaseName();
    const QString novo = base + u'-' + nome + (sufixo.isEmpty() ? QString() : u'.' + sufixo);
    return info.dir().filePath(novo);
}

// Printed as it stands for -h or --help, which are checked right after parsing, before any
// required option.
QString TextoAjudaLote()
{
    return QStringLiteral(
        "Uso: importa-conveniado-lote --usuario CODIGO --tipo TIPO [opções] ARQUIVO...\n"
        "     importa-conveniado-lote --usuario CODIGO --tipo TIPO [opções] --pasta-entrada PASTA\n"
        "\n"
        "Executa, sem janela, as mesmas importações do \"Importa conveniado\": entra com\n"
        "um usuário da gestão, processa os arquivos na ordem dada (cada um na sua\n"
        "pasta) e grava as linhas que não puderam ser carregadas no log de ocorrências\n"
        "da pasta da aplicação, como a janela faz.\n"
        "\n"
        "Tipos (--tipo):\n"
        "  conveniados          conveniados de convênios (layout \"#\" ou, com\n"
        "                       --cartao-terceiros, o layout separado por vírgulas)\n"
        "  fidelidade           carga de cliente fidelidade\n"
        "  fidelidade-parcial   carga de cliente fidelidade parcial\n"
        "  pontos               carga de pontos de vendas\n"
        "  pontos-avulso        carga de pontos avulso\n"
        "  mensagens            mensagem do conveniado\n"
        "\n"
        "Opções:\n"
        "  --usuario CODIGO     código do usuário da gestão (GLB_USU). A senha vem da\n"
        "                       variável de ambiente KIVO_SENHA (vazia é senha vazia);\n"
        "                       sem ela, é pedida no terminal, sem eco. A senha nunca\n"
        "                       é passada como argumento.\n"
        "  --arquivo-senha ARQUIVO\n"
        "                       lê a senha da primeira linha de ARQUIVO, que não pode\n"
        "                       ser legível por outros além do dono e do grupo (chmod\n"
        "                       600 ou 640). Sem esta opção, num serviço do systemd a\n"
        "                       senha vem da credencial kivo-senha (LoadCredential=),\n"
        "                       antes de KIVO_SENHA.\n"
        "  --tipo TIPO          o tipo de importação (acima).\n"
        "  --cartao-fidelidade  valida o conveniado pelo cartão fidelidade (\"Cartão\n"
        "                       Fidelidade\"); sem ela, pela matrícula (\"Nr. Matricula\").\n"
        "  --corrigir-vinculo   \"Corrigir vinculo\" dos conveniados já cadastrados.\n"
        "  --desativar          \"Desativar convêniado se não encontrar\" (não combina\n"
        "                       com --cartao-terceiros).\n"
        "  --confirmar-desativacao\n"
        "                       com --desativar: desativa também quando o arquivo deixa\n"
        "                       de fora mais conveniados ativos de um convênio do que\n"
        "                       o \"Limite Desativacao\" do KIVO2.INI (padrão 20%).\n"
        "                       Sem ela, nesse caso ninguém é desativado, o resto do\n"
        "                       arquivo fica gravado e a saída é 1.\n"
        "  --cartao-terceiros   \"Importar cartão Ardeo (Quintela)\": layout por vírgulas.\n"
        "  --validar-cartao     \"Validar se cartão existe\" (cargas fidelidade).\n"
        "  --repetir            importa de novo um arquivo que já foi importado (o diário\n"
        "                       de importações recusa um arquivo de mesmo conteúdo e tipo\n"
        "                       já importado: o que as suas linhas gravaram seria gravado\n"
        "                       outra vez).\n"
        "  --retomar            continua uma importação interrompida logo após a última\n"
        "                       linha gravada (nenhuma linha é lançada duas vezes).\n"
        "  --pasta-entrada PASTA\n"
        "                       importa cada arquivo *.txt de PASTA, o mais antigo\n"
        "                       primeiro, cada um numa execução própria, e depois o\n"
        "                       move para PASTA/importados/, PASTA/com-ocorrencias/\n"
        "                       (com o log ao lado, NOME.log) ou PASTA/falhou/ (com\n"
        "                       NOME.motivo.txt). Um arquivo ainda sendo gravado fica\n"
        "                       para a próxima execução; uma execução por pasta de\n"
        "                       cada vez. A situação de saída é a pior dos arquivos.\n"
        "  --tempo-estavel SEGUNDOS\n"
        "                       com --pasta-entrada: um arquivo modificado há menos de\n"
        "                       SEGUNDOS (padrão 30) ainda está sendo gravado.\n"
        "  --simular            executa a importação inteira no banco e desfaz tudo:\n"
        "                       nada é gravado, o diário não a registra, o log vai para\n"
        "                       Log...-simulacao.txt e o resumo diz o que a importação\n"
        "                       faria. Com --pasta-entrada, nenhum arquivo é movido.\n"
        "  --resumo-json ARQUIVO\n"
        "                       grava também um resumo em JSON (gravado de uma vez:\n"
        "                       nunca pela metade). Com --pasta-entrada, um por arquivo:\n"
        "                       ARQUIVO-NOME.json.\n"
        "  --version            mostra a versão.\n"
        "  -h, --help           mostra esta ajuda.\n"
        "\n"
        "Configuração: KIVO2.INI na pasta de $KIVO_DIR (padrão /etc/kivo). Os logs de\n"
        "ocorrências ficam na pasta da aplicação ($KIVO_APP_DIR quando definida).\n"
        "\n"
        "O progresso sai em stderr (uma barra quando stderr é um terminal; senão uma\n"
        "linha por arquivo e outra a cada poucos segundos). Ao final, o resumo sai em\n"
        "stdout: arquivos, linhas lidas, ocorrências gravadas e o caminho de cada log.\n"
        "\n"
        "Situação de saída:\n"
        "  0  nenhuma ocorrência gravada\n"
        "  1  houve ocorrências (linhas gravadas em log ou dados inconsistentes), ou uma\n"
        "     desativação acima do limite não foi feita\n"
        "  2  a importação parou numa falha, ou o tipo ainda não está disponível\n"
        "  3  falha de argumentos, de configuração, de conexão ou de login\n"
        "\n"
        "Exemplos:\n"
        "  KIVO_SENHA=1234 importa-conveniado-lote --usuario 7 --tipo pontos-avulso pontos.txt\n"
        "  importa-conveniado-lote --usuario 7 --tipo pontos-avulso --arquivo-senha /etc/kivo/senha-lote \\\n"
        "      --retomar --pasta-entrada /srv/importa-conveniado/pontos-avulso\n"
        "\n"
        "Página de manual: man importa-conveniado-lote\n");
}

namespace {
// The terminal's settings while the password is typed, so that Ctrl-C at
// the prompt does not leave the terminal without echo.
int g_fdSenha = -1;
// Kept in globals because a signal handler has no other way to reach the terminal and the settings
// to put back. While no prompt is active, g_fdSenha is -1.
termios g_termiosSenha{};

// Only calls functions that may run inside a signal handler. It puts the terminal back, restores
// the default action and raises the same signal again, so the process ends as that signal would
// have ended it.
extern "C" void restaurarTerminal(int sinal)
{
    if (g_fdSenha >= 0)
        ::tcsetattr(g_fdSenha, TCSAFLUSH, &g_termiosSenha);
    std::signal(sinal, SIG_DFL);
    std::raise(sinal);
}
} // namespace

// Reads one line without echo from the controlling terminal. Because /dev/tty is opened directly,
// this works when stdin and stdout are redirected. With no terminal, nothing is read.
std::optional<QString> LerSenhaTerminal(const QString& pergunta)
{
    // O_NOCTTY keeps this open call from making the device the process's controlling terminal.
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    const QByteArray p = pergunta.toLocal8Bit();
    // The prompt goes to the terminal, not to stdout or stderr, so it never ends up in a
    // redirected output.
    [[maybe_unused]] ssize_t w = ::write(fd, p.constData(), size_t(p.size()));
    termios antes{};
    // If this is not a terminal, no settings are changed and the line is read as it comes, with
    // echo.
    const bool temTermios = ::tcgetattr(fd, &antes) == 0;
    using Tratador = void (*)(int);
    Tratador intAntes = SIG_DFL;
    Tratador termAntes = SIG_DFL;
    if (temTermios) {
        // The saved settings and the descriptor are published before the handlers are installed,
        // and the handlers before echo is turned off. That way a signal at any point after the
        // change finds what it needs to undo it.
        g_termiosSenha = antes;
        g_fdSenha = fd;
        intAntes = std::signal(SIGINT, restaurarTerminal);
        termAntes = std::signal(SIGTERM, restaurarTerminal);
        termios sem = antes;
        sem.c_lflag &= ~tcflag_t(ECHO);
        // Canonical mode is forced so that the line reaches read only when Enter is pressed.
        sem.c_lflag |= ICANON;
        ::tcsetattr(fd, TCSAFLUSH, &sem);
    }
    QByteArray lido;
    char c = 0;
    bool fim = false;
    for (;;) {
        // One byte at a time so that nothing after the line's end is consumed.
        const ssize_t n = ::read(fd, &c, 1);
        if (n <= 0) {
            // End of input or an error with nothing typed means no password. If bytes were already
            // read, they are kept as the password.
            fim = lido.isEmpty();
            break;
        }
        // Either line ending ends the password. An empty line gives an empty password, not a
        // missing one.
        if (c == '\n' || c == '\r')
            break;
        lido.append(c);
    }
    // Undone in reverse: settings first, then the previous handlers, then the global is cleared,
    // so a late signal does not restore settings a second time.
    if (temTermios) {
        ::tcsetattr(fd, TCSAFLUSH, &antes);
        std::signal(SIGINT, intAntes);
        std::signal(SIGTERM, termAntes);
        g_fdSenha = -1;
    }
    // Echo was off, so the Enter the user pressed did not move the cursor; this newline does.
    w = ::write(fd, "\n", 1);
    ::close(fd);
    if (fim)
        return std::nullopt;
    // Bytes are decoded with the local 8-bit encoding, as the prompt was encoded.
    return QString::fromLocal8Bit(lido);
}

// Checks everything that needs neither the password nor the database first and returns the usage
// status at the first problem. Then it gets the password, prepares the folder, connects and logs
// in, and runs the import. Every return value is a SaidaLote code.
int ExecutarLote(const QStringList& argumentos, AmbienteLote& amb)
{
    InstalarTrataErro();
    QTextStream& out = *amb.saida;
    QTextStream& err = *amb.erro;

    QCommandLineParser parser;
    // Lets a single dash take a whole word, so "-usuario 7" means the same as "--usuario 7".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption optAjuda({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Mostra a ajuda."));
    const QCommandLineOption optUsuario(QStringLiteral("usuario"), QStringLiteral("Código do usuário."), QStringLiteral("codigo"));
    const QCommandLineOption optTipo(QStringLiteral("tipo"), QStringLiteral("Tipo de importação."), QStringLiteral("tipo"));
    const QCommandLineOption optCartao(QStringLiteral("cartao-fidelidade"), QStringLiteral("Cartão Fidelidade."));
    const QCommandLineOption optCorrigir(QStringLiteral("corrigir-vinculo"), QStringLiteral("Corrigir vinculo."));
    const QCommandLineOption optDesativar(QStringLiteral("desativar"), QStringLiteral("Desativar convêniado."));
    const QCommandLineOption optConfirmarDesativacao(QStringLiteral("confirmar-desativacao"),
                                                     QStringLiteral("Desativa acima do Limite Desativacao."));
    const QCommandLineOption optTerceiros(QStringLiteral("cartao-terceiros"), QStringLiteral("Importar cartão Ardeo."));
    const QCommandLineOption optValidar(QStringLiteral("validar-cartao"), QStringLiteral("Validar se cartão existe."));
    const QCommandLineOption optRepetir(QStringLiteral("repetir"), QStringLiteral("Importa de novo um arquivo já importado."));
    const QCommandLineOption optRetomar(QStringLiteral("retomar"), QStringLiteral("Continua uma importação interrompida."));
    const QCommandLineOption optVersao(QStringLiteral("version"), QStringLiteral("Mostra a versão."));
    const QCommandLineOption optPasta(QStringLiteral("pasta-entrada"), QStringLiteral("Pasta de entrada."), QStringLiteral("pasta"));
    const QCommandLineOption optTempoEstavel(QStringLiteral("tempo-estavel"), QStringLiteral("Segundos sem mudança."),
                                             QStringLiteral("segundos"));
    const QCommandLineOption optArquivoSenha(QStringLiteral("arquivo-senha"), QStringLiteral("Arquivo da senha."),
                                             QStringLiteral("arquivo"));
    const QCommandLineOption optSimular(QStringLiteral("simular"), QStringLiteral("Simula a importação."));
    const QCommandLineOption optResumoJson(QStringLiteral("resumo-json"), QStringLiteral("Resumo em JSON."),
                                           QStringLiteral("arquivo"));
    parser.addOptions({optAjuda, optUsuario, optTipo, optCartao, optCorrigir, optDesativar, optConfirmarDesativacao, optTerceiros,
                       optValidar, optRepetir, optRetomar, optVersao, optPasta, optTempoEstavel, optArquivoSenha, optSimular,
                       optResumoJson});
    parser.addPositionalArgument(QStringLiteral("arquivos"), QStringLiteral("Arquivos a importar."));

    // Each usage error prints the problem and a pointer to --help, and ends with the configuration
    // status.
    const auto uso = [&](const QString& problema) {
        err << problema << Qt::endl << "Use --help para ver as opções." << Qt::endl;
        return SaidaLote::Configuracao;
    };

    if (!parser.parse(argumentos)) {
        const QStringList desconhecidas = parser.unknownOptionNames();
        if (desconhecidas.isEmpty()) {
            // Qt's own texts are not translated; the one that can happen
            // here besides an unknown option is a missing value.
            const QString e = parser.errorText();
            // For a text such as "Missing value after '--tipo'." the option is the part between
            // the first two quotes, which gives "Falta o valor da opção --tipo.".
            const qsizetype aspa = e.indexOf(u'\'');
            if (e.startsWith(QStringLiteral("Missing value")) && aspa >= 0)
                return uso(QStringLiteral("Falta o valor da opção %1.").arg(e.mid(aspa + 1).section(u'\'', 0, 0)));
            return uso(QStringLiteral("Argumentos inválidos: %1").arg(e));
        }
        QString texto = QStringLiteral("Opção desconhecida: --%1").arg(desconhecidas.join(QStringLiteral(", --")));
        // Someone trying --senha is told where the password really comes from.
        if (desconhecidas.contains(QStringLiteral("senha")))
            texto += QStringLiteral(" (a senha vem de --arquivo-senha, da variável KIVO_SENHA ou é pedida no terminal)");
        return uso(texto + u'.');
    }
    // Help and version come before the required options, so they work with no other argument.
    if (parser.isSet(optAjuda)) {
        out << TextoAjudaLote() << Qt::flush;
        return SaidaLote::Sucesso;
    }
    if (parser.isSet(optVersao)) {
        out << "importa-conveniado-lote " << TextoVersao() << Qt::endl;
        return SaidaLote::Sucesso;
    }
    if (!parser.isSet(optTipo))
        return uso(QStringLiteral("Informe o tipo de importação com --tipo."));
    const std::optional<TipoImportacao> tipo = tipoPorNome(parser.value(optTipo));
    if (!tipo)
        return uso(QStringLiteral("Tipo de importação desconhecido: \"%1\".").arg(parser.value(optTipo)));
    const QString usuario = parser.value(optUsuario).trimmed();
    if (usuario.isEmpty())
        return uso(QStringLiteral("Informe o código do usuário com --usuario."));
    // Combination rules are checked after the kind and the user, and before the job is made.
    if (parser.isSet(optConfirmarDesativacao) && !parser.isSet(optDesativar))
        return uso(QStringLiteral("--confirmar-desativacao só vale com --desativar."));
    if (parser.isSet(optDesativar) && parser.isSet(optTerceiros))
        return uso(QStringLiteral("--desativar não pode ser usado com --cartao-terceiros "
                                  "(na janela, \"Importar cartão Ardeo (Quintela)\" desmarca e bloqueia \"Desativar convêniado se não encontrar\")."));

    // Done before the password is asked for, so a kind that is not yet available fails without a
    // prompt. Folder mode makes a new job per file anyway.
    std::unique_ptr<TrabalhoImportacao> trabalho = CriarTrabalho(*tipo);
    if (!trabalho) {
        err << TextoTrabalhoIndisponivel(*tipo) << Qt::endl;
        return SaidaLote::Falha;
    }

    if (parser.isSet(optRepetir) && parser.isSet(optRetomar))
        return uso(QStringLiteral("Use --repetir ou --retomar, não os dois."));

    OpcoesImportacao opcoes;
    // The import journal is always on in batch runs; it is what lets --repetir and --retomar work
    // and is how already imported files are refused.
    opcoes.diario = true;
    opcoes.simular = parser.isSet(optSimular);
    if (opcoes.simular && (parser.isSet(optRepetir) || parser.isSet(optRetomar)))
        return uso(QStringLiteral("--simular não usa o diário de importações: não combina com --repetir nem com --retomar."));
    // The kind is stored as typed, which tipoPorNome has just proved to be one of the names in
    // Tipos.
    ResumoJson json{parser.value(optResumoJson), parser.value(optTipo)};
    if (parser.isSet(optResumoJson) && json.arquivo.isEmpty())
        return uso(QStringLiteral("Informe o arquivo depois de --resumo-json."));
    const bool repetir = parser.isSet(optRepetir);
    const bool retomar = parser.isSet(optRetomar);
    // Replaced for each folder file so that refusals are reported on that file's own error stream.
    opcoes.decidirRepeticao = decisaoRepeticaoLote(err, repetir, retomar);
    const QString pastaEntrada = parser.value(optPasta);
    if (parser.isSet(optPasta)) {
        if (pastaEntrada.isEmpty())
            return uso(QStringLiteral("Informe a pasta depois de --pasta-entrada."));
        if (!parser.positionalArguments().isEmpty())
            return uso(QStringLiteral("Use --pasta-entrada ou uma lista de arquivos, não os dois."));
    } else if (parser.isSet(optTempoEstavel)) {
        return uso(QStringLiteral("--tempo-estavel só vale com --pasta-entrada."));
    }
    // 30 seconds unless given; zero is accepted and treats every file as finished.
    int segundosEstavel = 30;
    if (parser.isSet(optTempoEstavel)) {
        bool ok = false;
        segundosEstavel = parser.value(optTempoEstavel).toInt(&ok);
        if (!ok || segundosEstavel < 0)
            return uso(QStringLiteral("--tempo-estavel espera um número de segundos: \"%1\".")
                           .arg(TextoSeguroTerminal(parser.value(optTempoEstavel))));
    }
    // Files are checked in the given order, and the first missing, directory, special or
    // unreadable one stops the run before any login.
    for (const QString& a : parser.positionalArguments()) {
        const QFileInfo info(a);
        if (!info.exists())
            return uso(QStringLiteral("Arquivo não encontrado: %1").arg(TextoSeguroTerminal(a)));
        if (info.isDir())
            return uso(QStringLiteral("%1 é uma pasta, não um arquivo.").arg(TextoSeguroTerminal(a)));
        if (const QString tipo = TipoArquivoNaoComum(a); !tipo.isEmpty())
            return uso(TextoSeguroTerminal(TextoArquivoNaoComum(a, tipo)));
        if (!info.isFile() || !info.isReadable())
            return uso(QStringLiteral("Arquivo sem permissão de leitura: %1").arg(TextoSeguroTerminal(a)));
        // Stored as absolute paths, which is what the job, the summary and the per-file line
        // counts then use.
        opcoes.arquivos << info.absoluteFilePath();
    }
    opcoes.modoCartao = parser.isSet(optCartao);
    opcoes.corrigirVinculo = parser.isSet(optCorrigir);
    opcoes.desativar = parser.isSet(optDesativar);
    opcoes.confirmarDesativacao = parser.isSet(optConfirmarDesativacao);
    opcoes.importarCartaoTerceiros = parser.isSet(optTerceiros);
    opcoes.validarCartaoExiste = parser.isSet(optValidar);

    // The password is taken before anything touches the database, so a
    // scheduled run without KIVO_SENHA fails at once instead of waiting.
    QString senha;
    // An explicit --arquivo-senha wins. Otherwise the service credential file is tried and, when
    // that gives an empty path, the environment variable comes next.
    const QString arquivoSenha = parser.isSet(optArquivoSenha) ? parser.value(optArquivoSenha) : ArquivoCredencialSenha();
    if (parser.isSet(optArquivoSenha) && arquivoSenha.isEmpty())
        return uso(QStringLiteral("Informe o arquivo depois de --arquivo-senha."));
    if (!arquivoSenha.isEmpty()) {
        QString falha;
        const std::optional<QString> lida = LerSenhaDeArquivo(arquivoSenha, &falha);
        if (!lida) {
            err << TextoSeguroTerminal(falha) << Qt::endl;
            return SaidaLote::Configuracao;
        }
        senha = *lida;
    } else if (qEnvironmentVariableIsSet("KIVO_SENHA")) {
        senha = qEnvironmentVariable("KIVO_SENHA");
        // The value is copied into senha first, then the variable is removed and its starting
        // bytes wiped.
        descartarDoAmbiente("KIVO_SENHA");
    } else {
        const QString pergunta = QStringLiteral("Senha do usuário %1: ").arg(usuario);
        // amb.lerSenha, when given, replaces the terminal prompt.
        const std::optional<QString> lida = amb.lerSenha ? amb.lerSenha(pergunta) : LerSenhaTerminal(pergunta);
        if (!lida) {
            err << "Senha não informada: defina KIVO_SENHA ou execute num terminal." << Qt::endl;
            return SaidaLote::Configuracao;
        }
        senha = *lida;
    }

    // The folder is locked and read before the login: a scheduled run that
    // finds nothing to do does not touch the database.
    std::optional<ImportacaoPasta> pasta;
    if (!pastaEntrada.isEmpty()) {
        // preparar returns a status when the run should end here (for example nothing to import,
        // or the folder is locked by another run); an empty result means carry on.
        pasta.emplace(ImportacaoPasta::Parametros{pastaEntrada, segundosEstavel, opcoes.simular}, out, err);
        if (const std::optional<int> fim = pasta->preparar())
            return *fim;
    }

    // Installed before connecting, so messages from the connection, the login and MsgInformacao
    // below go to stderr through this session. The session is declared first, so it is destroyed
    // after the old operator has been put back.
    SessaoLote sessao(err, amb.terminal);
    OperadorInstalado instalado(&sessao);

    EstadoGlobal& g = Global();
    // Company code 1 is set before the connection and login that use the global state.
    g.CodigoEmpresa = 1;
    if (!Conectar(g.Conexao)) {
        err << "Não foi possível conectar ao banco de dados configurado em " << TextoSeguroTerminal(g.ArquivoIni) << '.' << Qt::endl;
        return SaidaLote::Configuracao;
    }
    // Set only once the connection is open.
    g.Conexao.definirTempoLimite(500);

    const ResultadoLogin login = ConferirUsuario(usuario, senha);
    if (login != ResultadoLogin::Aceito) {
        err << '[' << TituloMensagem(TipoMensagem::Inconsistencia) << "] " << MensagemLogin(login) << Qt::endl;
        return SaidaLote::Configuracao;
    }
    // A branch without a group is only reported; the import still runs.
    if (!ConcluirLogin())
        MsgInformacao(MensagemFilialSemGrupo());
    // The login may leave the connection closed, so this is checked again before any import.
    if (!g.Conexao.estaAberta()) {
        err << "A conexão com o banco de dados foi perdida após o login." << Qt::endl;
        return SaidaLote::Configuracao;
    }
    // Each folder file gets its own job, session and operator through importarArquivoDaPasta. This
    // session stays installed between files, since each per-file OperadorInstalado puts it back.
    if (pasta)
        return pasta->executar([&](const QString& caminho, QTextStream& saidaArquivo, QTextStream& erroArquivo) {
            return importarArquivoDaPasta(*tipo, opcoes, caminho, saidaArquivo, erroArquivo, amb.terminal, repetir, retomar,
                                          json);
        });
    return importarArquivos(*tipo, *trabalho, opcoes, sessao, out, err, amb.terminal, json);
}

namespace {

// Prints the per-outcome lines and, when members were dismissed, a table of them. In a simulation
// the headings speak of what would happen.
void escreverDesfechos(QTextStream& out, const ContagemDesfechos& d, bool simulacao)
{
    const QStringList linhas = d.linhasResumo(simulacao);
    if (!linhas.isEmpty()) {
        out << (simulacao ? "  O que a importação faria:" : "  Resultado das linhas:") << Qt::endl;
        for (const QString& l : linhas)
            out << "    " << TextoSeguroTerminal(l) << Qt::endl;
    }
    if (d.desativados.isEmpty())
        return;
    out << (simulacao ? "  Conveniados que seriam desativados:" : "  Conveniados desativados:") << Qt::endl;
    // The registration column is as wide as the longest escaped registration or its heading, plus
    // two spaces. For example, an 11-character longest value gives a 13-character column; code has
    // a fixed 10.
    qsizetype largura = QStringLiteral("Matricula").size();
    for (const ConveniadoDesativado& c : d.desativados)
        largura = qMax(largura, TextoSeguroTerminal(c.matricula).size());
    out << "    " << QStringLiteral("Código").leftJustified(10) << QStringLiteral("Matricula").leftJustified(largura + 2) << "Nome"
        << Qt::endl;
    // One flush for the list, not one a member: a file that dismisses tens
    // of thousands wrote each name with its own call to the system.
    for (const ConveniadoDesativado& c : d.desativados)
        out << "    " << QString::number(c.codigo).leftJustified(10)
            << TextoSeguroTerminal(c.matricula).leftJustified(largura + 2) << TextoSeguroTerminal(c.nome) << '\n';
    // '\n' above does not flush the stream, so this single flush sends the whole list.
    out.flush();
}

// Formats an ISO 8601 time with milliseconds and a numeric offset.
QString dataIso(const QDateTime& momento)
{
    // With the offset written out ("-03:00", "+00:00"), whatever the local
    // zone: Qt would write UTC as "Z".
    const int deslocamento = momento.offsetFromUtc();
    // For example an offset of -10800 s gives 180 minutes, which prints "-03:00"; 19800 s gives
    // 330 minutes, which prints "+05:30"; zero prints "+00:00".
    const int minutos = qAbs(deslocamento) / 60;
    return momento.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + (deslocamento < 0 ? u'-' : u'+')
        + QStringLiteral("%1:%2").arg(minutos / 60, 2, 10, QLatin1Char('0')).arg(minutos % 60, 2, 10, QLatin1Char('0'));
}

// Builds the machine-readable summary from the session's collected results, the execution state,
// both times, the interruption flag and the exit code already worked out.
QJsonObject resumoJson(const QString& tipo, const OpcoesImportacao& opcoes, const SessaoLote& sessao, const EstadoExecucao& estado,
                       const QDateTime& inicio, const QDateTime& fim, bool interrompida, int codigo)
{
    const ResumoExecucao& r = sessao.resumo;
    const EstadoGlobal& g = Global();
    QJsonObject o;
    o[QStringLiteral("tipo")] = tipo;
    o[QStringLiteral("simulacao")] = opcoes.simular;
    // Counts and codes are stored as doubles because that is how a JSON number is held.
    o[QStringLiteral("usuario")] = QJsonObject{{QStringLiteral("codigo"), double(g.CodigoUsuario)},
                                               {QStringLiteral("nome"), g.NomeUsuario}};
    o[QStringLiteral("inicio")] = dataIso(inicio);
    o[QStringLiteral("fim")] = dataIso(fim);
    o[QStringLiteral("duracao_segundos")] = inicio.msecsTo(fim) / 1000.0;

    QJsonArray arquivos;
    for (const QString& caminho : opcoes.arquivos) {
        QJsonObject a;
        a[QStringLiteral("nome")] = caminho;
        QString hash;
        qint64 bytes = 0;
        // When the hash and size cannot be worked out, both fields are null rather than zero, so a
        // reader can tell a failure from an empty file.
        if (ResumoArquivo(caminho, hash, bytes)) {
            a[QStringLiteral("sha256")] = hash;
            a[QStringLiteral("bytes")] = double(bytes);
        } else {
            a[QStringLiteral("sha256")] = QJsonValue::Null;
            a[QStringLiteral("bytes")] = QJsonValue::Null;
        }
        qint64 linhas = 0;
        // Sums every entry for the same path, so a file the job opened more than once reports all
        // the lines read from it.
        for (const auto& [aberto, lidas] : sessao.linhasPorArquivo)
            if (aberto == caminho)
                linhas += lidas;
        a[QStringLiteral("linhas_lidas")] = double(linhas);
        a[QStringLiteral("recusado")] = r.recusados.contains(caminho);
        arquivos.append(a);
    }
    o[QStringLiteral("arquivos")] = arquivos;
    o[QStringLiteral("linhas_lidas")] = double(r.linhas);

    QJsonObject desfechos;
    // Every outcome gets a key, including ones with a count of zero, so a reader always finds the
    // same keys.
    for (const Desfecho d : TodosDesfechos())
        desfechos[ChaveDesfecho(d)] = double(r.desfechos.quantidade(d));
    o[QStringLiteral("desfechos")] = desfechos;
    QJsonArray ocorrencias;
    for (const auto& [texto, quantos] : r.desfechos.ocorrenciasOrdenadas())
        ocorrencias.append(QJsonObject{{QStringLiteral("texto"), texto}, {QStringLiteral("quantidade"), double(quantos)}});
    o[QStringLiteral("ocorrencias_por_texto")] = ocorrencias;
    o[QStringLiteral("ocorrencias_outros_textos")] = double(r.desfechos.outrasOcorrencias);
    o[QStringLiteral("ocorrencias_gravadas")] = double(r.ocorrencias);
    const QStringList logs = LogsGerados(estado, PastaAplicacao(), opcoes.simular);
    // Only the first log path is written; null when no log was produced.
    o[QStringLiteral("log_ocorrencias")] = logs.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(logs.first());
    o[QStringLiteral("linhas_dados_inconsistentes")] = double(sessao.grade.size());

    // Precedence: interrupted first, then refused when nothing was processed and at least one file
    // was refused, then completed with refusals, else completed.
    QString situacao = QStringLiteral("concluida");
    if (interrompida)
        situacao = QStringLiteral("interrompida");
    else if (!r.recusados.isEmpty() && r.arquivos == 0)
        situacao = QStringLiteral("recusada");
    else if (!r.recusados.isEmpty())
        situacao = QStringLiteral("concluida_com_recusas");
    o[QStringLiteral("situacao")] = situacao;
    // The stop point appears only for an interrupted run that names the file it stopped in;
    // otherwise it is null.
    if (interrompida && !r.arquivoParada.isEmpty())
        o[QStringLiteral("parada")] = QJsonObject{{QStringLiteral("arquivo"), r.arquivoParada},
                                                  {QStringLiteral("linha"), double(r.linhaParada)}};
    else
        o[QStringLiteral("parada")] = QJsonValue::Null;
    o[QStringLiteral("falha_banco")] = r.falhaBanco;
    o[QStringLiteral("recusados")] = QJsonArray::fromStringList(r.recusados);
    o[QStringLiteral("codigo_saida")] = codigo;

    QJsonArray desativados;
    for (const ConveniadoDesativado& c : r.desfechos.desativados)
        desativados.append(QJsonObject{{QStringLiteral("codigo"), double(c.codigo)},
                                       {QStringLiteral("convenio"), double(c.convenio)},
                                       {QStringLiteral("matricula"), c.matricula},
                                       {QStringLiteral("nome"), c.nome}});
    o[QStringLiteral("conveniados_desativados")] = desativados;

    QJsonArray guardas;
    for (const GuardaDesativacao& d : r.desativacoes) {
        QJsonObject g;
        g[QStringLiteral("arquivo")] = d.arquivo;
        g[QStringLiteral("convenio")] = double(d.convenio);
        g[QStringLiteral("nome_convenio")] = d.nomeConvenio;
        g[QStringLiteral("ativos")] = double(d.ativos);
        g[QStringLiteral("a_desativar")] = double(d.aDesativar);
        g[QStringLiteral("percentual")] = d.percentual;
        g[QStringLiteral("limite")] = d.limite.percentual;
        g[QStringLiteral("limite_invalido")] = d.limite.invalido ? QJsonValue(*d.limite.invalido) : QJsonValue(QJsonValue::Null);
        // Maps each guard decision to a fixed key; any value other than the first two becomes
        // "nao_confirmada".
        g[QStringLiteral("decisao")] = d.decisao == DecisaoGuarda::AbaixoDoLimite ? QStringLiteral("abaixo_do_limite")
            : d.decisao == DecisaoGuarda::Confirmada                              ? QStringLiteral("confirmada")
                                                                                  : QStringLiteral("nao_confirmada");
        g[QStringLiteral("desativou")] = d.desativou;
        guardas.append(g);
    }
    o[QStringLiteral("desativacoes")] = guardas;
    return o;
}

// Written whole or not at all: a monitor never reads half a summary.
bool gravarJson(const QString& caminho, const QJsonObject& objeto, QString* falha)
{
    // QSaveFile writes to a temporary file and only replaces the target on commit, so a failure
    // leaves any earlier summary as it was.
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly)) {
        *falha = arquivo.errorString();
        return false;
    }
    arquivo.write(QJsonDocument(objeto).toJson(QJsonDocument::Indented));
    if (!arquivo.commit()) {
        *falha = arquivo.errorString();
        return false;
    }
    return true;
}

// Runs the job once over opcoes.arquivos with sessao listening, then prints the summary to out,
// writes the JSON when asked and returns the exit code.
int importarArquivos(TipoImportacao tipo, TrabalhoImportacao& trabalho, const OpcoesImportacao& opcoes, SessaoLote& sessao,
                     QTextStream& out, QTextStream& err, bool terminal, const ResumoJson& json)
{
    const EstadoGlobal& g = Global();
    const QDateTime inicio = QDateTime::currentDateTime();

    qint64 totalLinhas = 0;
    // Counting lines means reading every file once more before the import, so this is only done
    // when a bar will show it.
    if (terminal) {
        // Only the bar's time left needs the total; plain output does without.
        for (const QString& a : opcoes.arquivos)
            totalLinhas += qMax<qint64>(0, ContarLinhas(a));
    }

    err << NomeTipoImportacao(tipo) << ": " << opcoes.arquivos.size() << " arquivo(s), usuário "
        << g.CodigoUsuario << " - " << TextoSeguroTerminal(g.NomeUsuario) << Qt::endl;
    EstadoExecucao estado;
    sessao.iniciarRelogio(totalLinhas);
    // The job reports back through the session while it runs; everything printed below is read
    // from the session and from estado afterwards.
    trabalho.executar(opcoes, estado, sessao);
    const QDateTime fim = QDateTime::currentDateTime();

    const ResumoExecucao& r = sessao.resumo;
    // The run counts as interrupted when the job never reported its end, or when its summary says
    // it stopped.
    const bool interrompida = !sessao.encerrada || r.interrompida;
    const QString pasta = PastaAplicacao();
    out << (opcoes.simular ? "Resumo da simulação: " : "Resumo: ") << NomeTipoImportacao(tipo) << Qt::endl;
    // In a simulation, the notice text is printed first, one indented line per line.
    if (opcoes.simular)
        for (const QString& linha : TextoSimulacao().split(u'\n'))
            out << "  " << linha << Qt::endl;
    out << "  Arquivos processados: " << r.arquivos << " de " << opcoes.arquivos.size() << Qt::endl;
    out << "  Linhas lidas: " << r.linhas << Qt::endl;
    out << "  Ocorrências gravadas: " << r.ocorrencias << Qt::endl;
    out << "  Tempo: " << duracao(sessao.segundos()) << " (" << qint64(sessao.taxa()) << " linhas/s)" << Qt::endl;
    escreverDesfechos(out, r.desfechos, opcoes.simular);
    const QStringList logs = LogsGerados(estado, pasta, opcoes.simular);
    if (logs.isEmpty())
        out << "  Nenhum log de ocorrências gravado." << Qt::endl;
    for (const QString& log : logs)
        out << "  Log: " << TextoSeguroTerminal(log) << Qt::endl;
    if (!sessao.grade.isEmpty()) {
        // The grid's visible columns, aligned under their headings.
        QList<QStringList> tabela{{QStringLiteral("Situação"), QStringLiteral("Matricula"), QStringLiteral("Código"),
                                   QStringLiteral("Nome")}};
        // Names and registrations as the file and the database have them,
        // control characters escaped.
        for (const QStringList& linha : sessao.grade) {
            QStringList celulas;
            for (const QString& c : linha.mid(1, 4))
                celulas << TextoSeguroTerminal(c);
            tabela << celulas;
        }
        // Only the first three columns are padded; the name, last, is printed as it stands.
        QList<qsizetype> larguras(4, 0);
        for (const QStringList& linha : tabela)
            for (qsizetype c = 0; c < linha.size() && c < 3; ++c)
                larguras[c] = qMax(larguras[c], linha[c].size());
        out << "  Dados inconsistentes:" << Qt::endl;
        for (const QStringList& linha : tabela) {
            QString texto;
            for (qsizetype c = 0; c < linha.size(); ++c)
                texto += c < 3 ? linha[c].leftJustified(larguras[c] + 2) : linha[c];
            out << "    " << texto << Qt::endl;
        }
    }
    bool desativacaoNaoFeita = false;
    for (const GuardaDesativacao& d : r.desativacoes) {
        out << "  " << (opcoes.simular ? "Simulação: " : "") << TextoSeguroTerminal(TextoDecisaoDesativacao(d, opcoes.simular)) << Qt::endl;
        // A refused dismissal is noted in both modes, with different advice. It makes the exit
        // status at least "occurrences" when nothing worse happened.
        if (d.decisao == DecisaoGuarda::NaoConfirmada && opcoes.simular) {
            desativacaoNaoFeita = true;
            out << "    Na importação, ninguém seria desativado sem --confirmar-desativacao (a janela perguntaria);"
                   " simule com --confirmar-desativacao para ver quem sairia."
                << Qt::endl;
        } else if (d.decisao == DecisaoGuarda::NaoConfirmada) {
            desativacaoNaoFeita = true;
            out << "    Ninguém foi desativado; o resto do arquivo está gravado. Para desativá-los, importe o arquivo de novo"
                   " com --repetir --desativar --confirmar-desativacao."
                << Qt::endl;
        }
    }
    for (const QString& a : r.vazios)
        out << "  Arquivo vazio, nada a importar: " << TextoSeguroTerminal(a) << Qt::endl;
    for (const QString& a : r.utf8)
        out << "  Lido como UTF-8: " << TextoSeguroTerminal(a) << Qt::endl;
    for (const QString& a : r.retomados)
        out << "  Retomado após a última linha gravada: " << TextoSeguroTerminal(a) << Qt::endl;
    for (const QString& a : r.recusados)
        out << "  Não importado (já importado ou interrompido): " << TextoSeguroTerminal(a) << Qt::endl;
    // The database cause is named only for an interrupted run.
    out << "  Situação: " << (interrompida ? (r.falhaBanco ? "interrompida por falha do banco de dados" : "interrompida por falha")
                                           : "concluída")
        << Qt::endl;
    // The resume hint appears only when the stop point is known.
    if (interrompida && !r.arquivoParada.isEmpty()) {
        out << "  Parou no arquivo " << TextoSeguroTerminal(r.arquivoParada) << ", linha " << r.linhaParada
            << " (as linhas anteriores estão gravadas)." << Qt::endl;
        out << "  Para continuar de onde parou, execute de novo com --retomar." << Qt::endl;
    }
    out.flush();

    // Interruption or any refused file gives the failure status. Otherwise logged occurrences,
    // inconsistent rows or a dismissal that was not done give the occurrences status; else
    // success.
    int codigo = SaidaLote::Sucesso;
    if (interrompida || !r.recusados.isEmpty())
        codigo = SaidaLote::Falha;
    else if (r.ocorrencias > 0 || !sessao.grade.isEmpty() || desativacaoNaoFeita)
        codigo = SaidaLote::Ocorrencias;
    if (!json.arquivo.isEmpty()) {
        // The JSON carries the code worked out before it is written, so a failed JSON write is not
        // reflected in its own codigo_saida.
        const QJsonObject objeto = resumoJson(json.tipo, opcoes, sessao, estado, inicio, fim, interrompida, codigo);
        QString falha;
        if (!gravarJson(json.arquivo, objeto, &falha)) {
            err << "Não foi possível gravar o resumo JSON " << TextoSeguroTerminal(json.arquivo) << ": "
                << TextoSeguroTerminal(falha) << Qt::endl;
            // A JSON that cannot be written raises the status to at least Falha's value, and a
            // worse status already set stays.
            codigo = qMax(codigo, int(SaidaLote::Falha));
        }
    }
    return codigo;
}

// Imports one file of the input folder as a run of its own and hands the folder code its status,
// occurrence count, log path, inconsistent rows and whether the database failed.
ResultadoArquivoPasta importarArquivoDaPasta(TipoImportacao tipo, const OpcoesImportacao& base, const QString& caminho,
                                             QTextStream& out, QTextStream& err, bool terminal, bool repetir, bool retomar,
                                             const ResumoJson& json)
{
    ResultadoArquivoPasta r;
    // A job of its own per file, as the window makes one per press.
    std::unique_ptr<TrabalhoImportacao> trabalho = CriarTrabalho(tipo);
    if (!trabalho) {
        err << TextoTrabalhoIndisponivel(tipo) << Qt::endl;
        r.codigo = SaidaLote::Falha;
        return r;
    }
    // A copy of the shared options, with the file list narrowed to this one file.
    OpcoesImportacao opcoes = base;
    opcoes.arquivos = QStringList{caminho};
    opcoes.decidirRepeticao = decisaoRepeticaoLote(err, repetir, retomar);
    SessaoLote sessao(err, terminal);
    // Replaces the outer session as the operator for this file only; the destructor puts the outer
    // one back before the next file.
    OperadorInstalado instalado(&sessao);
    ResumoJson jsonArquivo = json;
    if (!json.arquivo.isEmpty())
        jsonArquivo.arquivo = ArquivoResumoJsonPasta(json.arquivo, caminho);
    r.codigo = importarArquivos(tipo, *trabalho, opcoes, sessao, out, err, terminal, jsonArquivo);
    r.ocorrencias = sessao.resumo.ocorrencias;
    // The log path is given whether or not anything was written there; a simulation uses the
    // simulation log name.
    r.log = QDir(PastaAplicacao()).filePath(opcoes.simular ? NomeLogSimulacao(logDoTipo(tipo)) : logDoTipo(tipo));
    for (const QStringList& linha : sessao.grade)
        r.inconsistencias << linha.mid(1, 4).join(u'\t');
    // A connection found closed after the run also counts as a database failure, even when the job
    // did not report one.
    r.falhaBanco = sessao.resumo.falhaBanco || !Global().Conexao.estaAberta();
    return r;
}

} // namespace

/*
 * Imports every ready .txt file of an input folder, one at a time, then moves each into a
 * subfolder chosen by its result. An ImportacaoPasta is used in two steps. preparar takes an
 * exclusive lock in the folder and lists the regular files oldest first, setting aside those still
 * being written; it returns an exit status when the run ends there. executar, needing the list and
 * lock preparar left, rechecks each file, runs the import callback with its streams teed through
 * Derivacao, moves the file and writes its companion files. The result is the worst code seen, and
 * a summary ends on the summary stream.
 */
#include "app/lote/pastaentrada.h"

#include "app/lote/lote.h"
#include "db/cp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QStringDecoder>
#include <QTextStream>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sufixes of the files written beside a moved file.
const QString SufixoLog = QStringLiteral(".log");
const QString SufixoInconsistencias = QStringLiteral(".inconsistencias.txt");
const QString SufixoMotivo = QStringLiteral(".motivo.txt");
// The sender's conventions for "still writing this one".
const QStringList SufixosTravaRemetente{QStringLiteral(".lock"), QStringLiteral(".lck")};

QString textoErrno(int numero)
{
    return QString::fromLocal8Bit(std::strerror(numero));
}

// What goes to the real stream goes to a buffer too: the runner's messages
// about a file end up in its .motivo.txt as they were printed.
class Derivacao final : public QIODevice {
public:
    // Opened unbuffered so each write reaches writeData, and so the real stream, at once; the
    // QTextStream on top still buffers until it is flushed.
    explicit Derivacao(QTextStream& destino) : m_destino(destino) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    const QByteArray& gravado() const { return m_gravado; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // Keeps the raw UTF-8 bytes for the .motivo.txt and forwards them decoded; the stateful
    // decoder carries a multi-byte character split between two writes over to the next call.
    qint64 writeData(const char* dados, qint64 tamanho) override
    {
        m_gravado.append(dados, tamanho);
        m_destino << m_decodificador.decode(QByteArrayView(dados, tamanho));
        m_destino.flush();
        return tamanho;
    }

private:
    QTextStream& m_destino;
    QStringDecoder m_decodificador{QStringDecoder::Utf8};
    QByteArray m_gravado;
};

// A new file with the logs' permissions; never over an existing one.
bool gravarNovo(const QString& caminho, const QByteArray& conteudo, QString* erro)
{
    // O_EXCL makes creation fail when the name already exists and O_NOFOLLOW refuses a symbolic
    // link as the final component, so an earlier log or motive file is not overwritten.
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0640);
    if (fd < 0) {
        *erro = QStringLiteral("não foi possível criar %1: %2").arg(caminho, textoErrno(errno));
        return false;
    }
    qsizetype feito = 0;
    // write may store fewer bytes than asked; the loop resumes from feito, and a call interrupted
    // by a signal (EINTR) is repeated.
    while (feito < conteudo.size()) {
        const ssize_t n = ::write(fd, conteudo.constData() + feito, size_t(conteudo.size() - feito));
        if (n < 0 && errno == EINTR)
            continue;
        // A zero or failed write leaves a partial file, which is unlinked so the name can be
        // created again later; close is checked too, as it can report a deferred write error.
        if (n <= 0) {
            *erro = QStringLiteral("não foi possível gravar %1: %2").arg(caminho, textoErrno(errno));
            ::close(fd);
            ::unlink(QFile::encodeName(caminho).constData());
            return false;
        }
        feito += n;
    }
    if (::close(fd) != 0) {
        *erro = QStringLiteral("não foi possível gravar %1: %2").arg(caminho, textoErrno(errno));
        ::unlink(QFile::encodeName(caminho).constData());
        return false;
    }
    return true;
}

// The source is read whole into memory, then written with gravarNovo's rules; checking error()
// after readAll tells a failed read from an empty file.
bool copiarNovo(const QString& origem, const QString& destino, QString* erro)
{
    QFile f(origem);
    if (!f.open(QIODevice::ReadOnly)) {
        *erro = QStringLiteral("não foi possível ler %1: %2").arg(origem, f.errorString());
        return false;
    }
    const QByteArray conteudo = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        *erro = QStringLiteral("não foi possível ler %1: %2").arg(origem, f.errorString());
        return false;
    }
    return gravarNovo(destino, conteudo, erro);
}

// "pontos.txt" -> "pontos"; the extension as the sender wrote it.
QString semExtensao(const QString& nome)
{
    // Only .txt, in any letter case, is stripped: "PONTOS.TXT" gives "PONTOS", while "dados.csv"
    // stays whole.
    return nome.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive) ? nome.chopped(4) : nome;
}

// The SaidaLote codes rise with gravity, Sucesso 0 to Configuracao 3, so the worse of two is the
// larger.
int pior(int a, int b)
{
    return std::max(a, b);
}

} // namespace

// Turns what was shown on a terminal into text for a file: in each line only what follows the last
// carriage return is kept, and CSI sequences are dropped.
QString TextoSemControlesDeTerminal(const QString& texto)
{
    QStringList linhas = texto.split(u'\n');
    for (QString& linha : linhas) {
        // A bar redrawn in place: only what was left on the line counts.
        const qsizetype cr = linha.lastIndexOf(u'\r');
        if (cr >= 0)
            linha = linha.mid(cr + 1);
        QString limpa;
        for (qsizetype i = 0; i < linha.size(); ++i) {
            // Example: in "\x1b[2Kok", j stops on 'K', i becomes j and the loop's ++i steps past
            // it, leaving "ok". A CSI without its final byte drops the rest of the line; an ESC
            // not followed by '[' is kept.
            if (linha[i] == u'\x1b' && i + 1 < linha.size() && linha[i + 1] == u'[') {
                // CSI: parameters, then one final byte in @..~.
                qsizetype j = i + 2;
                while (j < linha.size() && (linha[j] < u'@' || linha[j] > u'~'))
                    ++j;
                i = j;
                continue;
            }
            limpa += linha[i];
        }
        linha = limpa;
    }
    return linhas.join(u'\n');
}

ImportacaoPasta::ImportacaoPasta(Parametros parametros, QTextStream& saida, QTextStream& erro)
    : m_parametros(std::move(parametros)), m_saida(saida), m_erro(erro)
{
}

ImportacaoPasta::~ImportacaoPasta()
{
    // Closing the descriptor releases the lock; the file stays, as removing
    // it would let a runner that opened it a moment ago lock a file nobody
    // else sees any more.
    if (m_trava >= 0)
        ::close(m_trava);
}

// Opens or creates the lock file and takes a write lock on it without waiting; once held, the
// holder's pid is written into it for the message another run prints.
ImportacaoPasta::Trava ImportacaoPasta::travar()
{
    const QString caminho = QDir(m_parametros.pasta).filePath(ArquivoTravaPasta);
    const QByteArray nome = QFile::encodeName(caminho);
    // With O_NOFOLLOW, a symbolic link under that name makes open fail instead of opening the file
    // it points to.
    m_trava = ::open(nome.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (m_trava < 0) {
        m_erro << "Não foi possível criar o arquivo de trava " << TextoSeguroTerminal(caminho) << ": " << textoErrno(errno)
               << ". A pasta de entrada precisa aceitar arquivos novos (os importados são movidos para subpastas dela)."
               << Qt::endl;
        return Trava::Falhou;
    }
    // Zeroed, l_start and l_len are 0, which covers the whole file however long it grows.
    struct flock trava {};
    trava.l_type = F_WRLCK;
    trava.l_whence = SEEK_SET;
    // A lock of the open file, not of the process: it goes when the runner
    // ends, however it ends, and nothing else in the process can drop it.
    int r = ::fcntl(m_trava, F_OFD_SETLK, &trava);
    // EINVAL here means open-file-description locks are not known; the process-wide POSIX lock is
    // tried instead.
    if (r != 0 && errno == EINVAL)
        r = ::fcntl(m_trava, F_SETLK, &trava);
    if (r != 0) {
        const int e = errno;
        // The owner's pid is read before closing; pread at offset 0 leaves the descriptor's
        // position alone, and one byte stays free so the buffer ends in zero.
        char pid[32] = {};
        const ssize_t n = ::pread(m_trava, pid, sizeof pid - 1, 0);
        ::close(m_trava);
        m_trava = -1;
        // EAGAIN or EACCES means another holder; any other error is a real failure of the lock.
        if (e == EAGAIN || e == EACCES) {
            const QString dono = n > 0 ? QString::fromLatin1(pid, n).trimmed() : QString();
            m_erro << "Outra execução do importa-conveniado-lote já está importando a pasta "
                   << TextoSeguroTerminal(m_parametros.pasta)
                   << (dono.isEmpty() ? QString() : QStringLiteral(" (processo %1)").arg(TextoSeguroTerminal(dono)))
                   << "; nenhum arquivo foi tocado por esta." << Qt::endl;
            return Trava::Ocupada;
        }
        m_erro << "Não foi possível travar " << TextoSeguroTerminal(caminho) << ": " << textoErrno(e) << '.' << Qt::endl;
        return Trava::Falhou;
    }
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    // Truncated first so a shorter pid does not keep digits of a longer earlier one; a failed
    // write costs only the pid in the other run's message.
    if (::ftruncate(m_trava, 0) == 0)
        [[maybe_unused]] ssize_t w = ::pwrite(m_trava, pid.constData(), size_t(pid.size()), 0);
    return Trava::Obtida;
}

// lstat does not follow links, so a symbolic link or anything but a regular file gives nullopt;
// size and time kept here are what executar compares to detect change.
std::optional<ArquivoPasta> ImportacaoPasta::estado(const QString& caminho) const
{
    struct stat st {};
    if (::lstat(QFile::encodeName(caminho).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    ArquivoPasta a;
    a.caminho = caminho;
    a.nome = QFileInfo(caminho).fileName();
    a.tamanho = qint64(st.st_size);
    // Example: tv_sec 1000 with tv_nsec 999999999 gives 1000999 ms; the part under a millisecond
    // is cut, not rounded.
    a.modificado = QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000, Qt::UTC);
    return a;
}

bool ImportacaoPasta::aindaEmGravacao(const ArquivoPasta& arquivo, QString* motivo) const
{
    for (const QString& sufixo : SufixosTravaRemetente) {
        if (QFileInfo::exists(arquivo.caminho + sufixo)) {
            *motivo = QStringLiteral("o remetente ainda o grava (%1)").arg(arquivo.nome + sufixo);
            return true;
        }
    }
    // Example: with segundosEstavel 60, a file modified 59.5 s ago gives idade 59500, below 60000,
    // so it waits; a time in the future gives a negative age and its own reason.
    const qint64 idade = arquivo.modificado.msecsTo(QDateTime::currentDateTimeUtc());
    if (idade < qint64(m_parametros.segundosEstavel) * 1000) {
        *motivo = idade < 0 ? QStringLiteral("a data de modificação está no futuro")
                            : QStringLiteral("mudou há menos de %1 s").arg(m_parametros.segundosEstavel);
        return true;
    }
    return false;
}

// Fills m_prontos and m_emGravacao afresh, oldest file first and by name on equal times, so files
// are imported in the order they arrived; estado drops whatever is no longer a regular file.
void ImportacaoPasta::ler()
{
    m_prontos.clear();
    m_emGravacao.clear();
    // Regular files only: a link could lead the import anywhere on the
    // machine, and a FIFO would never end.
    const QFileInfoList lista = QDir(m_parametros.pasta)
                                    .entryInfoList({QStringLiteral("*.txt")}, QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    QList<ArquivoPasta> candidatos;
    for (const QFileInfo& info : lista) {
        const std::optional<ArquivoPasta> a = estado(info.absoluteFilePath());
        if (a)
            candidatos << *a;
    }
    std::sort(candidatos.begin(), candidatos.end(), [](const ArquivoPasta& x, const ArquivoPasta& y) {
        if (x.modificado != y.modificado)
            return x.modificado < y.modificado;
        return x.nome < y.nome;
    });
    for (const ArquivoPasta& a : candidatos) {
        QString motivo;
        if (aindaEmGravacao(a, &motivo))
            m_emGravacao << QStringLiteral("%1 (%2)").arg(a.nome, motivo);
        else
            m_prontos << a;
    }
}

// Returns an exit status when the run ends here (no folder, lock held elsewhere or failed, nothing
// ready) and nullopt when executar should follow; the lock stays with this object until it is
// destroyed.
std::optional<int> ImportacaoPasta::preparar()
{
    const QFileInfo info(m_parametros.pasta);
    if (!info.isDir()) {
        m_erro << "A pasta de entrada " << TextoSeguroTerminal(m_parametros.pasta)
               << (info.exists() ? " não é uma pasta." : " não existe.") << Qt::endl;
        return SaidaLote::Configuracao;
    }
    // Made absolute so the lock path, the messages and the relative paths in executar's summary
    // all start from the same folder.
    m_parametros.pasta = info.absoluteFilePath();
    switch (travar()) {
    case Trava::Obtida:
        break;
    case Trava::Ocupada:
        // Not a failure: the other runner imports these files and reports them.
        return SaidaLote::Sucesso;
    case Trava::Falhou:
        return SaidaLote::Configuracao;
    }
    ler();
    for (const QString& e : m_emGravacao)
        m_erro << "Ainda sendo gravado, fica para a próxima execução: " << TextoSeguroTerminal(e) << Qt::endl;
    if (m_prontos.isEmpty()) {
        m_saida << "Nenhum arquivo a importar em " << TextoSeguroTerminal(m_parametros.pasta) << '.' << Qt::endl;
        relatar({}, m_emGravacao);
        return SaidaLote::Sucesso;
    }
    return std::nullopt;
}

// Moves the file into the subfolder, created when missing, under the first free name, and returns
// in destino that target path without its extension so callers can append the extension or a
// companion suffix.
bool ImportacaoPasta::mover(const ArquivoPasta& arquivo, const QString& subpasta, const QStringList& sufixosAcompanhantes,
                            QString* destino, QString* erro)
{
    const QDir dir(QDir(m_parametros.pasta).filePath(subpasta));
    if (!dir.exists() && !QDir().mkpath(dir.path())) {
        *erro = QStringLiteral("não foi possível criar a pasta %1").arg(dir.path());
        return false;
    }
    // A partner who sends the same name every night: earlier files are
    // kept, the new one gets a number.
    const QString base = semExtensao(arquivo.nome);
    const QString extensao = arquivo.nome.mid(base.size());
    // Example: moving pontos.txt with .motivo.txt among the suffixes into a subfolder holding
    // pontos.txt and pontos-2.motivo.txt rejects n=1 and n=2 and gives pontos-3.txt, its
    // companions being pontos-3.motivo.txt and so on.
    for (int n = 1; n < 10000; ++n) {
        const QString candidato = n == 1 ? base : QStringLiteral("%1-%2").arg(base).arg(n);
        const QString caminho = dir.filePath(candidato + extensao);
        bool livre = !QFileInfo::exists(caminho);
        for (const QString& sufixo : sufixosAcompanhantes)
            livre = livre && !QFileInfo::exists(dir.filePath(candidato + sufixo));
        if (!livre)
            continue;
        // Qt does not replace an existing file on rename.
        QFile f(arquivo.caminho);
        if (!f.rename(caminho)) {
            *erro = QStringLiteral("não foi possível movê-lo para %1: %2").arg(caminho, f.errorString());
            return false;
        }
        *destino = dir.filePath(candidato);
        return true;
    }
    *erro = QStringLiteral("não há nome livre em %1").arg(dir.path());
    return false;
}

// Imports m_prontos in order through importar and returns the worst exit code seen; ficaram starts
// with the files preparar set aside.
int ImportacaoPasta::executar(const ImportarArquivoPasta& importar)
{
    int situacao = SaidaLote::Sucesso;
    QStringList relato;
    QStringList ficaram = m_emGravacao;
    for (qsizetype i = 0; i < m_prontos.size(); ++i) {
        const ArquivoPasta& lido = m_prontos[i];
        // The folder was read before the login; a file may have changed
        // or gone since.
        const std::optional<ArquivoPasta> antes = estado(lido.caminho);
        if (!antes) {
            m_erro << "Saiu da pasta antes de ser importado: " << TextoSeguroTerminal(lido.nome) << Qt::endl;
            continue;
        }
        QString motivo;
        // A size or time that differs from the listing means the file was rewritten since; it
        // waits like one still being written, and the short-circuit keeps this first reason.
        if (antes->tamanho != lido.tamanho || antes->modificado != lido.modificado)
            motivo = QStringLiteral("mudou desde a leitura da pasta");
        if (!motivo.isEmpty() || aindaEmGravacao(*antes, &motivo)) {
            ficaram << QStringLiteral("%1 (%2)").arg(lido.nome, motivo);
            m_erro << "Ainda sendo gravado, fica para a próxima execução: " << TextoSeguroTerminal(lido.nome) << " ("
                   << motivo << ')' << Qt::endl;
            continue;
        }

        m_saida << Qt::endl << "Arquivo da pasta: " << TextoSeguroTerminal(lido.nome) << Qt::endl;
        const QDateTime inicio = QDateTime::currentDateTime();
        Derivacao derivacaoSaida(m_saida);
        Derivacao derivacaoErro(m_erro);
        ResultadoArquivoPasta r;
        {
            QTextStream saida(&derivacaoSaida);
            QTextStream erro(&derivacaoErro);
            r = importar(antes->caminho, saida, erro);
            saida.flush();
            erro.flush();
        }
        // Example: codes 1 with a database failure give pior(1, 2) = 2. This file stays for
        // --retomar and the loop stops, the later files listed as not tried.
        if (r.falhaBanco) {
            situacao = pior(situacao, pior(r.codigo, SaidaLote::Falha));
            m_erro << "A importação de " << TextoSeguroTerminal(lido.nome)
                   << " parou numa falha do banco de dados: o arquivo fica na pasta (a próxima execução, com --retomar, "
                      "continua de onde parou) e os arquivos seguintes não foram tentados."
                   << Qt::endl;
            ficaram << QStringLiteral("%1 (parou numa falha do banco de dados)").arg(lido.nome);
            for (qsizetype j = i + 1; j < m_prontos.size(); ++j)
                ficaram << QStringLiteral("%1 (não tentado)").arg(m_prontos[j].nome);
            break;
        }
        int codigo = r.codigo;
        QString aviso;
        // Example: an import that returned Ocorrencias (1) on a file written to meanwhile ends
        // with Falha (2), so it goes to the Falhou subfolder with the warning in its .motivo.txt.
        const std::optional<ArquivoPasta> depois = estado(antes->caminho);
        if (!depois || depois->tamanho != antes->tamanho || depois->modificado != antes->modificado) {
            // What was imported is what was read; the rest is for a person
            // to look at, not for the next run to import all over again.
            aviso = QStringLiteral("O arquivo mudou enquanto era importado: o que foi importado é o conteúdo lido; "
                                   "confira-o antes de importá-lo de novo.");
            codigo = pior(codigo, SaidaLote::Falha);
            if (!depois) {
                m_erro << TextoSeguroTerminal(lido.nome) << " saiu da pasta durante a importação." << Qt::endl;
                situacao = pior(situacao, codigo);
                continue;
            }
        }

        if (m_parametros.simular) {
            // Nothing was written: the file waits for its import.
            situacao = pior(situacao, codigo);
            relato << QStringLiteral("%1 (simulado, fica na pasta)").arg(lido.nome);
            continue;
        }
        // Sucesso goes to Importados, Ocorrencias to ComOcorrencias, any other code to Falhou with
        // a .motivo.txt; the suffixes given to mover are exactly the companions written below, so
        // their names are free as well.
        QString subpasta = SubpastaEntrada::Importados;
        QStringList sufixos;
        const bool comLog = r.ocorrencias > 0 && !r.log.isEmpty() && QFileInfo::exists(r.log);
        if (codigo == SaidaLote::Ocorrencias) {
            subpasta = SubpastaEntrada::ComOcorrencias;
        } else if (codigo != SaidaLote::Sucesso) {
            subpasta = SubpastaEntrada::Falhou;
            sufixos << SufixoMotivo;
        }
        if (comLog)
            sufixos << SufixoLog;
        if (!r.inconsistencias.isEmpty())
            sufixos << SufixoInconsistencias;

        QString destino;
        QString falha;
        if (!mover(*depois, subpasta, sufixos, &destino, &falha)) {
            m_erro << "Não foi possível mover " << TextoSeguroTerminal(lido.nome) << ": " << TextoSeguroTerminal(falha) << '.'
                   << Qt::endl;
            situacao = pior(situacao, pior(codigo, SaidaLote::Falha));
            ficaram << QStringLiteral("%1 (não pôde ser movido)").arg(lido.nome);
            continue;
        }
        situacao = pior(situacao, codigo);
        // Example: destino <pasta>/X/pontos-2 with lido.nome pontos.TXT gives the summary line
        // X/pontos-2.TXT.
        const QString relativo = QDir(m_parametros.pasta).relativeFilePath(destino);
        QString linhaRelato = QStringLiteral("%1%2").arg(relativo, lido.nome.mid(semExtensao(lido.nome).size()));
        // A companion that fails raises the status to at least Falha but leaves the file moved;
        // only companions actually written join the file's summary line.
        const auto acompanhante = [&](const QString& sufixo, const QByteArray& conteudo, const QString& copiaDe) {
            QString e;
            const bool ok = copiaDe.isEmpty() ? gravarNovo(destino + sufixo, conteudo, &e) : copiarNovo(copiaDe, destino + sufixo, &e);
            if (!ok) {
                m_erro << "Ao mover " << TextoSeguroTerminal(lido.nome) << ": " << TextoSeguroTerminal(e) << '.' << Qt::endl;
                situacao = pior(situacao, SaidaLote::Falha);
                return;
            }
            linhaRelato += QStringLiteral(", %1").arg(relativo + sufixo);
        };
        if (comLog)
            acompanhante(SufixoLog, {}, r.log);
        if (!r.inconsistencias.isEmpty()) {
            // As the occurrence logs: Windows-1252, tab-separated, CR LF.
            QByteArray texto = CodificarCp1252(QStringLiteral("Situação\tMatricula\tCódigo\tNome")) + "\r\n";
            for (const QString& linha : r.inconsistencias)
                texto += CodificarCp1252(linha) + "\r\n";
            acompanhante(SufixoInconsistencias, texto, {});
        }
        // The motive file holds a header with the start time, the change warning if any, then this
        // file's stderr and stdout with redrawn bars and colour codes stripped.
        if (sufixos.contains(SufixoMotivo)) {
            QString texto = QStringLiteral("Importação de %1 em %2 (importa-conveniado-lote --pasta-entrada):\n\n")
                                .arg(lido.nome, inicio.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
            if (!aviso.isEmpty())
                texto += aviso + QStringLiteral("\n\n");
            texto += TextoSemControlesDeTerminal(QString::fromUtf8(derivacaoErro.gravado()));
            if (!texto.endsWith(u'\n'))
                texto += u'\n';
            texto += u'\n' + TextoSemControlesDeTerminal(QString::fromUtf8(derivacaoSaida.gravado()));
            acompanhante(SufixoMotivo, texto.toUtf8(), {});
        }
        if (!aviso.isEmpty())
            m_erro << aviso << Qt::endl;
        relato << linhaRelato;
    }

    m_saida << Qt::endl << "Pasta de entrada: " << TextoSeguroTerminal(m_parametros.pasta) << Qt::endl;
    relatar(relato, ficaram);
    return situacao;
}

// Each text passes through TextoSeguroTerminal, as file names come straight from the folder and
// may hold control characters.
void ImportacaoPasta::relatar(const QStringList& movidos, const QStringList& ficaram)
{
    for (const QString& m : movidos)
        m_saida << "  " << TextoSeguroTerminal(m) << Qt::endl;
    for (const QString& f : ficaram)
        m_saida << "  Fica para a próxima execução: " << TextoSeguroTerminal(f) << Qt::endl;
}

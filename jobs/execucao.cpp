#include "jobs/execucao.h"

#include "db/configuracao.h"
#include "db/erro.h"
#include "db/estado.h"
#include "db/logsistema.h"
#include "db/operador.h"
#include "db/cp1252.h"
#include "db/sql.h"
#include "jobs/logocorrencia.h"
#include "services/trataerro.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sys/stat.h>

namespace {
constexpr qsizetype TamanhoBloco = 256 * 1024;
// A deadlock's victim runs its line again this many times before the run
// stops on it.
constexpr int TentativasImpasse = 10;
ObservadorExecucao g_observador = nullptr;

void notificar(PontoExecucao ponto, qint64 linha)
{
    if (g_observador)
        g_observador(ponto, linha);
}

// The failure of the look-up that stopped the running line: the frame
// offers to run the line again while it is still the pending failure once
// the line is undone.
ErroPendente g_falhaConsulta;
}

void DefinirObservadorExecucao(ObservadorExecucao observador)
{
    g_observador = observador;
}

bool FalhaNaConsulta(const ResultadoBusca& resultado)
{
    Err() = resultado.erro();
    return FalhaNaConsulta();
}

bool FalhaNaConsulta()
{
    g_falhaConsulta = Err();
    return false;
}

// ---------------------------------------------------------------------------
// LeitorLinhas

bool LeitorLinhas::abrir(const QString& caminho)
{
    fechar();
    m_caminho = caminho;
    m_arquivo.setFileName(caminho);
    if (!m_arquivo.open(QIODevice::ReadOnly)) {
        Err().definir(CodigoErro::FalhaArquivo, QStringLiteral("Arquivo de importação"),
                      QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(caminho, m_arquivo.errorString()));
        m_falhou = true;
        return false;
    }
    return true;
}

void LeitorLinhas::fechar()
{
    if (m_arquivo.isOpen())
        m_arquivo.close();
    m_buffer.clear();
    m_pos = 0;
    m_fimArquivo = false;
    m_falhou = false;
    m_inicioVisto = false;
    m_linhaLonga = false;
}

bool LeitorLinhas::encher()
{
    // Keep the unread tail and append the next block after it.
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    const qsizetype antes = m_buffer.size();
    m_buffer.resize(antes + TamanhoBloco);
    const qint64 lidos = m_arquivo.read(m_buffer.data() + antes, TamanhoBloco);
    if (lidos < 0) {
        m_buffer.resize(antes);
        m_falhou = true;
        m_fimArquivo = true;
        Err().definir(CodigoErro::FalhaArquivo, QStringLiteral("Arquivo de importação"),
                      QStringLiteral("Falha ao ler o arquivo %1: %2").arg(m_caminho, m_arquivo.errorString()));
        return false;
    }
    m_buffer.resize(antes + lidos);
    if (lidos == 0)
        m_fimArquivo = true;
    return lidos > 0;
}

bool LeitorLinhas::proximoTrecho(const char*& inicio, qsizetype& tamanho)
{
    m_linhaLonga = false;
    if (m_falhou || !m_arquivo.isOpen())
        return false;
    if (!m_inicioVisto) {
        // A UTF-8 byte-order mark in front of the first line is not part of
        // its first field.
        while (m_buffer.size() - m_pos < 3 && !m_fimArquivo && !m_falhou)
            encher();
        if (m_falhou)
            return false;
        if (m_buffer.mid(m_pos, 3) == QByteArrayLiteral("\xEF\xBB\xBF"))
            m_pos += 3;
        m_inicioVisto = true;
    }
    qsizetype busca = m_pos;
    for (;;) {
        const char* dados = m_buffer.constData();
        const qsizetype fim = m_buffer.size();
        qsizetype i = busca;
        while (i < fim && dados[i] != '\r' && dados[i] != '\n')
            ++i;
        if (i < fim) {
            // A CR at the very end of the block may be the first half of a
            // CR LF: read on before deciding.
            if (dados[i] == '\r' && i + 1 == fim && !m_fimArquivo) {
                const qsizetype desloc = m_pos;
                encher();
                if (m_falhou)
                    return false;
                busca = i - desloc;
                continue;
            }
            // An over-long line is handed over empty, flagged.
            inicio = m_linhaLonga ? dados + i : dados + m_pos;
            tamanho = m_linhaLonga ? 0 : i - m_pos;
            if (!m_linhaLonga && tamanho > LimiteLinha) {
                m_linhaLonga = true;
                inicio = dados + i;
                tamanho = 0;
            }
            qsizetype proximo = i + 1;
            if (dados[i] == '\r' && proximo < fim && dados[proximo] == '\n')
                ++proximo;
            m_pos = proximo;
            return true;
        }
        if (!m_linhaLonga && fim - m_pos > LimiteLinha)
            m_linhaLonga = true;
        if (m_linhaLonga) {
            // Nothing of a line past the limit is kept: a file of one line
            // of gigabytes reads in the memory of one block.
            m_pos = fim;
        }
        if (m_fimArquivo) {
            if (m_pos < fim || m_linhaLonga) {
                inicio = dados + fim;
                tamanho = m_linhaLonga ? 0 : fim - m_pos;
                if (!m_linhaLonga)
                    inicio = dados + m_pos;
                m_pos = fim;
                return true;
            }
            return false;
        }
        const qsizetype desloc = m_pos;
        encher();
        if (m_falhou)
            return false;
        busca = fim - desloc;
    }
}

bool LeitorLinhas::proxima(QString& linha)
{
    const char* inicio = nullptr;
    qsizetype tamanho = 0;
    if (!proximoTrecho(inicio, tamanho))
        return false;
    linha = m_utf8 ? QString::fromUtf8(inicio, tamanho) : DecodificarCp1252(QByteArray::fromRawData(inicio, tamanho));
    return true;
}

bool LeitorLinhas::pular()
{
    const char* inicio = nullptr;
    qsizetype tamanho = 0;
    return proximoTrecho(inicio, tamanho);
}

// ---------------------------------------------------------------------------
// What a file is

namespace {

// How many bytes at the end of `p` begin a UTF-8 sequence that the next
// block completes; -1 when the bytes are not UTF-8 (overlong forms,
// surrogates and values past U+10FFFF included). `naoAscii` is set on the
// first sequence of more than one byte.
qsizetype verificarUtf8(const unsigned char* p, qsizetype n, bool fim, bool& naoAscii)
{
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int tamanho = 0;
        unsigned char min = 0x80, max = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            tamanho = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            tamanho = 3;
            if (c == 0xE0)
                min = 0xA0;
            else if (c == 0xED)
                max = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            tamanho = 4;
            if (c == 0xF0)
                min = 0x90;
            else if (c == 0xF4)
                max = 0x8F;
        } else {
            return -1;
        }
        for (int k = 1; k < tamanho; ++k) {
            if (i + k >= n)
                return fim ? -1 : n - i;
            const unsigned char d = p[i + k];
            if (k == 1 ? (d < min || d > max) : (d < 0x80 || d > 0xBF))
                return -1;
        }
        naoAscii = true;
        i += tamanho;
    }
    return 0;
}

// The file's start, for the encodings whose text is full of NUL bytes.
QString unicodeLargo(const QByteArray& inicio)
{
    if (inicio.startsWith(QByteArrayLiteral("\xFF\xFE\x00\x00")))
        return QStringLiteral("UTF-32 LE");
    if (inicio.startsWith(QByteArrayLiteral("\x00\x00\xFE\xFF")))
        return QStringLiteral("UTF-32 BE");
    if (inicio.startsWith(QByteArrayLiteral("\xFF\xFE")))
        return QStringLiteral("UTF-16 LE");
    if (inicio.startsWith(QByteArrayLiteral("\xFE\xFF")))
        return QStringLiteral("UTF-16 BE");
    // Without a mark: NUL bytes in most lines, and many of them (every
    // other byte of text in a Latin script). A NUL in a line or two of a
    // Windows-1252 file is that line's problem, not the file's.
    qsizetype linhas = 0;
    qsizetype comNul = 0;
    qsizetype pares = 0;
    qsizetype impares = 0;
    qsizetype ini = 0;
    while (ini < inicio.size()) {
        qsizetype fim = inicio.indexOf('\n', ini);
        if (fim < 0)
            fim = inicio.size();
        ++linhas;
        bool nul = false;
        for (qsizetype i = ini; i < fim; ++i) {
            if (inicio[i] == '\0') {
                nul = true;
                ++(i % 2 ? impares : pares);
            }
        }
        comNul += nul ? 1 : 0;
        ini = fim + 1;
    }
    if (linhas == 0 || comNul * 2 <= linhas || (pares + impares) * 4 < inicio.size())
        return {};
    // ASCII text in UTF-16 LE has its NUL bytes at the odd offsets.
    return impares >= pares ? QStringLiteral("UTF-16 LE") : QStringLiteral("UTF-16 BE");
}

} // namespace

QString TipoArquivoNaoComum(const QString& caminho)
{
    struct stat st {};
    if (::stat(QFile::encodeName(caminho).constData(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))
        return {};
    if (S_ISCHR(st.st_mode))
        return QStringLiteral("dispositivo de caracteres");
    if (S_ISBLK(st.st_mode))
        return QStringLiteral("dispositivo de blocos");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("FIFO");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("soquete");
    return QStringLiteral("arquivo especial");
}

QString TextoArquivoNaoComum(const QString& caminho, const QString& tipo)
{
    return QStringLiteral("%1 não é um arquivo comum (%2).").arg(caminho, tipo);
}

QString TextoUnicodeLargo(const QString& caminho, const QString& codificacao)
{
    return QStringLiteral("O arquivo %1 está codificado em %2 (\"texto Unicode\") e não pode ser importado: "
                          "salve-o como texto em Windows-1252 (ANSI) ou UTF-8 e importe-o de novo.")
        .arg(caminho, codificacao);
}

ExameArquivo ExaminarArquivo(const QString& caminho, bool comHash)
{
    ExameArquivo e;
    // Reading a device or a FIFO would never end (or wait for a writer).
    e.naoComum = TipoArquivoNaoComum(caminho);
    if (!e.naoComum.isEmpty()) {
        Err().definir(CodigoErro::FalhaArquivo, QStringLiteral("Arquivo de importação"), TextoArquivoNaoComum(caminho, e.naoComum));
        return e;
    }
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) {
        Err().definir(CodigoErro::FalhaArquivo, QStringLiteral("Arquivo de importação"),
                      QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(caminho, f.errorString()));
        return e;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray bloco;
    QByteArray pendente; // the start of a sequence the next block completes
    bool utf8Valido = true;
    bool naoAscii = false;
    bool primeiro = true;
    for (;;) {
        bloco.resize(TamanhoBloco);
        const qint64 lidos = f.read(bloco.data(), TamanhoBloco);
        if (lidos < 0) {
            Err().definir(CodigoErro::FalhaArquivo, QStringLiteral("Arquivo de importação"),
                          QStringLiteral("Falha ao ler o arquivo %1: %2").arg(caminho, f.errorString()));
            return e;
        }
        bloco.resize(lidos);
        e.tamanho += lidos;
        if (comHash)
            hash.addData(bloco);
        if (primeiro) {
            primeiro = false;
            e.unicodeLargo = unicodeLargo(bloco.left(64 * 1024));
            if (!e.unicodeLargo.isEmpty())
                break;
            if (bloco.startsWith(QByteArrayLiteral("\xEF\xBB\xBF")))
                naoAscii = true;
        }
        if (utf8Valido) {
            const QByteArray dados = pendente + bloco;
            const qsizetype resto = verificarUtf8(reinterpret_cast<const unsigned char*>(dados.constData()), dados.size(),
                                                  lidos == 0, naoAscii);
            utf8Valido = resto >= 0;
            pendente = utf8Valido ? dados.right(resto) : QByteArray();
        }
        if (lidos == 0)
            break;
        // Without a hash to finish, an answer already known ends the reading.
        if (!comHash && !utf8Valido)
            break;
    }
    e.aberto = true;
    e.utf8 = utf8Valido && naoAscii && e.unicodeLargo.isEmpty();
    if (comHash)
        e.hash = QString::fromLatin1(hash.result().toHex());
    if (!comHash || !e.unicodeLargo.isEmpty())
        e.tamanho = f.size();
    return e;
}

qint64 ContarLinhas(const QString& caminho)
{
    LeitorLinhas leitor;
    if (!leitor.abrir(caminho))
        return -1;
    qint64 n = 0;
    while (leitor.pular())
        ++n;
    if (leitor.falhou())
        return -1;
    return n;
}

// ---------------------------------------------------------------------------
// Labels

QString TextoLinha(qint64 numero)
{
    return QStringLiteral("Linha: ") + QString::number(numero).rightJustified(2, u'0');
}

QString TextoImportadoPorOutraEstacao(const QString& arquivo)
{
    return QStringLiteral("O arquivo %1 começou a ser importado por outra estação neste momento; não foi importado outra vez.")
        .arg(arquivo);
}

QString TextoLinhaLonga()
{
    return QStringLiteral("Linha com mais de %1 caracteres: não importada").arg(LeitorLinhas::LimiteLinha);
}

QString TextoCaractereControle(int campo, char16_t caractere)
{
    return QStringLiteral("Campo %1 com caractere de controle 0x%2: linha não importada")
        .arg(campo)
        .arg(QString::number(uint(caractere), 16).toUpper().rightJustified(2, u'0'));
}

QString TextoArquivo(int concluidos, int total, const QString& nome)
{
    return QStringLiteral("Arquivo ") + QString::number(concluidos) + QStringLiteral(" de ") + QString::number(total)
        + QStringLiteral(" Arq:") + nome;
}

// ---------------------------------------------------------------------------
// ExecucaoImportacao

ExecucaoImportacao::ExecucaoImportacao(const OpcoesImportacao& opcoes, EstadoExecucao& estado, PainelImportacao& painel,
                                       Configuracao configuracao)
    : m_opcoes(opcoes), m_estado(estado), m_painel(painel),
      m_acompanhamento(dynamic_cast<AcompanhamentoExecucao*>(&painel)), m_cfg(std::move(configuracao))
{
}

QString ExecucaoImportacao::limpar(const QString& linha, LimpezaLinha limpeza)
{
    if (limpeza == LimpezaLinha::Nenhuma)
        return linha;
    // Only blanks are trimmed here, not tabs: a tab before a blank at the
    // start of a line leaves that blank once the tabs are deleted.
    qsizetype ini = 0;
    qsizetype fim = linha.size();
    while (ini < fim && linha[ini] == u' ')
        ++ini;
    while (fim > ini && linha[fim - 1] == u' ')
        --fim;
    QString r = linha.mid(ini, fim - ini);
    if (limpeza == LimpezaLinha::AparaRemoveTabulacoes) {
        if (r.contains(u'\t'))
            r.remove(u'\t');
    } else if (r.contains(QStringLiteral("  "))) {
        r.replace(QStringLiteral("  "), QString());
    }
    return r;
}

namespace {

// The occurrence of a line holding a control character other than TAB
// (TAB is a blank to every job); empty when it holds none.
QString recusaCaracteres(const QString& texto, QChar separador)
{
    int campo = 1;
    for (const QChar c : texto) {
        if (c == separador)
            ++campo;
        else if (c != u'\t' && (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F)))
            return TextoCaractereControle(campo, c.unicode());
    }
    return {};
}

} // namespace

QString ExecucaoImportacao::caminhoArquivo(const QString& nome) const
{
    if (QDir::isAbsolutePath(nome) || m_opcoes.pasta.isEmpty())
        return nome;
    QString pasta = m_opcoes.pasta;
    if (pasta.endsWith(u'/') || pasta.endsWith(u'\\'))
        pasta.chop(1);
    return pasta + u'/' + nome;
}

void ExecucaoImportacao::mostrarLinha(qint64 numero)
{
    m_painel.definirLinha(TextoLinha(numero));
    ProcessarEventos();
}

bool ExecucaoImportacao::iniciar()
{
    MouseOcupado();
    m_caminhoLog = PastaAplicacao() + u'/' + (m_opcoes.simular ? NomeLogSimulacao(m_cfg.arquivoLog) : m_cfg.arquivoLog);
    m_resumo.caminhoLog = m_caminhoLog;
    if (m_cfg.gravarArquivoLog)
        m_estado.ArquivoLog = m_caminhoLog;
    // A run that resumes an interrupted file keeps the log of its first
    // part; a run whose every file the journal refused touches no log (the
    // log is the last import's, which the operator may not have read yet).
    const PlanoArquivo* retomado = nullptr;
    bool todosRecusados = !m_planos.isEmpty();
    for (const PlanoArquivo& p : std::as_const(m_planos)) {
        if (p.decisao == DecisaoRepeticao::Retomar && (!retomado || p.idDiario > retomado->idDiario))
            retomado = &p;
        todosRecusados = todosRecusados && p.conhecido && p.decisao == DecisaoRepeticao::Recusar;
    }
    if (retomado) {
        // The log goes back to where it stood at the interrupted file's last
        // commit: what the lines after it logged is logged again when they
        // run again. Not when a later import of this kind has made the log
        // over since (its length would say nothing of this log).
        if (retomado->tamanhoLog >= 0) {
            bool falhou = false;
            const qint64 ultima = m_diario.ultimaEntrada(m_cfg.arquivoLog, &falhou);
            if (Global().Conexao.falhaGrave()) {
                Err() = Global().Conexao.ultimaFalhaGrave();
                return false;
            }
            // Unread, it is not "another import made the log over": the
            // log would keep the occurrences its lines are about to log again.
            if (falhou)
                return false;
            if (ultima == retomado->idDiario && !cortarLog(retomado->tamanhoLog))
                return false;
        }
    } else if (!todosRecusados && QFileInfo::exists(m_caminhoLog) && !QFile::remove(m_caminhoLog)) {
        Err().definir(CodigoErro::FalhaArquivo, QStringLiteral("Log de ocorrências"),
                      QStringLiteral("Não foi possível apagar o log de ocorrências %1").arg(m_caminhoLog));
        return false;
    }
    m_maximo = 0;
    m_valor = 0;
    if (m_cfg.progresso == ProgressoExecucao::PorArquivo) {
        m_maximo = m_opcoes.arquivos.size();
        m_painel.definirProgressoMaximo(m_maximo);
    }
    m_painel.definirProgressoValor(0);
    return true;
}

bool ExecucaoImportacao::executar(const AoLerLinha& aoLerLinha)
{
    ConexaoBanco& conexao = Global().Conexao;
    const bool ensaioAntes = conexao.ensaio();
    conexao.definirEnsaio(m_opcoes.simular);
    IniciarContagemDesfechos();
    const bool ok = rodarExecucao(aoLerLinha);
    conexao.definirEnsaio(ensaioAntes);
    return ok;
}

bool ExecucaoImportacao::rodarExecucao(const AoLerLinha& aoLerLinha)
{
    m_resumo = {};
    m_resumo.simulacao = m_opcoes.simular;
    m_encerrada = false;
    m_encerramentoTrabalhoFeito = false;
    m_falhaJaTratada = false;
    m_ocorrenciasInicio = OcorrenciasGravadas();
    // An earlier run that stopped on the database leaves its failure on the
    // connection; this run finds out for itself whether it still holds.
    Global().Conexao.limparFalhaGrave();
    if (!decidirArquivos()) {
        falhar();
        return false;
    }
    notificar(PontoExecucao::Decididos, 0);
    if (!iniciar() || (m_aoIniciarExecucao && !m_aoIniciarExecucao())) {
        falhar();
        return false;
    }
    limparGrupo();
    m_agrupar = m_cfg.linhasAgrupadas && Global().Conexao.estaAberta() && Global().Conexao.linhasPorTransacao() > 1;
    ReterOcorrencias(m_agrupar);
    for (int i = 0; i < m_opcoes.arquivos.size(); ++i) {
        if (!processarArquivo(i, aoLerLinha)) {
            falhar();
            return false;
        }
    }
    if (!encerrarTrabalho(false)) {
        falhar();
        return false;
    }
    encerrar(false);
    return true;
}

bool ExecucaoImportacao::decidirArquivos()
{
    m_planos.clear();
    m_planos.resize(m_opcoes.arquivos.size());
    // Every file is looked at before the first line of any is read: one
    // the frame cannot read as lines of text stops the run before it has
    // changed anything.
    for (qsizetype i = 0; i < m_opcoes.arquivos.size(); ++i) {
        PlanoArquivo& plano = m_planos[i];
        const QString caminho = caminhoArquivo(m_opcoes.arquivos[i]);
        const ExameArquivo exame = ExaminarArquivo(caminho, usaDiario());
        if (!exame.naoComum.isEmpty())
            return false;
        if (!exame.unicodeLargo.isEmpty()) {
            Err().definir(CodigoErro::FalhaArquivo, QStringLiteral("Arquivo de importação"),
                          TextoUnicodeLargo(caminho, exame.unicodeLargo));
            return false;
        }
        if (!exame.aberto) {
            // Without the journal, the reading reports it when it gets there.
            if (usaDiario())
                return false;
            Err().limpar();
            continue;
        }
        plano.hash = exame.hash;
        plano.tamanho = exame.tamanho;
        plano.vazio = exame.tamanho == 0;
        plano.utf8 = exame.utf8;
    }
    if (!usaDiario())
        return true;
    if (!m_diario.preparar())
        return false;
    const QString tipo = m_cfg.arquivoLog;
    QStringList vistosNaExecucao;
    for (qsizetype i = 0; i < m_opcoes.arquivos.size(); ++i) {
        PlanoArquivo& plano = m_planos[i];
        // Nothing to import, nor to journal: an empty file is no import
        // (and one empty file is not "the same" as another imported before).
        if (plano.vazio)
            continue;
        plano.conhecido = true;
        std::optional<SituacaoDiario> situacao;
        const QString chave = plano.hash + u':' + QString::number(plano.tamanho);
        if (vistosNaExecucao.contains(chave)) {
            // The same content twice in one run: the second would credit
            // everything again.
            SituacaoDiario s;
            s.tipo = tipo;
            s.situacao = Diario::Concluido;
            situacao = s;
        } else {
            bool ok = false;
            situacao = m_diario.ultimo(tipo, plano.hash, plano.tamanho, &ok);
            if (!ok) {
                if (Global().Conexao.falhaGrave())
                    Err() = Global().Conexao.ultimaFalhaGrave();
                return false;
            }
        }
        vistosNaExecucao << chave;
        if (!situacao)
            continue;
        plano.idVisto = situacao->id;
        DecisaoRepeticao d = m_opcoes.decidirRepeticao ? m_opcoes.decidirRepeticao(m_opcoes.arquivos[i], *situacao)
                                                        : DecisaoRepeticao::Recusar;
        // Only an import that did not finish can be resumed.
        if (d == DecisaoRepeticao::Retomar && (situacao->situacao == Diario::Concluido || situacao->id == 0))
            d = DecisaoRepeticao::Recusar;
        plano.decisao = d;
        if (d == DecisaoRepeticao::Retomar) {
            plano.idDiario = situacao->id;
            plano.linhaInicial = situacao->ultimaLinha;
            plano.tamanhoLog = situacao->tamanhoLog;
        }
    }
    return true;
}

void ExecucaoImportacao::desfazerTudo()
{
    DescartarDesfechos();
    ConexaoBanco& conexao = Global().Conexao;
    const ErroPendente pendente = Err();
    while (conexao.emTransacao())
        conexao.desfazerTransacao();
    Err() = pendente;
}

bool ExecucaoImportacao::chamarTrabalho(LinhaEntrada& linha, const AoLerLinha& aoLerLinha)
{
    if (linha.recusa.isEmpty())
        return aoLerLinha(linha);
    return m_cfg.aoLinhaRecusada(linha, linha.recusa);
}

qint64 ExecucaoImportacao::tamanhoLog() const
{
    return QFileInfo(m_caminhoLog).size();
}

bool ExecucaoImportacao::cortarLog(qint64 tamanho)
{
    if (tamanho < 0 || tamanhoLog() <= tamanho)
        return true;
    QFile log(m_caminhoLog);
    if (log.resize(tamanho))
        return true;
    Err().definir(CodigoErro::FalhaArquivo, QStringLiteral("Log de ocorrências"),
                  QStringLiteral("Não foi possível cortar o log de ocorrências %1 de volta a %2 bytes: %3")
                      .arg(m_caminhoLog)
                      .arg(tamanho)
                      .arg(log.errorString()));
    return false;
}

bool ExecucaoImportacao::novaTentativa(int& tentativas)
{
    // The transaction the server chose as a deadlock's victim is undone
    // (its locks released, so the other session finishes), and after a
    // short wait, a little different each time, the work runs again.
    ConexaoBanco& conexao = Global().Conexao;
    const ErroPendente impasse = conexao.ultimoImpasse();
    desfazerTudo();
    conexao.limparImpasse();
    if (++tentativas > TentativasImpasse) {
        Err() = impasse;
        return false;
    }
    Aguarda(0.02 * tentativas + QRandomGenerator::global()->bounded(50) / 1000.0);
    return true;
}

bool ExecucaoImportacao::rodarLinha(LinhaEntrada& linha, const AoLerLinha& aoLerLinha)
{
    // Each line is one transaction of the run's own, with the journal's
    // mark inside it: the line and the mark are in the database together or
    // not at all. A job's own transaction nests inside as a savepoint.
    ConexaoBanco& conexao = Global().Conexao;
    // Without a database (the frame's own tests) there is nothing to wrap.
    if (!conexao.estaAberta())
        return chamarTrabalho(linha, aoLerLinha);
    if (!conexao.iniciarTransacao())
        return false;
    const int nivel = conexao.nivelTransacao();
    bool ok = chamarTrabalho(linha, aoLerLinha);
    if (ok && conexao.nivelTransacao() != nivel) {
        Err().definir(CodigoErro::ComandoRejeitado, QStringLiteral("Importação"),
                      QStringLiteral("A linha %1 deixou uma transação aberta.").arg(linha.numero));
        ok = false;
    }
    if (ok && !conexao.falhaGrave() && !conexao.vitimaImpasse()) {
        // The log's length goes with the mark: a resume cuts the log back
        // to it, so the occurrence of a line whose commit never came is
        // not there twice.
        notificar(PontoExecucao::LogGravado, linha.numero);
        const qint64 tamanho = tamanhoLog();
        if (m_diario.marcar(linha.numero, tamanho) && conexao.confirmarTransacao()) {
            ConfirmarDesfechos();
            m_tamanhoLogConfirmado = tamanho;
            notificar(PontoExecucao::Confirmada, linha.numero);
            return true;
        }
    }
    desfazerTudo();
    return false;
}

bool ExecucaoImportacao::reconectar()
{
    // The database failed, not the line: stop here, and let the operator
    // put the database back and carry on from this same line. Jobs that
    // keep things on the connection for the whole run (a temporary table)
    // cannot go on over a new connection.
    ConexaoBanco& conexao = Global().Conexao;
    m_resumo.falhaBanco = true;
    Err() = conexao.ultimaFalhaGrave();
    const bool reconectavel = !m_aoIniciarExecucao && !m_aoEncerrarExecucao && !m_aoConcluirArquivo;
    if (!TrataErro(true, reconectavel, false)) {
        m_falhaJaTratada = true;
        return false;
    }
    conexao.fechar();
    conexao.limparFalhaGrave();
    if (!Conectar(conexao)) {
        m_falhaJaTratada = true;
        return false;
    }
    MouseOcupado();
    return true;
}

bool ExecucaoImportacao::consultaFalhouNaLinha() const
{
    const ErroPendente& e = Err();
    // A database that is gone, or that cannot be written, is the
    // reconnection's: its failure is not the look-up's.
    return g_falhaConsulta.existe() && e.numero == g_falhaConsulta.numero && e.origem == g_falhaConsulta.origem
        && e.descricao == g_falhaConsulta.descricao && !Global().Conexao.falhaGrave();
}

bool ExecucaoImportacao::repetirLinha()
{
    // The line is undone by now: nothing it wrote is held while the
    // operator decides.
    g_falhaConsulta.limpar();
    if (TrataErro(true, true, false))
        return true;
    m_falhaJaTratada = true;
    return false;
}

bool ExecucaoImportacao::linhaComReconexao(LinhaEntrada& linha, const AoLerLinha& aoLerLinha)
{
    if (m_agrupar)
        return linhaAgrupada(linha, aoLerLinha);
    ConexaoBanco& conexao = Global().Conexao;
    // The job may rewrite its fields: a line runs again as it was read.
    const LinhaEntrada lida = linha;
    int tentativas = 0;
    for (;;) {
        conexao.limparFalhaGrave();
        g_falhaConsulta.limpar();
        const qint64 antes = tamanhoLog();
        const bool ok = rodarLinha(linha, aoLerLinha);
        if (conexao.vitimaImpasse()) {
            // Run again, with what it logged before the deadlock taken back.
            if (!novaTentativa(tentativas) || !cortarLog(antes))
                return false;
            linha = lida;
            continue;
        }
        if (!ok && consultaFalhouNaLinha()) {
            if (!repetirLinha() || !cortarLog(antes))
                return false;
            linha = lida;
            continue;
        }
        if (!conexao.falhaGrave())
            return ok;
        if (!reconectar() || !cortarLog(antes))
            return false;
        linha = lida;
    }
}

// ---------------------------------------------------------------------------
// Grouped lines: one transaction for several lines, with the journal's mark
// of the group's last line inside it, and their occurrences held until just
// before the commit. Whatever ends a group early, the database holds whole
// lines only, the mark says which, and the log has their occurrences once.

ExecucaoImportacao::ResultadoFila ExecucaoImportacao::rodarFila(QList<LinhaEntrada>& fila, const AoLerLinha& aoLerLinha)
{
    ConexaoBanco& conexao = Global().Conexao;
    while (!fila.isEmpty()) {
        if (!conexao.emTransacao()) {
            if (!conexao.iniciarTransacao())
                return ResultadoFila::LinhaFalhou;
            m_relogioGrupo.start();
        }
        const int nivel = conexao.nivelTransacao();
        m_retidasDaLinha = OcorrenciasRetidas();
        // The job may rewrite its fields; the group keeps the line as read,
        // to run it again.
        LinhaEntrada linha = fila.front();
        bool ok = chamarTrabalho(linha, aoLerLinha);
        if (ok && conexao.nivelTransacao() != nivel) {
            Err().definir(CodigoErro::ComandoRejeitado, QStringLiteral("Importação"),
                          QStringLiteral("A linha %1 deixou uma transação aberta.").arg(linha.numero));
            ok = false;
        }
        if (!ok || conexao.falhaGrave() || conexao.vitimaImpasse())
            return ResultadoFila::LinhaFalhou;
        m_tamanhoGrupo += fila.front().texto.size();
        m_grupo.append(fila.takeFirst());
        m_ocorrenciasDoGrupo.append(m_retidasDaLinha);
        // The group's lines are held in memory to be run again: long lines
        // end it sooner.
        if ((m_grupo.size() >= conexao.linhasPorTransacao() || m_tamanhoGrupo >= TamanhoMaximoGrupo
             || m_relogioGrupo.elapsed() >= TempoMaximoGrupoMs)
            && !confirmarGrupo())
            return ResultadoFila::GrupoFalhou;
    }
    return ResultadoFila::Ok;
}

bool ExecucaoImportacao::confirmarGrupo()
{
    m_linhaSemLog = -1;
    // The occurrences go to the log before the commit: a line is never in
    // the database without them.
    const qsizetype retidas = OcorrenciasRetidas();
    if (!GravarOcorrencias(TirarOcorrenciasRetidas())) {
        // The log took none of them: the first line that had one is the
        // line that could not be logged.
        for (qsizetype i = 0; i < m_grupo.size() && m_linhaSemLog < 0; ++i)
            if (m_ocorrenciasDoGrupo.value(i + 1, retidas) > m_ocorrenciasDoGrupo[i])
                m_linhaSemLog = i;
        return false;
    }
    if (m_grupo.isEmpty())
        return true;
    notificar(PontoExecucao::LogGravado, m_grupo.last().numero);
    ConexaoBanco& conexao = Global().Conexao;
    // A transaction the server ended by itself would leave the lines after
    // that point in autocommit, and the mark with them: the group is undone
    // instead, and the run stops at its first line.
    if (const QString sql = conexao.dialeto().transacoesAbertas(); !sql.isEmpty()) {
        QVariant abertas;
        if (!conexao.consultarValor(sql, abertas))
            return false;
        if (abertas.toInt() < 1) {
            Err().definir(CodigoErro::ComandoRejeitado, QStringLiteral("Importação"),
                          QStringLiteral("O banco de dados desfez a transação das linhas %1 a %2.")
                              .arg(m_grupo.first().numero)
                              .arg(m_grupo.last().numero));
            return false;
        }
    }
    const qint64 tamanho = tamanhoLog();
    const qint64 ultima = m_grupo.last().numero;
    if (conexao.vitimaImpasse() || !m_diario.marcar(ultima, tamanho) || conexao.falhaGrave() || !conexao.confirmarTransacao())
        return false;
    ConfirmarDesfechos();
    m_tamanhoLogConfirmado = tamanho;
    limparGrupo();
    notificar(PontoExecucao::Confirmada, ultima);
    return true;
}

void ExecucaoImportacao::limparGrupo()
{
    m_tamanhoGrupo = 0;
    m_grupo.clear();
    m_ocorrenciasDoGrupo.clear();
}

void ExecucaoImportacao::abandonarGrupo()
{
    TirarOcorrenciasRetidas();
    desfazerTudo();
    limparGrupo();
}

bool ExecucaoImportacao::consultaFalhouNoGrupo(QList<LinhaEntrada>& fila, const AoLerLinha& aoLerLinha)
{
    // The lines before the one whose look-up failed go in without it, so
    // that the group holds nothing while the operator decides; "Repetir"
    // then runs that line again, at the head of a new group.
    ConexaoBanco& conexao = Global().Conexao;
    const ErroPendente erro = Err();
    const QList<OcorrenciaRetida> ocorrencias = TirarOcorrenciasRetidas(m_retidasDaLinha);
    QList<LinhaEntrada> antes = m_grupo;
    abandonarGrupo();
    if (!antes.isEmpty()) {
        conexao.limparFalhaGrave();
        if (rodarFila(antes, aoLerLinha) != ResultadoFila::Ok || !confirmarGrupo())
            return pararGrupo(antes + fila);
    }
    pararEm(fila.first().numero);
    Err() = erro;
    if (repetirLinha())
        return true;
    // Its own occurrences stay, as for any line that stops the run.
    if (!GravarOcorrencias(ocorrencias))
        return false;
    Err() = erro;
    return false;
}

void ExecucaoImportacao::pararEm(qint64 linha)
{
    // Lines from here on are not in the database: the label shows where a
    // new run has to start.
    m_resumo.linhaParada = linha;
    m_painel.definirLinha(TextoLinha(linha));
}

bool ExecucaoImportacao::fecharGrupo(const AoLerLinha& aoLerLinha)
{
    return !m_agrupar || confirmarGrupo() || grupoNaoConfirmado(aoLerLinha);
}

bool ExecucaoImportacao::grupoNaoConfirmado(const AoLerLinha& aoLerLinha, const QList<LinhaEntrada>& aindaNaoRodadas)
{
    // A log that took none of the group's occurrences fails the line that
    // had the first one; anything else undoes the group.
    if (m_linhaSemLog >= 0 && !Global().Conexao.falhaGrave())
        return falhaNoGrupo(m_linhaSemLog, {}, aoLerLinha);
    return pararGrupo(aindaNaoRodadas);
}

bool ExecucaoImportacao::pararGrupo(const QList<LinhaEntrada>& aindaNaoRodadas)
{
    // The run stops with the open group undone: the first line that is not
    // in the database is where it has to start again.
    ConexaoBanco& conexao = Global().Conexao;
    const ErroPendente pendente = conexao.falhaGrave() ? conexao.ultimaFalhaGrave() : Err();
    if (conexao.falhaGrave())
        m_resumo.falhaBanco = true;
    if (!m_grupo.isEmpty())
        pararEm(m_grupo.first().numero);
    else if (!aindaNaoRodadas.isEmpty())
        pararEm(aindaNaoRodadas.first().numero);
    abandonarGrupo();
    Err() = pendente;
    return false;
}

bool ExecucaoImportacao::falhaNoGrupo(qsizetype indice, const QList<OcorrenciaRetida>& ocorrencias,
                                      const AoLerLinha& aoLerLinha)
{
    // The line ends the run as it would have alone: its own occurrences
    // stay, and the lines before it are in the database. They shared its
    // transaction, so they are undone with it and run again without it.
    ConexaoBanco& conexao = Global().Conexao;
    const ErroPendente erro = Err();
    const LinhaEntrada falhou = m_grupo[indice];
    QList<LinhaEntrada> antes = m_grupo.mid(0, indice);
    abandonarGrupo();
    if (!antes.isEmpty()) {
        conexao.limparFalhaGrave();
        // Failing again where it had worked: the run stops at the first
        // of them not yet committed, with that failure.
        if (rodarFila(antes, aoLerLinha) != ResultadoFila::Ok || !confirmarGrupo())
            return pararGrupo(antes);
    }
    pararEm(falhou.numero);
    if (!GravarOcorrencias(ocorrencias))
        return false;
    Err() = erro;
    return false;
}

bool ExecucaoImportacao::linhaAgrupada(const LinhaEntrada& linha, const AoLerLinha& aoLerLinha)
{
    ConexaoBanco& conexao = Global().Conexao;
    QList<LinhaEntrada> fila{linha};
    int tentativas = 0;
    for (;;) {
        conexao.limparFalhaGrave();
        g_falhaConsulta.limpar();
        const ResultadoFila r = rodarFila(fila, aoLerLinha);
        if (r == ResultadoFila::Ok)
            return true;
        if (conexao.vitimaImpasse()) {
            // A deadlock's victim: the whole group is undone and its lines
            // run again. What the group had written to the log, if its
            // commit was what failed, is taken back first.
            fila = m_grupo + fila;
            TirarOcorrenciasRetidas();
            limparGrupo();
            if (!novaTentativa(tentativas)) {
                pararEm(fila.first().numero);
                return false;
            }
            if (!cortarLog(m_tamanhoLogConfirmado))
                return false;
            continue;
        }
        if (r == ResultadoFila::LinhaFalhou && consultaFalhouNaLinha()) {
            if (!consultaFalhouNoGrupo(fila, aoLerLinha))
                return false;
            continue;
        }
        if (conexao.falhaGrave()) {
            // The database lost the whole open group: after a reconnection
            // its lines are run again, then the rest.
            fila = m_grupo + fila;
            abandonarGrupo();
            pararEm(fila.first().numero);
            if (!reconectar() || !cortarLog(m_tamanhoLogConfirmado))
                return false;
            continue;
        }
        if (r == ResultadoFila::GrupoFalhou)
            return grupoNaoConfirmado(aoLerLinha, fila);
        // The line at the head of the queue failed on its own.
        const QList<OcorrenciaRetida> ocorrencias = TirarOcorrenciasRetidas(m_retidasDaLinha);
        m_grupo.append(fila.front());
        m_ocorrenciasDoGrupo.append(m_retidasDaLinha);
        return falhaNoGrupo(m_grupo.size() - 1, ocorrencias, aoLerLinha);
    }
}

bool ExecucaoImportacao::encerrarTrabalho(bool interrompida)
{
    if (m_encerramentoTrabalhoFeito || !m_aoEncerrarExecucao)
        return true;
    m_encerramentoTrabalhoFeito = true;
    return m_aoEncerrarExecucao(interrompida);
}

bool ExecucaoImportacao::processarArquivo(int indice, const AoLerLinha& aoLerLinha)
{
    const QString nome = m_opcoes.arquivos[indice];
    const QString caminho = caminhoArquivo(nome);
    const int total = int(m_opcoes.arquivos.size());
    const PlanoArquivo plano = m_planos.value(indice);
    if (plano.conhecido) {
        if (plano.decisao == DecisaoRepeticao::Recusar) {
            m_resumo.recusados << caminho;
            m_painel.definirProgressoValor(m_cfg.progresso == ProgressoExecucao::PorArquivo ? ++m_valor : m_valor);
            return true;
        }
        bool outroImportador = false;
        const bool ok = plano.decisao == DecisaoRepeticao::Retomar
            ? m_diario.continuar(plano.idDiario)
            : m_diario.abrir(m_cfg.arquivoLog, plano.hash, plano.tamanho, QFileInfo(caminho).absoluteFilePath(), tamanhoLog(),
                             plano.idVisto, &outroImportador);
        if (outroImportador) {
            // Another workstation took the same file meanwhile: it is
            // imported once, by that one.
            MsgAdvertencia(TextoImportadoPorOutraEstacao(QFileInfo(caminho).fileName()));
            m_resumo.recusados << caminho;
            m_painel.definirProgressoValor(m_cfg.progresso == ProgressoExecucao::PorArquivo ? ++m_valor : m_valor);
            return true;
        }
        if (!ok)
            return false;
        if (plano.decisao == DecisaoRepeticao::Retomar)
            m_resumo.retomados << caminho;
    }
    if (plano.vazio)
        m_resumo.vazios << caminho;
    if (plano.utf8)
        m_resumo.utf8 << caminho;
    m_resumo.arquivoParada = caminho;
    LeitorLinhas leitor;
    leitor.definirUtf8(plano.utf8);
    if (!leitor.abrir(caminho))
        return false;
    m_tamanhoLogConfirmado = tamanhoLog();
    ++m_resumo.arquivos;
    m_painel.definirInfo(TextoArquivo(indice, total, QFileInfo(nome).fileName()));
    if (m_acompanhamento)
        m_acompanhamento->arquivoIniciado(indice, total, caminho);

    if (m_cfg.progresso == ProgressoExecucao::PorLinha) {
        // The bar's maximum covers the lines of every file opened so far.
        leitor.fechar();
        const qint64 linhas = ContarLinhas(caminho);
        if (linhas < 0)
            return false;
        m_maximo += linhas;
        m_painel.definirProgressoMaximo(m_maximo);
        if (!leitor.abrir(caminho))
            return false;
    }
    if (m_aoIniciarArquivo && !m_aoIniciarArquivo(nome))
        return false;

    const bool porLinha = m_cfg.progresso == ProgressoExecucao::PorLinha;
    LinhaEntrada linha;
    linha.arquivo = nome;
    linha.indiceArquivo = indice;
    QString bruta;
    while (leitor.proxima(bruta)) {
        ++linha.numero;
        ++m_resumo.linhas;
        m_resumo.linhaParada = linha.numero;
        if (m_acompanhamento)
            m_acompanhamento->linhaLida(linha.numero);
        if (linha.numero <= plano.linhaInicial) {
            // Already in the database from the interrupted import.
            if (porLinha)
                m_painel.definirProgressoValor(++m_valor);
            continue;
        }
        linha.recusa.clear();
        if (leitor.linhaLonga()) {
            linha.texto.clear();
            linha.campos.clear();
            linha.recusa = TextoLinhaLonga();
        } else {
            linha.texto = limpar(bruta, m_cfg.limpeza);
            linha.campos = linha.texto.split(m_cfg.separador);
            linha.recusa = recusaCaracteres(linha.texto, m_cfg.separador);
        }
        if (!linha.recusa.isEmpty()) {
            mostrarLinha(linha.numero);
            if (!m_cfg.aoLinhaRecusada) {
                // The lines before it are kept.
                if (!fecharGrupo(aoLerLinha))
                    return false;
                Err().definir(CodigoErro::FalhaArquivo, QStringLiteral("Arquivo de importação"),
                              QStringLiteral("A linha %1 do arquivo %2 não pode ser importada: %3")
                                  .arg(linha.numero)
                                  .arg(caminho, linha.recusa));
                return false;
            }
            notificar(PontoExecucao::AntesDaLinha, linha.numero);
            if (!linhaComReconexao(linha, aoLerLinha))
                return false;
        } else if (m_cfg.linhasVaziasAoTrabalho) {
            notificar(PontoExecucao::AntesDaLinha, linha.numero);
            if (!linhaComReconexao(linha, aoLerLinha))
                return false;
            ProcessarEventos();
        } else if (!linha.texto.isEmpty()) {
            mostrarLinha(linha.numero);
            notificar(PontoExecucao::AntesDaLinha, linha.numero);
            if (!linhaComReconexao(linha, aoLerLinha))
                return false;
        }
        if (porLinha)
            m_painel.definirProgressoValor(++m_valor);
    }
    if (!fecharGrupo(aoLerLinha))
        return false;
    if (leitor.falhou())
        return false;
    m_resumo.linhaParada = linha.numero + 1;
    if (m_aoConcluirArquivo && !m_aoConcluirArquivo(nome))
        return false;
    // What the file's end did (the deactivation) is committed by now.
    ConfirmarDesfechos();
    if (!m_diario.concluir())
        return false;
    m_resumo.arquivoParada.clear();
    m_resumo.linhaParada = 0;
    if (!porLinha)
        m_painel.definirProgressoValor(++m_valor);
    ProcessarEventos();
    leitor.fechar();
    if (m_acompanhamento)
        m_acompanhamento->arquivoConcluido(indice, linha.numero);
    return true;
}

void ExecucaoImportacao::falhar()
{
    if (m_encerrada)
        return;
    // A line that stopped half-way must not stay open on the connection:
    // the operator's answer may take a while, and whatever runs next on the
    // connection would otherwise join the unfinished line.
    desfazerTudo();
    limparGrupo();
    ReterOcorrencias(false);
    // The label keeps the file it was on and the bar its value, so the
    // operator sees where the run stopped.
    if (!m_falhaJaTratada)
        TrataErro(true, false, false);
    {
        const ErroPendente pendente = Err();
        if (m_diario.id() != 0 && !Global().Conexao.falhaGrave())
            m_diario.interromper();
        encerrarTrabalho(true);
        Err() = pendente;
    }
    encerrar(true);
}

void ExecucaoImportacao::encerrar(bool interrompida)
{
    m_encerrada = true;
    ReterOcorrencias(false);
    limparGrupo();
    if (!interrompida) {
        if (m_cfg.painelInconsistencia && m_painel.linhasGrade() > 0) {
            m_painel.mostrarPainelInconsistencia();
            Operador().bip();
        } else {
            m_painel.definirInfo(TextoProcessoConcluido());
        }
        // The line counter goes whichever way the run ends well: a grid
        // shown over the window does not make it current again.
        m_painel.definirLinha(QString());
        m_painel.definirProgressoValor(0);
    }
    MouseNormal();
    m_resumo.ocorrencias = OcorrenciasGravadas() - m_ocorrenciasInicio;
    m_resumo.interrompida = interrompida;
    // Lines run without a database (the frame's own tests) have no commit.
    if (!Global().Conexao.estaAberta())
        ConfirmarDesfechos();
    m_resumo.desfechos = DesfechosConfirmados();
    if (m_acompanhamento)
        m_acompanhamento->execucaoEncerrada(m_resumo);
}

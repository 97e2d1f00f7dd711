#include "jobs/leitorlinhas.h"

#include "db/cp1252.h"
#include "db/erro.h"

#include <QCryptographicHash>

#include <sys/stat.h>

namespace {
constexpr qsizetype TamanhoBloco = 256 * 1024;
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

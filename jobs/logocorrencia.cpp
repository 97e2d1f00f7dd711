#include "jobs/logocorrencia.h"
#include "jobs/desfechos.h"

#include "db/arquivos.h"
#include "db/erro.h"
#include "db/estado.h"
#include "db/cp1252.h"

#include <QFile>
#include <QFileInfo>

namespace {

qint64 g_ocorrencias = 0;

const QString Tab = QStringLiteral("\t");

// A line break inside a text (a database's multi-line failure description)
// would split one occurrence over two log lines and shift every column after
// it; the text keeps its words, joined by blanks.
QString umaLinha(QString texto)
{
    if (texto.contains(u'\r') || texto.contains(u'\n')) {
        texto.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        texto.replace(u'\r', u' ');
        texto.replace(u'\n', u' ');
    }
    return texto;
}

QString camposComTab(const QStringList& campos, int quantidade)
{
    QString r;
    for (int i = 0; i < quantidade; ++i)
        r += CampoLog(campos.value(i)) + Tab;
    return r;
}

bool escrever(const QString& caminho, const QString& cabecalho, const QByteArray& linhas, qint64 quantas)
{
    // Header (for a new file) and lines go out in one write, cut back off
    // when it falls short: a full disk leaves the log as it was, never with
    // half a line.
    QString erro;
    if (!AcrescentarInteiro(caminho, CodificarCp1252(cabecalho + QStringLiteral("\r\n")), linhas, PermissaoLogs, &erro)) {
        Err().definir(CodigoErro::FalhaArquivo, QStringLiteral("Log de ocorrências"),
                      QStringLiteral("Não foi possível gravar o log de ocorrências %1: %2").arg(caminho, erro));
        return false;
    }
    g_ocorrencias += quantas;
    return true;
}

// The occurrence's own text, as the summaries group it: the column it
// takes in the composed line (the points' texts carry tab-separated values
// after it, which are left out).
QString textoOcorrencia(const QString& linha, int coluna)
{
    return linha.section(u'\t', coluna, coluna);
}

bool g_reter = false;
QList<OcorrenciaRetida> g_retidas;

void marcar(const OcorrenciaRetida& o)
{
    o.estado->GerouLog = true;
    o.estado->*o.marca = true;
}

bool gravar(const QString& caminho, const QString& cabecalho, const QString& linha, EstadoExecucao& estado,
            bool EstadoExecucao::*marca, const QString& ocorrencia)
{
    // A look-up the database could not answer (connection gone, database
    // not writable) is not a "not found" of the line: no occurrence, and
    // the job stops on the database's own failure.
    if (Global().Conexao.falhaGrave()) {
        Err() = Global().Conexao.ultimaFalhaGrave();
        return false;
    }
    // Nor is a deadlock's victim: its line is undone and run again, and
    // the run frame writes what that run finds.
    if (Global().Conexao.vitimaImpasse()) {
        Err() = Global().Conexao.ultimoImpasse();
        return false;
    }
    RegistrarOcorrencia(ocorrencia);
    OcorrenciaRetida o{caminho, cabecalho, linha, &estado, marca};
    if (g_reter) {
        g_retidas.append(std::move(o));
        return true;
    }
    if (!escrever(caminho, cabecalho, CodificarCp1252(linha + QStringLiteral("\r\n")), 1))
        return false;
    marcar(o);
    return true;
}

} // namespace

QString CampoLog(QString valor)
{
    for (QChar& c : valor)
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
            c = u' ';
    return valor;
}

QString CabecalhoLogPontos()
{
    return QStringLiteral("Filial\tcnpj\tcartao\tData\tvalor\tcupom\tOcorrencia");
}

QString CabecalhoLogPontosAvulso()
{
    return QStringLiteral("num cartao\tnum controle\tpontos\tdata\tmotibo\tOcorrencia");
}

QString CabecalhoLogConvenio()
{
    return QStringLiteral("CNPJ        \tLinha\tOcorrência                \tNome do arquivo");
}

QString CabecalhoLogFidelidade()
{
    return QStringLiteral("Linha\tNr. Cartão\tOcorrência\tNome do arquivo");
}

bool GravaLogPontos(const QString& caminhoLog, const QString& ocorrencia, const QStringList& campos,
                    EstadoExecucao& estado)
{
    return gravar(caminhoLog, CabecalhoLogPontos(), camposComTab(campos, 6) + umaLinha(ocorrencia), estado,
                  &EstadoExecucao::GerouLogPontos, textoOcorrencia(ocorrencia, 0));
}

bool GravaLogPontosAvulso(const QString& caminhoLog, const QString& ocorrencia, const QStringList& campos,
                          EstadoExecucao& estado)
{
    return gravar(caminhoLog, CabecalhoLogPontosAvulso(), camposComTab(campos, 5) + umaLinha(ocorrencia), estado,
                  &EstadoExecucao::GerouLogPontosAvulso, textoOcorrencia(ocorrencia, 0));
}

bool GravaLogConvenio(const QString& linha, EstadoExecucao& estado)
{
    const QString nome = QFileInfo(estado.ArquivoLog).fileName();
    const bool mensagem = nome.compare(ArquivosLog::Mensagem, Qt::CaseInsensitive) == 0
        || nome.compare(NomeLogSimulacao(ArquivosLog::Mensagem), Qt::CaseInsensitive) == 0;
    return gravar(estado.ArquivoLog, CabecalhoLogConvenio(), umaLinha(linha), estado,
                  mensagem ? &EstadoExecucao::GerouLogMensagem : &EstadoExecucao::GerouLogConvenio,
                  textoOcorrencia(linha, 2));
}

bool GravaLogFidelidade(const QString& linha, EstadoExecucao& estado)
{
    return gravar(estado.ArquivoLog, CabecalhoLogFidelidade(), umaLinha(linha), estado,
                  &EstadoExecucao::GerouLogFidelidade, textoOcorrencia(linha, 2));
}

qint64 OcorrenciasGravadas()
{
    return g_ocorrencias;
}

void ReterOcorrencias(bool reter)
{
    g_reter = reter;
    if (!reter)
        g_retidas.clear();
}

qsizetype OcorrenciasRetidas()
{
    return g_retidas.size();
}

QList<OcorrenciaRetida> TirarOcorrenciasRetidas(qsizetype desde)
{
    QList<OcorrenciaRetida> r = g_retidas.mid(desde);
    g_retidas.resize(std::min(desde, g_retidas.size()));
    return r;
}

bool GravarOcorrencias(const QList<OcorrenciaRetida>& ocorrencias)
{
    // Consecutive occurrences of one log go out in a single write.
    for (qsizetype i = 0; i < ocorrencias.size();) {
        const OcorrenciaRetida& primeira = ocorrencias[i];
        QByteArray linhas;
        qsizetype j = i;
        for (; j < ocorrencias.size() && ocorrencias[j].caminho == primeira.caminho; ++j)
            linhas += CodificarCp1252(ocorrencias[j].linha + QStringLiteral("\r\n"));
        if (!escrever(primeira.caminho, primeira.cabecalho, linhas, j - i))
            return false;
        for (; i < j; ++i)
            marcar(ocorrencias[i]);
    }
    return true;
}

#include "jobs/logocorrencia.h"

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
        r += umaLinha(campos.value(i)) + Tab;
    return r;
}

bool gravar(const QString& caminho, const QString& cabecalho, const QString& linha)
{
    // A look-up the database could not answer (connection gone, database
    // not writable) is not a "not found" of the line: no occurrence, and
    // the job stops on the database's own failure.
    if (Global().Conexao.falhaGrave()) {
        Err() = Global().Conexao.ultimaFalhaGrave();
        return false;
    }
    // Header (for a new file) and line go out in one write, cut back off
    // when it falls short: a full disk leaves the log as it was, never with
    // half a line.
    QString erro;
    if (!AcrescentarInteiro(caminho, CodificarCp1252(cabecalho + QStringLiteral("\r\n")),
                            CodificarCp1252(linha + QStringLiteral("\r\n")), PermissaoLogs, &erro)) {
        Err().definir(CodigoErro::FalhaArquivo, QStringLiteral("Log de ocorrências"),
                      QStringLiteral("Não foi possível gravar o log de ocorrências %1: %2").arg(caminho, erro));
        return false;
    }
    ++g_ocorrencias;
    return true;
}

} // namespace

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
    if (!gravar(caminhoLog, CabecalhoLogPontos(), camposComTab(campos, 6) + umaLinha(ocorrencia)))
        return false;
    estado.GerouLog = true;
    estado.GerouLogPontos = true;
    return true;
}

bool GravaLogPontosAvulso(const QString& caminhoLog, const QString& ocorrencia, const QStringList& campos,
                          EstadoExecucao& estado)
{
    if (!gravar(caminhoLog, CabecalhoLogPontosAvulso(), camposComTab(campos, 5) + umaLinha(ocorrencia)))
        return false;
    estado.GerouLog = true;
    estado.GerouLogPontosAvulso = true;
    return true;
}

bool GravaLogConvenio(const QString& linha, EstadoExecucao& estado)
{
    if (!gravar(estado.ArquivoLog, CabecalhoLogConvenio(), umaLinha(linha)))
        return false;
    estado.GerouLog = true;
    if (QFileInfo(estado.ArquivoLog).fileName().compare(ArquivosLog::Mensagem, Qt::CaseInsensitive) == 0)
        estado.GerouLogMensagem = true;
    else
        estado.GerouLogConvenio = true;
    return true;
}

bool GravaLogFidelidade(const QString& linha, EstadoExecucao& estado)
{
    if (!gravar(estado.ArquivoLog, CabecalhoLogFidelidade(), umaLinha(linha)))
        return false;
    estado.GerouLog = true;
    estado.GerouLogFidelidade = true;
    return true;
}

qint64 OcorrenciasGravadas()
{
    return g_ocorrencias;
}

#include "jobs/diario.h"

#include "db/erro.h"
#include "db/estado.h"
#include "db/operador.h"
#include "db/registros.h"
#include "db/sql.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>

namespace {
QString agora()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
}

DecisaoRepeticao DecidirPeloOperador(const QString& arquivo, const SituacaoDiario& s)
{
    const QString nl = QStringLiteral("\r\n");
    if (s.situacao == Diario::Concluido) {
        const QString texto = QStringLiteral("O arquivo %1 já foi importado").arg(arquivo)
            + (s.fim.isEmpty() ? QString() : QStringLiteral(" em ") + s.fim) + u'.' + nl
            + QStringLiteral("Importar de novo lança outra vez os pontos e créditos das suas linhas.") + nl + nl
            + QStringLiteral("Deseja importá-lo de novo?");
        return Operador().perguntar(texto) ? DecisaoRepeticao::Repetir : DecisaoRepeticao::Recusar;
    }
    const QString texto = QStringLiteral("A importação do arquivo %1 foi interrompida; as linhas 1 a %2 já estão gravadas.")
                              .arg(arquivo)
                              .arg(s.ultimaLinha)
        + nl + nl + QStringLiteral("Deseja continuar a importação a partir da linha %1?").arg(s.ultimaLinha + 1);
    if (Operador().perguntar(texto))
        return DecisaoRepeticao::Retomar;
    const QString desdeInicio = QStringLiteral("Deseja importar o arquivo %1 desde a primeira linha?").arg(arquivo) + nl
        + QStringLiteral("As linhas já gravadas serão lançadas outra vez.");
    return Operador().perguntar(desdeInicio) ? DecisaoRepeticao::Repetir : DecisaoRepeticao::Recusar;
}

bool ResumoArquivo(const QString& caminho, QString& hash, qint64& tamanho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) {
        Err().definir(CodigoErro::FalhaArquivo, QStringLiteral("Arquivo de importação"),
                      QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(caminho, f.errorString()));
        return false;
    }
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!h.addData(&f)) {
        Err().definir(CodigoErro::FalhaArquivo, QStringLiteral("Arquivo de importação"),
                      QStringLiteral("Falha ao ler o arquivo %1: %2").arg(caminho, f.errorString()));
        return false;
    }
    hash = QString::fromLatin1(h.result().toHex());
    tamanho = f.size();
    return true;
}

bool DiarioImportacao::preparar()
{
    m_id = 0;
    return ExecutarSql(Global().Conexao.dialeto().criarTabelaSeNaoExistir(
               Diario::Tabela, QStringLiteral("ID INT NOT NULL PRIMARY KEY, TIPO VARCHAR(30), HASH_ARQUIVO VARCHAR(64), "
                                              "TAMANHO BIGINT, ARQUIVO VARCHAR(255), CD_USU INT, INICIO VARCHAR(19), "
                                              "FIM VARCHAR(19), SITUACAO VARCHAR(12), ULTIMA_LINHA BIGINT")))
        && EstadoImportacao::preparar();
}

std::optional<SituacaoDiario> DiarioImportacao::ultimo(const QString& tipo, const QString& hash, qint64 tamanho)
{
    Registros rs;
    const ComandoSql sql(QStringLiteral("SELECT ID, SITUACAO, ULTIMA_LINHA, INICIO, FIM, CD_USU FROM ") + Diario::Tabela
                             + QStringLiteral(" WHERE TIPO = ? AND HASH_ARQUIVO = ? AND TAMANHO = ? ORDER BY ID DESC"),
                         {ValorSql::texto(tipo), ValorSql::texto(hash), ValorSql::inteiro(tamanho)});
    if (!ConsultarSql(sql, rs) || rs.eof())
        return std::nullopt;
    SituacaoDiario s;
    s.id = qint64(ValorNumerico(rs.campo(0)));
    s.situacao = rs.campo(1).toString().trimmed();
    s.ultimaLinha = qint64(ValorNumerico(rs.campo(2)));
    s.inicio = rs.campo(3).toString();
    s.fim = rs.campo(4).toString();
    s.usuario = qint64(ValorNumerico(rs.campo(5)));
    return s;
}

bool DiarioImportacao::abrir(const QString& tipo, const QString& hash, qint64 tamanho, const QString& arquivo)
{
    bool ok = false;
    const qint64 id = ProximoCodigo(Diario::Tabela, QStringLiteral("ID"), QString(), &ok).toLongLong();
    if (!ok || !EstadoImportacao::excluir(id))
        return false;
    RegistroSql r;
    r.inteiro(QStringLiteral("ID"), id)
        .texto(QStringLiteral("TIPO"), tipo)
        .texto(QStringLiteral("HASH_ARQUIVO"), hash)
        .inteiro(QStringLiteral("TAMANHO"), tamanho)
        .texto(QStringLiteral("ARQUIVO"), arquivo.right(255))
        .inteiro(QStringLiteral("CD_USU"), Global().CodigoUsuario)
        .texto(QStringLiteral("INICIO"), agora())
        .texto(QStringLiteral("SITUACAO"), Diario::Andamento)
        .inteiro(QStringLiteral("ULTIMA_LINHA"), 0);
    if (!ExecutarSql(r.comandoInsercao(Diario::Tabela)))
        return false;
    m_id = id;
    return true;
}

bool DiarioImportacao::continuar(qint64 id)
{
    m_id = id;
    return situacao(Diario::Andamento, false);
}

bool DiarioImportacao::marcar(qint64 linha)
{
    if (m_id == 0)
        return true;
    return ExecutarSql(ComandoSql(QStringLiteral("UPDATE ") + Diario::Tabela + QStringLiteral(" SET ULTIMA_LINHA = ? WHERE ID = ?"),
                                  {ValorSql::inteiro(linha), ValorSql::inteiro(m_id)}));
}

bool DiarioImportacao::situacao(const QString& situacao, bool comFim)
{
    if (m_id == 0)
        return true;
    ComandoSql sql(QStringLiteral("UPDATE ") + Diario::Tabela + QStringLiteral(" SET SITUACAO = ?"), {ValorSql::texto(situacao)});
    if (comFim)
        sql += ComandoSql(QStringLiteral(", FIM = ?"), {ValorSql::texto(agora())});
    sql += ComandoSql(QStringLiteral(" WHERE ID = ?"), {ValorSql::inteiro(m_id)});
    return ExecutarSql(sql);
}

bool DiarioImportacao::concluir()
{
    const bool ok = situacao(Diario::Concluido, true);
    m_id = 0;
    return ok;
}

bool DiarioImportacao::interromper()
{
    const bool ok = situacao(Diario::Interrompido, true);
    m_id = 0;
    return ok;
}

// ---------------------------------------------------------------------------
// What an import carries from line to line.

bool EstadoImportacao::preparar()
{
    // The first columns of each key are the ones every look-up names.
    const Dialeto& d = Global().Conexao.dialeto();
    return ExecutarSql(d.criarTabelaSeNaoExistir(TabelaContexto, QStringLiteral("ID INT NOT NULL, NOME VARCHAR(30) NOT NULL, "
                                                                                 "VALOR VARCHAR(255), PRIMARY KEY (ID, NOME)")))
        && ExecutarSql(d.criarTabelaSeNaoExistir(TabelaPresenca,
                                                 QStringLiteral("ID INT NOT NULL, CD_EMP INT NOT NULL, CD_CLI INT NOT NULL, "
                                                                "CD_CONV INT NOT NULL, LINHA BIGINT NOT NULL, GRAVOU INT NOT NULL, "
                                                                "PRIMARY KEY (ID, CD_EMP, CD_CLI, CD_CONV, LINHA)")))
        && ExecutarSql(d.criarTabelaSeNaoExistir(TabelaMensagem, QStringLiteral("ID INT NOT NULL, CD_EMP INT NOT NULL, "
                                                                                 "CD_CLI INT NOT NULL, PRIMARY KEY (ID, CD_EMP, CD_CLI)")));
}

bool EstadoImportacao::excluir(qint64 id)
{
    for (const QString& tabela : {TabelaContexto, TabelaPresenca, TabelaMensagem})
        if (!ExecutarSql(ComandoSql(QStringLiteral("DELETE FROM ") + tabela + QStringLiteral(" WHERE ID = ?"), {ValorSql::inteiro(id)})))
            return false;
    return true;
}

bool ContextoImportacao::carregar(qint64 id)
{
    m_id = id;
    m_valores.clear();
    Registros rs;
    if (!ConsultarSql(ComandoSql(QStringLiteral("SELECT NOME, VALOR FROM ") + EstadoImportacao::TabelaContexto
                                     + QStringLiteral(" WHERE ID = ?"),
                                 {ValorSql::inteiro(id)}),
                      rs))
        return false;
    for (; !rs.eof(); rs.proximo())
        m_valores.insert(rs.campo(0).toString().trimmed(), rs.campo(1).toString());
    return true;
}

bool ContextoImportacao::definir(const QString& nome, const QString& valor)
{
    // A value never written reads as empty.
    const auto atual = m_valores.constFind(nome);
    if (atual == m_valores.cend() ? valor.isEmpty() : *atual == valor)
        return true;
    const ValorSql id = ValorSql::inteiro(m_id);
    bool ok;
    if (atual == m_valores.cend()) {
        RegistroSql r;
        r.valorColuna(QStringLiteral("ID"), id).texto(QStringLiteral("NOME"), nome).texto(QStringLiteral("VALOR"), valor);
        ok = ExecutarSql(r.comandoInsercao(EstadoImportacao::TabelaContexto));
    } else {
        ok = ExecutarSql(ComandoSql(QStringLiteral("UPDATE ") + EstadoImportacao::TabelaContexto
                                        + QStringLiteral(" SET VALOR = ? WHERE ID = ? AND NOME = ?"),
                                    {ValorSql::texto(valor), id, ValorSql::texto(nome)}));
    }
    if (ok)
        m_valores.insert(nome, valor);
    return ok;
}

bool ContextoImportacao::excluir()
{
    m_valores.clear();
    return ExecutarSql(ComandoSql(QStringLiteral("DELETE FROM ") + EstadoImportacao::TabelaContexto + QStringLiteral(" WHERE ID = ?"),
                                  {ValorSql::inteiro(m_id)}));
}

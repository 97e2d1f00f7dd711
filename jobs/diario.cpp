/*
 * Keeps the journal of import runs and the state each run carries between lines, all in the
 * management database. ResumoArquivo gives a file's hash and size, ultimo finds the latest row for
 * them, and DecidirPeloOperador turns that row into a resume, a repeat or a refusal.
 * DiarioImportacao then holds one entry in m_id: preparar makes the tables, abrir or continuar set
 * the entry, marcar runs inside each line's transaction, and concluir or interromper close it.
 * While m_id is 0, marcar and situacao write nothing. ContextoImportacao caches an entry's named
 * values and writes only the ones that change.
 */
#include "jobs/diario.h"

#include "db/chaves.h"
#include "db/erro.h"
#include "db/estado.h"
#include "db/operador.h"
#include "db/registros.h"
#include "db/sql.h"
#include "jobs/importacao.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>

namespace {
// Local time in a fixed 19-character form, the width of the INICIO and FIM columns.
QString agora()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
}

// Any kind not named here, including an unknown one, gets the last, general phrase.
QString EfeitoNovaImportacao(const QString& tipo)
{
    if (tipo == ArquivosLog::Convenio)
        return QStringLiteral("atualiza outra vez os conveniados");
    if (tipo == ArquivosLog::Mensagem)
        return QStringLiteral("grava outra vez as mensagens");
    if (tipo == ArquivosLog::Fidelidade)
        return QStringLiteral("atualiza outra vez os clientes");
    if (tipo == ArquivosLog::PontosAvulso)
        return QStringLiteral("lança outra vez os créditos de pontos");
    // Items already credited are never credited again.
    if (tipo == ArquivosLog::Pontos)
        return QStringLiteral("lança só os pontos que ainda faltam nas vendas");
    return QStringLiteral("lança outra vez os pontos e créditos");
}

DecisaoRepeticao DecidirPeloOperador(const QString& arquivo, const SituacaoDiario& s)
{
    const QString nl = QStringLiteral("\r\n");
    const QString efeito = EfeitoNovaImportacao(s.tipo);
    if (s.situacao == Diario::Concluido) {
        // Without an end time, the " em ..." part is left out.
        const QString texto = QStringLiteral("O arquivo %1 já foi importado").arg(arquivo)
            + (s.fim.isEmpty() ? QString() : QStringLiteral(" em ") + s.fim) + u'.' + nl
            + QStringLiteral("Importar de novo ") + efeito + QStringLiteral(" das suas linhas.") + nl + nl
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
        + QStringLiteral("Importar desde a primeira linha ") + efeito + QStringLiteral(" das linhas já gravadas.");
    return Operador().perguntar(desdeInicio) ? DecisaoRepeticao::Repetir : DecisaoRepeticao::Recusar;
}

// addData reads the whole open file through the hash. The 64 hex digits of SHA-256 fill
// HASH_ARQUIVO exactly. On failure, hash and tamanho are left untouched.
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

// m_id is cleared first, so a failed preparation leaves no entry for marcar or situacao to write
// to.
bool DiarioImportacao::preparar()
{
    m_id = 0;
    // Two importers starting together on a database without the tables
    // would both make them, and the second would fail: the first makes
    // them while the other waits for the key's lock.
    Transacao transacao(Global().Conexao);
    if (!transacao.iniciada() || !ReservarChave(Diario::Tabela))
        return false;
    // After the create, a SELECT with WHERE 1 = 0 probes for TAMANHO_LOG without reading rows. Its
    // failure means the column is missing, unless the connection itself failed. In that case the
    // ALTER is not tried and preparation fails.
    if (!ExecutarSql(Global().Conexao.dialeto().criarTabelaSeNaoExistir(
            Diario::Tabela, QStringLiteral("ID INT NOT NULL PRIMARY KEY, TIPO VARCHAR(30), HASH_ARQUIVO VARCHAR(64), "
                                           "TAMANHO BIGINT, ARQUIVO VARCHAR(255), CD_USU INT, INICIO VARCHAR(19), "
                                           "FIM VARCHAR(19), SITUACAO VARCHAR(12), ULTIMA_LINHA BIGINT, TAMANHO_LOG BIGINT"))))
        return false;
    // A journal made before the log's length was kept gets the column.
    if (!ExecutarSql(ComandoSql(QStringLiteral("SELECT TAMANHO_LOG FROM ") + Diario::Tabela + QStringLiteral(" WHERE 1 = 0")))
        && (Global().Conexao.falhaGrave()
            || !ExecutarSql(ComandoSql(QStringLiteral("ALTER TABLE ") + Diario::Tabela + QStringLiteral(" ADD TAMANHO_LOG BIGINT")))))
        return false;
    // The commit runs only after the context tables exist too, so the key's lock covers their
    // creation as well.
    return EstadoImportacao::preparar() && transacao.confirmar();
}

// The rows are sorted newest first and only the first is read. A query that succeeds with no rows
// returns nullopt with *ok true, which means the content was never imported as this kind.
std::optional<SituacaoDiario> DiarioImportacao::ultimo(const QString& tipo, const QString& hash, qint64 tamanho, bool* ok)
{
    Registros rs;
    const ComandoSql sql(QStringLiteral("SELECT ID, SITUACAO, ULTIMA_LINHA, INICIO, FIM, CD_USU, TAMANHO_LOG FROM ") + Diario::Tabela
                             + QStringLiteral(" WHERE TIPO = ? AND HASH_ARQUIVO = ? AND TAMANHO = ? ORDER BY ID DESC"),
                         {ValorSql::texto(tipo), ValorSql::texto(hash), ValorSql::inteiro(tamanho)});
    // *ok is set before the eof test, so a caller can tell a failed look-up from an absent row.
    const bool consultou = ConsultarSql(sql, rs);
    if (ok)
        *ok = consultou;
    if (!consultou || rs.eof())
        return std::nullopt;
    SituacaoDiario s;
    s.tipo = tipo;
    s.id = qint64(ValorNumerico(rs.campo(0)));
    // Trimmed so that comparisons with the Diario constants ignore surrounding blanks.
    s.situacao = rs.campo(1).toString().trimmed();
    s.ultimaLinha = qint64(ValorNumerico(rs.campo(2)));
    s.inicio = rs.campo(3).toString();
    s.fim = rs.campo(4).toString();
    s.usuario = qint64(ValorNumerico(rs.campo(5)));
    // A row from before the log's length was kept says nothing of it.
    s.tamanhoLog = EhNulo(rs.campo(6)) ? -1 : qint64(ValorNumerico(rs.campo(6)));
    return s;
}

// A failed query also returns 0, the same as "no row". Only *falhou tells the two apart, so
// callers that must know pass it.
qint64 DiarioImportacao::ultimaEntrada(const QString& tipo, bool* falhou)
{
    Registros rs;
    const bool consultou = ConsultarSql(
        ComandoSql(QStringLiteral("SELECT MAX(ID) FROM ") + Diario::Tabela + QStringLiteral(" WHERE TIPO = ?"), {ValorSql::texto(tipo)}),
        rs);
    if (falhou)
        *falhou = !consultou;
    if (!consultou || rs.eof())
        return 0;
    return qint64(ValorNumerico(rs.campo(0)));
}

// The ID reservation, the re-check, clearing any state left under that ID and the insert all run
// in one transaction. m_id changes only after the commit succeeds.
bool DiarioImportacao::abrir(const QString& tipo, const QString& hash, qint64 tamanho, const QString& arquivo,
                             qint64 tamanhoLog, qint64 idVisto, bool* outroImportador)
{
    if (outroImportador)
        *outroImportador = false;
    Transacao transacao(Global().Conexao);
    if (!transacao.iniciada())
        return false;
    bool ok = false;
    // The key is reserved in the keys table, so a second importer waits on it here. This ordering
    // is what makes the re-check below see a concurrent abrir.
    const qint64 id = ProximaChave(Diario::Tabela, QStringLiteral("ID"), QString(), &ok).toLongLong();
    if (!ok)
        return false;
    // Asked again under the entries' lock: between the decision and here
    // another importer may have started the same file, and both would
    // credit it.
    const std::optional<SituacaoDiario> maisNova = ultimo(tipo, hash, tamanho, &ok);
    if (!ok)
        return false;
    // Example: the decision was taken on row 7, and another importer has since committed row 8.
    // Since 8 > 7, nothing is written and Err() is cleared, because this is a refusal, not a
    // failure.
    if (maisNova && maisNova->id > idVisto) {
        Err().limpar();
        if (outroImportador)
            *outroImportador = true;
        return false;
    }
    // An ID handed out again after rows were deleted must not inherit the context, presence or
    // message rows of the old entry.
    if (!EstadoImportacao::excluir(id))
        return false;
    RegistroSql r;
    // ARQUIVO keeps only the last 255 characters of the path, so the file name survives in the
    // column.
    r.inteiro(QStringLiteral("ID"), id)
        .texto(QStringLiteral("TIPO"), tipo)
        .texto(QStringLiteral("HASH_ARQUIVO"), hash)
        .inteiro(QStringLiteral("TAMANHO"), tamanho)
        .texto(QStringLiteral("ARQUIVO"), arquivo.right(255))
        .inteiro(QStringLiteral("CD_USU"), Global().CodigoUsuario)
        .texto(QStringLiteral("INICIO"), agora())
        .texto(QStringLiteral("SITUACAO"), Diario::Andamento)
        .inteiro(QStringLiteral("ULTIMA_LINHA"), 0)
        .inteiro(QStringLiteral("TAMANHO_LOG"), tamanhoLog);
    if (!ExecutarSql(r.comandoInsercao(Diario::Tabela)) || !transacao.confirmar())
        return false;
    m_id = id;
    return true;
}

// Puts the interrupted row back to ANDAMENTO. FIM keeps its old value because comFim is false.
bool DiarioImportacao::continuar(qint64 id)
{
    m_id = id;
    return situacao(Diario::Andamento, false);
}

// Without an entry (m_id 0), this reports success and runs nothing.
bool DiarioImportacao::marcar(qint64 linha, qint64 tamanhoLog)
{
    if (m_id == 0)
        return true;
    return ExecutarSql(comandoMarca(linha, tamanhoLog));
}

// The empty command lets a caller append it unconditionally.
ComandoSql DiarioImportacao::comandoMarca(qint64 linha, qint64 tamanhoLog) const
{
    if (m_id == 0)
        return {};
    return ComandoSql(QStringLiteral("UPDATE ") + Diario::Tabela + QStringLiteral(" SET ULTIMA_LINHA = ?, TAMANHO_LOG = ? WHERE ID = ?"),
                      {ValorSql::inteiro(linha), ValorSql::inteiro(tamanhoLog), ValorSql::inteiro(m_id)});
}

// FIM is set only when comFim asks for it. Without an entry, nothing is written and true is
// returned.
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

// m_id is cleared even when the update fails, so later calls to marcar do nothing.
bool DiarioImportacao::concluir()
{
    const bool ok = situacao(Diario::Concluido, true);
    m_id = 0;
    return ok;
}

// Same as concluir: the entry is let go whatever the update returned.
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
    // The && chain stops at the first table that cannot be made.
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
    // Stops at the first failing delete, so later tables keep their rows for this ID.
    for (const QString& tabela : {TabelaContexto, TabelaPresenca, TabelaMensagem})
        if (!ExecutarSql(ComandoSql(QStringLiteral("DELETE FROM ") + tabela + QStringLiteral(" WHERE ID = ?"), {ValorSql::inteiro(id)})))
            return false;
    return true;
}

// In a simulation, reloading the same ID keeps the values already in memory, and a different ID
// starts empty. In a real run the values are always reread. m_id is set before the query, so a
// failed read leaves this ID with no values.
bool ContextoImportacao::carregar(qint64 id)
{
    // A simulation's values never reach the table: those in memory are the
    // file's.
    if (m_soMemoria) {
        if (id != m_id)
            m_valores.clear();
        m_id = id;
        return true;
    }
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

// Example: a name never stored, given "", writes nothing. One stored as "123", given "123" again,
// also writes nothing. A new name is inserted and a known one updated. The cache changes only
// after the statement succeeds, so it matches the table.
bool ContextoImportacao::definir(const QString& nome, const QString& valor)
{
    // A value never written reads as empty.
    const auto atual = m_valores.constFind(nome);
    if (atual == m_valores.cend() ? valor.isEmpty() : *atual == valor)
        return true;
    if (m_soMemoria) {
        m_valores.insert(nome, valor);
        return true;
    }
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

// Memory is cleared before the delete, so a failed delete still leaves the in-memory values empty.
bool ContextoImportacao::excluir()
{
    m_valores.clear();
    if (m_soMemoria)
        return true;
    return ExecutarSql(ComandoSql(QStringLiteral("DELETE FROM ") + EstadoImportacao::TabelaContexto + QStringLiteral(" WHERE ID = ?"),
                                  {ValorSql::inteiro(m_id)}));
}

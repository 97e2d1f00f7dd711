/*
 * Writes the SQL that differs between SQL Server, Oracle, PostgreSQL and SQLite, keyed by the
 * product held in m_produto. Most methods return text, or a ComandoSql with bound values, for the
 * connection to run. SQL Server is usually the default branch, so Produto::Desconhecido gets its
 * syntax too. Empty results mean the product needs no statement for that step.
 */
#include "db/dialeto.h"

#include <algorithm>

Produto ProdutoDoTipo(const QString& tipoBanco)
{
    // Case-insensitive, but otherwise exact: surrounding blanks make the name unknown.
    const QString t = tipoBanco.toUpper();
    if (t == u"SQL SERVER")
        return Produto::SqlServer;
    if (t == u"ORACLE")
        return Produto::Oracle;
    if (t == u"POSTGRESQL")
        return Produto::PostgreSql;
    if (t == u"SQLITE")
        return Produto::Sqlite;
    return Produto::Desconhecido;
}

QString Dialeto::tabelaTemporaria(const QString& nome) const
{
    // SQL Server marks a session temporary table with '#'; the other products use the bare name.
    return m_produto == Produto::SqlServer ? u'#' + nome : nome;
}

QString Dialeto::indexarTabelaTemporaria(const QString& nome, const QString& colunas) const
{
    // Temporary tables keep their indexes private and drop them with
    // themselves on every product.
    return QStringLiteral("CREATE INDEX IX_%1 ON %2 (%3)").arg(nome, tabelaTemporaria(nome), colunas);
}

QString Dialeto::transacoesAbertas() const
{
    // An empty string tells the caller the product has no such count to ask for.
    return m_produto == Produto::SqlServer ? QStringLiteral("SELECT @@TRANCOUNT") : QString();
}

bool Dialeto::servidorRemoto() const
{
    return m_produto != Produto::Sqlite;
}

int Dialeto::linhasPorTransacaoPadrao() const
{
    // SQLite has a default batch size of its own; every other product shares
    // LinhasPorTransacaoPadrao.
    return m_produto == Produto::Sqlite ? LinhasPorTransacaoPadraoSqlite : LinhasPorTransacaoPadrao;
}

bool Dialeto::comandosJuntos() const
{
    return m_produto == Produto::SqlServer || m_produto == Produto::PostgreSql;
}

QString Dialeto::iniciarTransacao() const
{
    // On SQLite the write lock is taken when the transaction begins rather than at its first
    // write; empty means the connection's default begin.
    return m_produto == Produto::Sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QString();
}

namespace {

// The resource's name as SQL Server's application lock and PostgreSQL's
// advisory lock know it: the program's own prefix, so no other program's
// lock of the same table is taken.
QString nomeChave(const QString& recurso)
{
    // Upper-cased, so "pessoa" and "PESSOA" name the same lock.
    return QStringLiteral("KIVO_CHAVE_") + recurso.toUpper();
}

// A 32-bit number that stays the same for a name in every process and
// every version of the program (FNV-1a), for PostgreSQL's two-number
// advisory locks, whose numbers never meet the one-number form's.
qint32 numeroChave(const QString& recurso)
{
    // FNV-1a's 32-bit offset basis and prime, over the Latin-1 bytes of the prefixed, upper-cased
    // name.
    quint32 h = 2166136261u;
    for (const char c : nomeChave(recurso).toLatin1()) {
        h ^= quint8(c);
        h *= 16777619u;
    }
    // The unsigned hash is reinterpreted as signed because the advisory-lock functions take
    // integer arguments.
    return qint32(h);
}

// The first number of the pair: "KIVO".
constexpr qint32 ClasseChave = 0x4B49564F;

} // namespace

QString Dialeto::travarChave(const QString& recurso) const
{
    switch (m_produto) {
    case Produto::SqlServer:
        // Waits up to a minute for a workstation whose error box is open in
        // the middle of a line; the deadlock monitor sees this wait too.
        return QStringLiteral("EXEC sp_getapplock @Resource = '%1', @LockMode = 'Exclusive', @LockOwner = 'Transaction',"
                              " @LockTimeout = 60000")
            .arg(nomeChave(recurso));
    case Produto::PostgreSql:
        // The transaction-scoped form releases the lock at commit or rollback, matching SQL
        // Server's Transaction owner.
        return QStringLiteral("SELECT pg_advisory_xact_lock(%1, %2)").arg(ClasseChave).arg(numeroChave(recurso));
    default:
        // Other products get no statement and take no lock here.
        return QString();
    }
}

QString Dialeto::conferirChave(const QString& recurso) const
{
    if (m_produto != Produto::SqlServer)
        return QString();
    // Answers the mode this transaction holds on the key, so a caller can tell whether the lock is
    // already taken; other products have nothing to ask.
    return QStringLiteral("SELECT APPLOCK_MODE('public', '%1', 'Transaction')").arg(nomeChave(recurso));
}

QString Dialeto::criarTabelaTemporaria(const QString& nome, const QString& colunas) const
{
    switch (m_produto) {
    case Produto::PostgreSql:
    case Produto::Sqlite:
        return QStringLiteral("CREATE TEMP TABLE %1 (%2)").arg(nome, colunas);
    case Produto::Oracle:
        // PRESERVE ROWS keeps the rows across commits, as the session tables of the other products
        // do.
        return QStringLiteral("CREATE GLOBAL TEMPORARY TABLE %1 (%2) ON COMMIT PRESERVE ROWS").arg(nome, colunas);
    default:
        return QStringLiteral("CREATE TABLE #%1 (%2)").arg(nome, colunas);
    }
}

QString Dialeto::excluirTabelaTemporaria(const QString& nome) const
{
    switch (m_produto) {
    case Produto::Sqlite:
        // Qualifying with the temporary schema makes the drop reach only the session's table,
        // never a permanent one of the same name.
        return QStringLiteral("DROP TABLE temp.%1").arg(nome);
    case Produto::PostgreSql:
        return QStringLiteral("DROP TABLE pg_temp.%1").arg(nome);
    default:
        return QStringLiteral("DROP TABLE ") + tabelaTemporaria(nome);
    }
}

QString Dialeto::excluirTabelaTemporariaSeExistir(const QString& nome) const
{
    switch (m_produto) {
    case Produto::Sqlite:
        return QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(nome);
    case Produto::PostgreSql:
        return QStringLiteral("DROP TABLE IF EXISTS pg_temp.%1").arg(nome);
    default:
        // OBJECT_ID on tempdb with the '#' name finds the current session's table.
        return QStringLiteral("IF OBJECT_ID('tempdb..#%1') IS NOT NULL DROP TABLE #%1").arg(nome);
    }
}

QString Dialeto::criarTabelaSeNaoExistir(const QString& nome, const QString& colunas) const
{
    if (m_produto == Produto::SqlServer)
        return QStringLiteral("IF OBJECT_ID('%1') IS NULL CREATE TABLE %1 (%2)").arg(nome, colunas);
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(nome, colunas);
}

QString Dialeto::isNull(const QString& expressao, const QString& padrao) const
{
    if (m_produto == Produto::SqlServer)
        return QStringLiteral("ISNULL(%1,%2)").arg(expressao, padrao);
    return QStringLiteral("COALESCE(%1,%2)").arg(expressao, padrao);
}

QString Dialeto::dataHoraAtual() const
{
    switch (m_produto) {
    // The 0 precision drops fractions of a second.
    case Produto::PostgreSql: return QStringLiteral("LOCALTIMESTAMP(0)");
    case Produto::Sqlite: return QStringLiteral("datetime('now','localtime')");
    case Produto::Oracle: return QStringLiteral("SYSDATE");
    default: return QStringLiteral("GETDATE()");
    }
}

QString Dialeto::preencherZerosEsquerda(const QString& x, int n) const
{
    switch (m_produto) {
    case Produto::PostgreSql:
        // REPEAT of a negative count is '' and CONCAT skips nulls, as on SQL Server.
        return QStringLiteral("CONCAT(REPEAT('0',%1-LENGTH(%2)),%2)").arg(n).arg(x);
    case Produto::Sqlite:
        // With n=5 and '123': substr('00000',1,2) is '00', giving '00123'; max keeps a longer
        // value whole, and a null gives ''.
        return QStringLiteral("(CASE WHEN %2 IS NULL THEN '' ELSE substr('%3',1,max(%1-length(%2),0))||%2 END)")
            .arg(n).arg(x, QString(n, u'0'));
    case Produto::Oracle:
        // LPAD cuts a value longer than n down to n characters; the CASE returns such a value
        // whole instead.
        return QStringLiteral("(CASE WHEN LENGTH(%2) >= %1 THEN %2 ELSE LPAD(%2,%1,'0') END)").arg(n).arg(x);
    default:
        return QStringLiteral("CONCAT(REPLICATE('0',%1-LEN(%2)),%2)").arg(n).arg(x);
    }
}

ComandoSql Dialeto::selecionarUmaLinha(const QString& campos, const ComandoSql& resto) const
{
    if (m_produto == Produto::SqlServer)
        return ComandoSql(QStringLiteral("Select TOP 1 ") + campos) + resto;
    // LIMIT goes after the whole of resto, so resto carries any WHERE and ORDER BY it needs.
    return ComandoSql(QStringLiteral("Select ") + campos) + resto + ComandoSql(QStringLiteral(" LIMIT 1"));
}

QString Dialeto::concatenar(const QStringList& partes) const
{
    // SQL Server joins text with +; the others use the standard ||.
    return partes.join(m_produto == Produto::SqlServer ? QStringLiteral(" + ") : QStringLiteral(" || "));
}

ComandoSql Dialeto::textoIgual(const QString& coluna, const ValorSql& valor) const
{
    switch (m_produto) {
    case Produto::PostgreSql:
        // Both sides are upper-cased because PostgreSQL compares text with case.
        return ComandoSql(QStringLiteral("UPPER(%1) = UPPER(?)").arg(coluna), {valor});
    case Produto::Sqlite:
        // COLLATE NOCASE folds ASCII letters only.
        return ComandoSql(QStringLiteral("%1 = ? COLLATE NOCASE").arg(coluna), {valor});
    default:
        // The other products compare by the column's collation.
        return ComandoSql(coluna + QStringLiteral(" = ?"), {valor});
    }
}

ComandoSql Dialeto::textoDiferente(const QString& coluna, const ValorSql& valor) const
{
    switch (m_produto) {
    case Produto::PostgreSql:
        return ComandoSql(QStringLiteral("UPPER(%1) <> UPPER(?)").arg(coluna), {valor});
    case Produto::Sqlite:
        return ComandoSql(QStringLiteral("%1 <> ? COLLATE NOCASE").arg(coluna), {valor});
    default:
        return ComandoSql(coluna + QStringLiteral(" <> ?"), {valor});
    }
}

ComandoSql Dialeto::textoComo(const QString& coluna, const ValorSql& padrao) const
{
    if (m_produto == Produto::PostgreSql)
        return ComandoSql(coluna + QStringLiteral(" ILIKE ?"), {padrao});
    return ComandoSql(coluna + QStringLiteral(" LIKE ?"), {padrao});
}

namespace {

// Whether a value reads the same in any letter case: digits, blanks and
// signs. Such a value equals a stored text only when the two are the same
// characters, so folding the case on either side changes nothing.
bool semCaixa(const ValorSql& valor)
{
    // A number, date or null has no letters to fold, so it counts as caseless.
    if (valor.tipo() != ValorSql::Tipo::Texto)
        return true;
    const QString t = valor.valor().toString();
    for (const QChar c : t)
        if (c.toUpper() != c || c.toLower() != c)
            return false;
    return true;
}

} // namespace

ComandoSql Dialeto::textoEmLista(const QString& coluna, const QList<ValorSql>& valores) const
{
    if (valores.isEmpty())
        return ComandoSql(QStringLiteral("1 = 0"));
    // Without letters the plain form answers the same, and it is the one an
    // index on the column serves (an index holds the column as stored, not
    // upper-cased or in another collation).
    if (std::all_of(valores.cbegin(), valores.cend(), semCaixa)) {
        QStringList marcas;
        for (qsizetype i = 0; i < valores.size(); ++i)
            marcas << QStringLiteral("?");
        return ComandoSql(QStringLiteral("%1 IN (%2)").arg(coluna, marcas.join(u',')), valores);
    }
    QStringList marcas;
    for (qsizetype i = 0; i < valores.size(); ++i)
        marcas << (m_produto == Produto::PostgreSql ? QStringLiteral("UPPER(?)") : QStringLiteral("?"));
    switch (m_produto) {
    case Produto::PostgreSql:
        return ComandoSql(QStringLiteral("UPPER(%1) IN (%2)").arg(coluna, marcas.join(u',')), valores);
    case Produto::Sqlite:
        return ComandoSql(QStringLiteral("%1 COLLATE NOCASE IN (%2)").arg(coluna, marcas.join(u',')), valores);
    default:
        return ComandoSql(QStringLiteral("%1 IN (%2)").arg(coluna, marcas.join(u',')), valores);
    }
}

QString Dialeto::dataMenosDias(int dias) const
{
    switch (m_produto) {
    case Produto::PostgreSql: return QStringLiteral("(CURRENT_DATE - %1)").arg(dias);
    case Produto::Sqlite: return QStringLiteral("date('now','localtime','-%1 day')").arg(dias);
    case Produto::Oracle: return QStringLiteral("TRUNC(SYSDATE - %1)").arg(dias);
    // Style 101 yields mm/dd/yyyy text, the date format MontarStringConexao gives SQL Server.
    default: return QStringLiteral("CONVERT(VARCHAR(10), GETDATE() - %1, 101)").arg(dias);
    }
}

QString Dialeto::updateComJuncao(const QString& tabela, const QString& atribuicoes,
                                 const QString& tabelaJuncao, const QString& condicaoJuncao,
                                 const QString& condicao) const
{
    // Used only by the SQL Server form; the other branches join the condition to the join
    // predicate themselves.
    const QString where = condicao.trimmed().isEmpty() ? QString() : QStringLiteral(" Where ") + condicao;
    switch (m_produto) {
    case Produto::PostgreSql:
    case Produto::Sqlite: {
        QString w = QStringLiteral(" Where ") + condicaoJuncao;
        if (!condicao.trimmed().isEmpty())
            w += QStringLiteral(" AND (") + condicao + u')';
        return QStringLiteral("UPDATE %1 SET %2 FROM %3%4").arg(tabela, atribuicoes, tabelaJuncao, w);
    }
    case Produto::Oracle: {
        QString w = condicaoJuncao;
        if (!condicao.trimmed().isEmpty())
            w += QStringLiteral(" AND (") + condicao + u')';
        // Oracle has no UPDATE ... FROM, so a correlated EXISTS limits the rows updated.
        return QStringLiteral("UPDATE %1 SET %2 WHERE EXISTS (SELECT 1 FROM %3 WHERE %4)")
            .arg(tabela, atribuicoes, tabelaJuncao, w);
    }
    default:
        // The target table is named again in FROM so that it can be joined.
        return QStringLiteral("UPDATE %1 SET %2 FROM %1 INNER JOIN %3 ON %4%5")
            .arg(tabela, atribuicoes, tabelaJuncao, condicaoJuncao, where);
    }
}

QString Dialeto::textoLeituraSuja(const QString& select) const
{
    if (m_produto == Produto::SqlServer)
        return QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED BEGIN TRAN;") + select + QStringLiteral(";COMMIT;");
    return select;
}

QStringList Dialeto::comandosLeituraSuja(const QString& select) const
{
    // The ODBC driver returns the first result of a batch; the same work is
    // sent as separate statements so that the SELECT's rows come back.
    if (m_produto == Produto::SqlServer)
        return {QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED"), QStringLiteral("BEGIN TRAN"),
                select, QStringLiteral("COMMIT")};
    return {select};
}

ComandoSql Dialeto::alterarVarios(const QString& tabela, const QString& atribuicoes, const QString& colunas,
                                  const ComandoSql& linhas, const QString& juncao) const
{
    if (m_produto == Produto::SqlServer)
        return ComandoSql(QStringLiteral("UPDATE ") + tabela + QStringLiteral(" SET ") + atribuicoes + QStringLiteral(" FROM ")
                          + tabela + QStringLiteral(" INNER JOIN (VALUES "))
            + linhas + ComandoSql(QStringLiteral(") AS v(") + colunas + QStringLiteral(") ON ") + juncao);
    // The VALUES list becomes the derived table v with the named columns; SQL Server joins it, the
    // others match it in WHERE.
    return ComandoSql(QStringLiteral("UPDATE ") + tabela + QStringLiteral(" SET ") + atribuicoes + QStringLiteral(" FROM (VALUES "))
        + linhas + ComandoSql(QStringLiteral(") AS v(") + colunas + QStringLiteral(") WHERE ") + juncao);
}

QString Dialeto::valorComTipo(const QString& valor, const QString& tipoDeclarado) const
{
    if (m_produto != Produto::PostgreSql || tipoDeclarado.isEmpty())
        return valor;
    // For example, valor "?" with type "integer" gives CAST(? AS integer), for a value whose type
    // PostgreSQL cannot infer from a VALUES list.
    return QStringLiteral("CAST(") + valor + QStringLiteral(" AS ") + tipoDeclarado + u')';
}

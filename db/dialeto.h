#pragma once
// The one place that knows how each database product spells the constructs
// the jobs use. The jobs' statements are written for SQL Server, and on SQL
// Server every function here gives that exact text; on PostgreSQL and SQLite
// it gives the equivalent. Jobs never test the product themselves.

#include "db/comandosql.h"

#include <QString>
#include <QStringList>

// An import commits its lines in groups of up to this many (the key
// "Linhas Por Transacao" of KIVO2.INI): one disk flush for the group
// instead of one per line. A PostgreSQL transaction keeps the first 64
// subtransactions (one per statement that writes) in shared memory; the
// default stays near that for a loose-points file.
inline constexpr int LinhasPorTransacaoPadrao = 50;
// SQLite's default (Dialeto::linhasPorTransacaoPadrao): the database is a
// file of this machine with no subtransactions to keep, and each group's
// commit writes every page its lines touched again (a customer's indexes, a
// member's presence in the file), so fewer commits are fewer writes of the
// same pages. The group's time limit still ends it within 0.2 s.
inline constexpr int LinhasPorTransacaoPadraoSqlite = 500;
inline constexpr int LinhasPorTransacaoMaximo = 1000;

enum class Produto { Desconhecido, SqlServer, Oracle, PostgreSql, Sqlite };

// "SQL SERVER", "ORACLE", "POSTGRESQL", "SQLITE" (upper-cased "Nome").
Produto ProdutoDoTipo(const QString& tipoBanco);

class Dialeto {
public:
    explicit Dialeto(Produto produto = Produto::SqlServer) : m_produto(produto) {}
    Produto produto() const { return m_produto; }

    // A table private to the connection: "#RC_CONV_TMP" on SQL Server.
    QString tabelaTemporaria(const QString& nome) const;
    // "CREATE TABLE #NOME (colunas)"
    QString criarTabelaTemporaria(const QString& nome, const QString& colunas) const;
    // "CREATE INDEX IX_NOME ON #NOME (colunas)": a table the run fills
    // and then looks up once per row of a large table needs one (SQLite
    // has no other way but to read it all for each of those rows).
    QString indexarTabelaTemporaria(const QString& nome, const QString& colunas) const;
    // How many transactions the session has open, on a product that can
    // end one by itself and carry on in autocommit (SQL Server rolls back a
    // deadlock's victim); empty where a transaction only ends on a failure
    // the connection already reports as grave.
    QString transacoesAbertas() const;
    // Whether a statement waits for a server across a network: reading a
    // group's lines ahead in one statement pays there; on SQLite, in the
    // process itself, the bigger statement only costs the CPU more.
    bool servidorRemoto() const;
    // How many lines share a transaction when KIVO2.INI does not say
    // (LinhasPorTransacaoPadrao, LinhasPorTransacaoPadraoSqlite).
    int linhasPorTransacaoPadrao() const;
    // Whether two statements may travel in one text, one after the other
    // (a batch on SQL Server; one message through psqlODBC): one round
    // trip for both. Not on Oracle, whose driver takes one statement.
    bool comandosJuntos() const;
    // The statement that begins a transaction where the driver's own BEGIN
    // will not do; empty elsewhere. SQLite: "BEGIN IMMEDIATE", so the
    // transaction holds the database's write lock from its first statement.
    // A transaction that read first and wrote later would fail outright
    // when another importer had written in between.
    QString iniciarTransacao() const;
    // Keys this program hands out (a customer code, a card control number, a
    // journal entry) are the column's maximum plus one. Two importers at once
    // must never read the same maximum: the key's lock is taken before the
    // maximum is read and held until the transaction that writes the key
    // ends, so the other importer waits for that commit and reads after it.
    // SQL Server: an application lock owned by the transaction; PostgreSQL:
    // a transaction-level advisory lock; SQLite: nothing more, the write lock
    // of the transaction's beginning already keeps every other writer out.
    QString travarChave(const QString& recurso) const;
    // sp_getapplock tells a lock it could not take (a deadlock, a time-out)
    // only by its return code: a query whose answer is "Exclusive" when the
    // transaction holds the lock. Empty where taking the lock fails by
    // itself.
    QString conferirChave(const QString& recurso) const;
    static QString chaveTravada() { return QStringLiteral("Exclusive"); }

    // "DROP TABLE #NOME"
    QString excluirTabelaTemporaria(const QString& nome) const;
    // Drops the table when it exists, and only then (for a table left over
    // by an earlier run on the same connection).
    QString excluirTabelaTemporariaSeExistir(const QString& nome) const;

    // A permanent table of this program's own, made the first time it is
    // needed: "IF OBJECT_ID('NOME') IS NULL CREATE TABLE NOME (...)" on SQL
    // Server, CREATE TABLE IF NOT EXISTS elsewhere.
    QString criarTabelaSeNaoExistir(const QString& nome, const QString& colunas) const;

    // "ISNULL(expr,padrao)"
    QString isNull(const QString& expressao, const QString& padrao) const;
    // "GETDATE()": the server's date and time.
    QString dataHoraAtual() const;
    // "CONCAT(REPLICATE('0',8-LEN(X)),X)": X left-padded with zeros to n
    // characters; a longer value stays as it is, a null one gives "".
    QString preencherZerosEsquerda(const QString& expressao, int tamanho) const;
    // A SELECT of the first row only, as one statement:
    // "Select TOP 1 campos" + resto on SQL Server, "Select campos" + resto +
    // " LIMIT 1" elsewhere. `resto` is everything after the field list
    // (" From T Where ... Order By ...").
    ComandoSql selecionarUmaLinha(const QString& campos, const ComandoSql& resto) const;
    // Text joined in SQL: "a + b" on SQL Server, "a || b" elsewhere. A null
    // part makes the whole null on every product.
    QString concatenar(const QStringList& partes) const;

    // The case rule. The management databases on SQL Server use a
    // case-insensitive collation, so "=" and LIKE on names and registration
    // numbers there ignore letter case. The jobs compare names and
    // registration numbers only through these three, so that every product
    // answers the same: PostgreSQL compares upper-cased text (ILIKE for
    // LIKE), SQLite with its NOCASE collation (its LIKE already ignores the
    // case of ASCII letters). Outside SQL Server and PostgreSQL only ASCII
    // letters fold; the jobs fold accented letters before they compare.
    ComandoSql textoIgual(const QString& coluna, const ValorSql& valor) const;
    ComandoSql textoDiferente(const QString& coluna, const ValorSql& valor) const;
    // coluna LIKE padrao (the caller writes the "%" into the value).
    ComandoSql textoComo(const QString& coluna, const ValorSql& padrao) const;
    // coluna IN (valores); never empty: with no value the condition is false.
    // When no value has a letter (registration numbers of digits) the plain
    // "coluna IN (...)" is written on every product, so an index on the
    // column serves it.
    ComandoSql textoEmLista(const QString& coluna, const QList<ValorSql>& valores) const;
    // "CONVERT(VARCHAR(10), GETDATE() - 40, 101)": the date n days before
    // today, without its time.
    QString dataMenosDias(int dias) const;
    // An UPDATE of `tabela` restricted through a join:
    // "UPDATE T SET a FROM T INNER JOIN J ON cond Where w".
    QString updateComJuncao(const QString& tabela, const QString& atribuicoes,
                            const QString& tabelaJuncao, const QString& condicaoJuncao,
                            const QString& condicao) const;
    // Rows of `tabela` changed each with its own values in one statement,
    // the values joined to the table as a list of rows `v`:
    // SQL Server "UPDATE T SET atribuicoes FROM T INNER JOIN (VALUES linhas)
    // AS v(colunas) ON juncao"; elsewhere "UPDATE T SET atribuicoes FROM
    // (VALUES linhas) AS v(colunas) WHERE juncao". `atribuicoes` and
    // `juncao` name the table's columns as T.c and the values as v.c.
    ComandoSql alterarVarios(const QString& tabela, const QString& atribuicoes, const QString& colunas,
                             const ComandoSql& linhas, const QString& juncao) const;
    // A value of such a list where the server must be told its type:
    // PostgreSQL types a VALUES column from its values alone, and a text,
    // a date or a null there does not become a date or a number by
    // itself: "CAST(? AS tipo)" with the column's declared type. The value
    // as it is elsewhere, and where the type is not known.
    QString valorComTipo(const QString& valor, const QString& tipoDeclarado) const;
    // The statements that run a SELECT under read-uncommitted isolation, and
    // the text recorded for it. On SQL Server the text is
    // "SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED BEGIN TRAN; Select ...;COMMIT;".
    QString textoLeituraSuja(const QString& select) const;
    QStringList comandosLeituraSuja(const QString& select) const;

private:
    Produto m_produto;
};

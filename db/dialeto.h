#pragma once
// The one place that knows how each database product spells the constructs
// the jobs use. The jobs' statements are written for SQL Server, and on SQL
// Server every function here gives that exact text; on PostgreSQL and SQLite
// it gives the equivalent. Jobs never test the product themselves.

#include <QString>
#include <QStringList>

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
    // "DROP TABLE #NOME"
    QString excluirTabelaTemporaria(const QString& nome) const;
    // Drops the table when it exists, and only then (for a table left over
    // by an earlier run on the same connection).
    QString excluirTabelaTemporariaSeExistir(const QString& nome) const;

    // "ISNULL(expr,padrao)"
    QString isNull(const QString& expressao, const QString& padrao) const;
    // "GETDATE()": the server's date and time.
    QString dataHoraAtual() const;
    // "CONCAT(REPLICATE('0',8-LEN(X)),X)": X left-padded with zeros to n
    // characters; a longer value stays as it is, a null one gives "".
    QString preencherZerosEsquerda(const QString& expressao, int tamanho) const;
    // "TOP 1 campo" in the field list, and the clause that closes the
    // statement elsewhere (" LIMIT 1"; empty on SQL Server).
    QString top1(const QString& campos) const;
    QString limite1() const;
    // "CONVERT(VARCHAR(10), GETDATE() - 40, 101)": the date n days before
    // today, without its time.
    QString dataMenosDias(int dias) const;
    // An UPDATE of `tabela` restricted through a join:
    // "UPDATE T SET a FROM T INNER JOIN J ON cond Where w".
    QString updateComJuncao(const QString& tabela, const QString& atribuicoes,
                            const QString& tabelaJuncao, const QString& condicaoJuncao,
                            const QString& condicao) const;
    // The statements that run a SELECT under read-uncommitted isolation, and
    // the text recorded for it. On SQL Server the text is
    // "SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED BEGIN TRAN; Select ...;COMMIT;".
    QString textoLeituraSuja(const QString& select) const;
    QStringList comandosLeituraSuja(const QString& select) const;

private:
    Produto m_produto;
};

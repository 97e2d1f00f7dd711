#pragma once
// A throw-away management database for one test: a fresh SQLite file or a
// fresh PostgreSQL database (reached through an ODBC data source written for
// the test), the schema of the product loaded, KIVO2.INI written in a
// temporary KIVO_DIR and the shared connection opened with Conectar.
//
// The schema is loaded once per product and test program into a model that
// each database copies; the model goes when the program ends, and one left
// by a program that was killed is removed by the next one.
//
// PostgreSQL is found through KIVO_PG_HOST, KIVO_PG_PORT, KIVO_PG_USER and
// KIVO_PG_PASSWORD (127.0.0.1, 5432, kivo, kivo); scripts/pg-start.sh starts
// it. When it cannot be reached the test fails, unless KIVO_TESTE_SEM_PG=1.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>

class BancoTeste {
public:
    BancoTeste();
    ~BancoTeste();

    // "SQLITE" or "POSTGRESQL". Loads schema/<product>.sql. Returns false
    // (with the reason in erro()) when the database could not be made.
    bool criar(const QString& produto, bool carregarEsquema = true);
    // Closes the shared connection and removes the database.
    void destruir();

    const QString& produto() const { return m_produto; }
    bool ehPostgres() const { return m_produto == u"POSTGRESQL"; }
    const QString& erro() const { return m_erro; }
    // KIVO_DIR (configuration) and KIVO_APP_DIR (logs) of this test.
    QString pastaConfiguracao() const;
    QString pastaAplicacao() const;
    QString arquivoIni() const;

    // Direct access for fixtures and checks, outside the helpers (does not
    // touch UltimoSql or the query log). Fails the test on error.
    bool executar(const QString& sql);
    QVariant valor(const QString& sql);
    QList<QVariantList> linhas(const QString& sql);
    int contar(const QString& tabela, const QString& condicao = {});

    // The data source name written for PostgreSQL (for tests of Conectar).
    // Each database gets its own: unixODBC keeps the data sources it has
    // read for the life of the process, so a name used again would still
    // lead to the previous test's (dropped) database.
    QString nomeDsn() const { return m_nomeDsn; }

    // Whether PostgreSQL tests must run (false only with KIVO_TESTE_SEM_PG=1).
    static bool postgresExigido();

private:
    bool criarPostgres(bool carregarEsquema);
    bool criarModeloPostgres();
    QString m_produto;
    QString m_erro;
    QString m_nomeBancoPg;
    QString m_nomeDsn;
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Adds the column "produto" with one row per database product; use it in a
// test's _data function (or call it and add further columns before it).
void AdicionarProdutos();
// Same, for data functions that add their own columns: the product names.
QStringList ProdutosTeste();

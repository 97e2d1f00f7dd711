#pragma once
// The application's single database connection. It runs SQL text, reads
// results to their end, keeps the command timeout, and turns every failure
// into the pending failure (Err()) with the number the rest of the system
// understands: a statement the database rejects is ComandoRejeitado, a
// connection that is gone or unreachable is FalhaGenerica.

#include "db/comandosql.h"
#include "db/comandossqlite.h"
#include "db/dialeto.h"
#include "db/erro.h"
#include "db/registros.h"
#include "db/vigia.h"

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <algorithm>
#include <functional>
#include <optional>

// Stands in for the database: every statement the connection would send is
// handed over as its full literal text, and answered by the executor. Tests
// use it to record what a job sends under a dialect whose server cannot run
// here, and to answer from a script.
class ExecutorSql {
public:
    virtual ~ExecutorSql() = default;
    // `saida` is null for statements that return no rows. False: the
    // statement failed, with the failure set in Err().
    virtual bool executar(const QString& sql, Registros* saida) = 0;
    // The declared type of a column, for an executor that hands the
    // statements to a real server which wants it (PostgreSQL takes a
    // VALUES list's text for no other type); empty where none is needed.
    virtual QString tipoDeclarado(const QString& tabela, const QString& coluna)
    {
        Q_UNUSED(tabela) Q_UNUSED(coluna)
        return {};
    }
};

// The columns of a table with their declared types, as the catalogue gives
// them (PostgreSQL's information_schema, SQLite's table_info); empty when
// it cannot be read.
QList<std::pair<QString, QString>> ColunasDeclaradas(QSqlDatabase db, const QString& tabela, bool postgres);

class ConexaoBanco {
public:
    ConexaoBanco();
    ~ConexaoBanco();
    ConexaoBanco(const ConexaoBanco&) = delete;
    ConexaoBanco& operator=(const ConexaoBanco&) = delete;

    // Opens the connection described by an OLE DB style connection string
    // (what Conectar builds). Returns false with the failure in Err().
    bool abrir(const QString& stringConexao, Produto produto);
    bool estaAberta() const;
    void fechar();

    Produto produto() const { return m_dialeto.produto(); }
    const Dialeto& dialeto() const { return m_dialeto; }

    // Runs a statement that returns no rows.
    bool executar(const QString& sql);
    // The same with bound values: each distinct text is prepared once on
    // this connection and executed again with the values of each call.
    bool executar(const ComandoSql& comando);
    bool consultar(const ComandoSql& comando, Registros& saida);
    bool consultarValor(const ComandoSql& comando, QVariant& valor);
    // Runs a statement and reads all its rows into `saida`.
    bool consultar(const QString& sql, Registros& saida);
    // Runs a statement and keeps only the first column of the first row
    // (invalid QVariant when there is none).
    bool consultarValor(const QString& sql, QVariant& valor);

    // Transactions nest: inside an open one, begin, commit and roll back
    // act on a savepoint of their own, so a job's unit of work can sit
    // inside the run frame's transaction of the line.
    bool iniciarTransacao();
    bool confirmarTransacao();
    bool desfazerTransacao();
    bool emTransacao() const { return m_nivelTransacao > 0; }
    int nivelTransacao() const { return m_nivelTransacao; }

    // A simulation: every transaction ends undone (a commit asked for
    // rolls back instead), and a statement sent outside any transaction
    // runs in one of its own that is undone right after, so nothing sent
    // while it is on is ever committed, however the process ends.
    void definirEnsaio(bool ensaio) { m_ensaio = ensaio; }
    bool ensaio() const { return m_ensaio; }

    // A failure that is not about the statement but about the database
    // itself: the connection is gone, the database cannot be written (read
    // only, disk full, locked by another writer). Whatever a helper does
    // with it (SelecionaValor swallows failures), it must not pass for an
    // answer about the line: the run frame and the log writers check it.
    bool falhaGrave() const { return m_falhaGrave.existe(); }
    const ErroPendente& ultimaFalhaGrave() const { return m_falhaGrave; }
    void limparFalhaGrave() { m_falhaGrave.limpar(); }
    // Statements the server refused on this connection: a clean run's
    // read-aheads and held writes are refused by none (each refusal is
    // otherwise hidden by the line's own statements running after it).
    qint64 comandosRecusados() const { return m_comandosRecusados; }

    // The server chose this session as the victim of a deadlock (or could
    // not take a key's lock, or serialize the transaction): what the line
    // did is to be undone and the line run again, never read as an answer
    // about the line. Until the run frame has rolled back and cleared it,
    // every statement but the transaction's own control fails at once with
    // the same failure, so nothing of the line goes on (SQL Server has
    // already ended the transaction, and would run the rest in autocommit).
    bool vitimaImpasse() const { return m_impasse.existe(); }
    const ErroPendente& ultimoImpasse() const { return m_impasse; }
    void limparImpasse() { m_impasse.limpar(); }

    // Takes the lock of the keys of `recurso` (a table whose next key is its
    // maximum plus one) until the open transaction ends (Dialeto::travarChave).
    // False with the failure in Err(); a lock the server would not grant
    // counts as a deadlock.
    bool travarChave(const QString& recurso);

    // Command timeout in seconds; 0 means no limit. Kept on the client, as
    // the original's command timeout was: a statement on a server that runs
    // past it is cancelled and fails with the time-out failure (SQLite runs
    // without a limit, as it always has). Changing it sends nothing.
    void definirTempoLimite(int segundos) { m_tempoLimite = segundos; }
    int tempoLimite() const { return m_tempoLimite; }
    // The description of the failure of a statement cancelled at its limit.
    static QString textoTempoEsgotado(int segundos);

    // SQLite keeps whatever it is given in a column; the servers refuse a
    // number outside the range of the column's declared type and round one
    // with more decimals than it holds. On SQLite each value a record
    // writes is brought to what a server would have stored (false, with the
    // server's kind of refusal in Err(), when a server would refuse it).
    // PostgreSQL, which gets the values as literals from its driver, would
    // round a fraction into a whole-number column: refused there too.
    // Nothing to do on SQL Server.
    bool ajustarAoTipo(const QString& tabela, RegistroSql& registro);
    // The type PostgreSQL declares for the column ("integer", "character
    // varying"), for a value that arrives where the server cannot infer
    // it (a VALUES list joined to the table); empty on other products and
    // for a column it does not know.
    QString tipoDeclarado(const QString& tabela, const QString& coluna);

    // Every statement goes to `executor` instead of a database, as the
    // dialect of `produto` writes it; nullptr goes back to the database.
    void simular(ExecutorSql* executor, Produto produto = Produto::SqlServer);
    bool simulada() const { return m_executor != nullptr; }

    // For tests and tools that need Qt's handle (schema loading).
    QSqlDatabase banco() const;
    QString nomeConexao() const { return m_nome; }

    // The translation of the OLE DB style string to what Qt's drivers take:
    // the driver name ("QODBC" or "QSQLITE") and the database name argument.
    struct Destino {
        QString driver;
        QString nomeBanco;
        bool valido = false;
    };
    // `driverOdbc` names the ODBC driver that stands in for the SQL Server or
    // Oracle native provider; empty takes the default ("FreeTDS", "Oracle").
    static Destino traduzir(const QString& stringConexao, Produto produto, const QString& driverOdbc = {});
    void definirDriverOdbc(const QString& nome) { m_driverOdbc = nome; }
    // Commits that do not wait for the server's disk flush, applied when the
    // connection opens (PostgreSQL). A crash of the server may lose the
    // last fraction of a second of lines, together with their marks in the
    // journal of runs, so a resume redoes exactly those.
    void definirCommitAssincrono(bool assincrono) { m_commitAssincrono = assincrono; }
    // How many lines an import may gather in one transaction (1: each line
    // commits on its own).
    void definirLinhasPorTransacao(int linhas) { m_linhasPorTransacao = std::max(1, linhas); }
    int linhasPorTransacao() const { return m_linhasPorTransacao; }

private:
    bool prepararComando();
    // Runs `sql` on a fresh forward-only query; false with the failure in
    // Err() (the query is then left as it failed). Savepoints go as plain
    // text, never under the timeout's watch (see executarVigiado).
    bool rodar(const QString& sql, std::optional<QSqlQuery>& q, bool vigiado = true);
    bool encerrarTransacao(bool confirmar);
    bool foraDeEnsaio() const { return m_ensaio && m_nivelTransacao == 0; }
    bool isolado(const std::function<bool()>& comando);
    bool m_ensaio = false;
    bool executarControle(const QString& sql);
    QSqlQuery* preparado(const QString& texto);
    bool lerTudo(QSqlQuery& q, Registros& saida);
    void esquecerPreparados();
    bool rodarPreparado(const ComandoSql& comando, QSqlQuery*& q);
    // The values a statement binds, in order, as the connection's product
    // takes them.
    QVariantList valoresVinculados(const ComandoSql& comando) const;
    // On SQLite, a statement with bound values runs through SQLite's own
    // interface (see db/comandossqlite.h): `tudo` gets every row, `valor`
    // the first value.
    bool rodarNoSqlite(const ComandoSql& comando, Registros* tudo, QVariant* valor);
    // Executes `q` (prepared, or `texto` when given) under the command
    // timeout; false with the failure in Err().
    bool executarVigiado(QSqlQuery& q, const QString* texto);
    void registrarFalha(const class QSqlError& erro, bool naAbertura = false);

    QString m_nome;
    QSqlDatabase m_db;
    QString m_driverOdbc;
    Dialeto m_dialeto;
    int m_nivelTransacao = 0;
    ErroPendente m_falhaGrave;
    qint64 m_comandosRecusados = 0;
    ErroPendente m_impasse;
    // The keys whose lock the open transaction already holds: a group of
    // lines asks the server once.
    QSet<QString> m_chavesTravadas;
    bool recusarNoImpasse();
    // Whether a failure makes this session a deadlock's victim.
    static bool ehImpasse(const QString& codigo, const QString& textoMinusculo);
    // A statement the executor refused, read as the database's would be.
    bool falhaDoExecutor();
    int m_tempoLimite = 0;
    VigiaComando m_vigia;
    ExecutorSql* m_executor = nullptr;
    bool m_commitAssincrono = false;
    int m_linhasPorTransacao = LinhasPorTransacaoPadrao;
    Dialeto m_dialetoReal;
    QHash<QString, QSqlQuery> m_preparados;
    ComandosSqlite m_comandosSqlite;
    bool m_sqlite = false;
    // What a server would accept in each column of a table SQLite writes
    // to, read once per table.
    struct TipoColuna {
        QString nome;
        enum class Classe { Outro, Inteiro, Decimal } classe = Classe::Outro;
        double minimo = 0;
        double limite = 0; // exclusive bound of the magnitude
        int escala = 0;
        QString declarado; // as the catalogue writes it
    };
    QHash<QString, QHash<QString, TipoColuna>> m_tiposColunas;
    const QHash<QString, TipoColuna>& tiposColunas(const QString& tabela);
};

// The statements of one input line as one unit: begun when made, committed
// by confirmar(), rolled back when it goes out of scope uncommitted (a
// line that stops half-way, a failure that ends the run).
class Transacao {
public:
    explicit Transacao(ConexaoBanco& conexao);
    ~Transacao();
    Transacao(const Transacao&) = delete;
    Transacao& operator=(const Transacao&) = delete;

    // Whether the transaction began (false with the failure in Err()).
    bool iniciada() const { return m_aberta; }
    bool confirmar();
    bool desfazer();

private:
    ConexaoBanco& m_conexao;
    bool m_aberta = false;
};

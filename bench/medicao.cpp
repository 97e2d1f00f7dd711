/*
 * Provides the measurements the import benchmark takes beside its own timings: how many statements
 * an import sends per input line, the time of one database round trip, the insert rate of plain
 * literal INSERTs, and the time of one 8 kB disk flush. It also provides helpers that write CP1252
 * input files, take medians and build check-digit numbers. Each database measurement opens its own
 * short-lived clone of the global connection through ConexaoAuxiliar and releases it at scope end.
 * ComandosPorLinha points the global connection at ContadorSql, which runs and counts each
 * statement on such a clone, and then restores the connection. Any failure ends the process
 * through FalharBench, so callers never see a failed result except where a function documents 0.
 */
#include "bench/medicao.h"

#include "db/conexao.h"
#include "db/cp1252.h"
#include "db/erro.h"
#include "db/estado.h"
#include "db/registros.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Prints the message to stderr and exits with status 1, so it never returns to its caller.
void FalharBench(const QString& texto)
{
    QTextStream(stderr) << "kivo-bench: " << texto << Qt::endl;
    std::exit(1);
}

// The file is truncated on open, so each ArquivoGerado starts its file empty; failing to open it
// ends the process.
ArquivoGerado::ArquivoGerado(const QString& caminho) : m_arquivo(caminho)
{
    if (!m_arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
        FalharBench(m_arquivo.errorString());
}

// Writes whatever linha left in the buffer; an empty buffer writes 0 bytes, which matches its size
// and passes.
ArquivoGerado::~ArquivoGerado()
{
    if (m_arquivo.write(m_bloco) != m_bloco.size())
        FalharBench(m_arquivo.errorString());
}

// Each line is encoded to CP1252 and ended with CRLF, then buffered; the buffer goes to disk once
// it passes 1 MiB (1 << 20 = 1048576 bytes), so writes happen in blocks of about that size.
void ArquivoGerado::linha(const QString& texto)
{
    m_bloco += CodificarCp1252(texto);
    m_bloco += "\r\n";
    if (m_bloco.size() > (1 << 20)) {
        if (m_arquivo.write(m_bloco) != m_bloco.size())
            FalharBench(m_arquivo.errorString());
        m_bloco.clear();
    }
}

// Takes the list by value so sorting leaves the caller's list alone; {3,1,2} sorts to 1,2,3 and
// gives 2, while {4,1,3,2} gives (2+3)/2 = 2.5. An empty list gives 0.
double Mediana(QList<double> valores)
{
    if (valores.isEmpty())
        return 0;
    std::sort(valores.begin(), valores.end());
    const qsizetype m = valores.size() / 2;
    return valores.size() % 2 ? valores[m] : (valores[m - 1] + valores[m]) / 2;
}

namespace {

// When not empty, it replaces the database name of PostgreSQL clones, so it must be set before any
// ConexaoAuxiliar is built.
QString g_stringConexaoPg;

} // namespace

void DefinirStringConexaoPg(const QString& stringConexao)
{
    g_stringConexaoPg = stringConexao;
}

namespace {

// A second connection to the benchmark's database, closed and forgotten
// when it goes out of scope: a database that still has a connection can be
// neither copied nor dropped when the next run's state is put back.
class ConexaoAuxiliar {
public:
    explicit ConexaoAuxiliar(const QString& nome) : m_nome(nome)
    {
        m_db = QSqlDatabase::cloneDatabase(Global().Conexao.banco(), nome);
        if (Global().Conexao.produto() == Produto::PostgreSql && !g_stringConexaoPg.isEmpty())
            m_db.setDatabaseName(g_stringConexaoPg);
        if (!m_db.open())
            FalharBench(m_db.lastError().text());
        // A clone does not carry the settings the system's connection makes
        // on SQLite; without them every commit would flush the disk, which
        // the jobs' commits do not.
        if (Global().Conexao.produto() == Produto::Sqlite) {
            QSqlQuery q(m_db);
            for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "PRAGMA wal_autocheckpoint=10000"})
                if (!q.exec(QString::fromLatin1(pragma)))
                    FalharBench(q.lastError().text());
        }
    }
    // The handle is reset before removeDatabase because Qt will not cleanly remove a connection
    // that still has handles in use. Any copy held elsewhere, such as ContadorSql's, must already
    // be gone.
    ~ConexaoAuxiliar()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_nome);
    }
    QSqlDatabase& db() { return m_db; }

private:
    QString m_nome;
    QSqlDatabase m_db;
};

// Runs one statement or ends the process, printing at most the first 300 characters of the SQL
// with the driver's error.
void exec(QSqlQuery& q, const QString& sql)
{
    if (!q.exec(sql))
        FalharBench(QStringLiteral("%1\n%2").arg(sql.left(300), q.lastError().text()));
}

// Hands every statement of the job to a second connection to the same
// database and counts them.
class ContadorSql : public ExecutorSql {
public:
    explicit ContadorSql(QSqlDatabase db) : m_db(std::move(db)) {}
    // The count goes up before the statement runs, so rejected statements are counted too. With a
    // result sink, the field names and every row are read into it; without one, rows are left
    // unread.
    bool executar(const QString& sql, Registros* saida) override
    {
        ++comandos;
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        if (!q.exec(sql)) {
            Err().definir(CodigoErro::ComandoRejeitado, QStringLiteral("kivo-bench"), q.lastError().text());
            return false;
        }
        if (saida) {
            QStringList campos;
            const QSqlRecord r = q.record();
            for (int i = 0; i < r.count(); ++i)
                campos << r.fieldName(i);
            QList<QVariantList> linhas;
            while (q.next()) {
                QVariantList l;
                for (int i = 0; i < r.count(); ++i)
                    l << q.value(i);
                linhas << l;
            }
            saida->definir(campos, linhas);
        }
        return true;
    }
    // Asked on PostgreSQL only: the job's VALUES lists cast their values
    // to the columns' types, as on its own connection.
    QString tipoDeclarado(const QString& tabela, const QString& coluna) override
    {
        // Keyed by upper-cased table and column names, so lookups ignore case; the declared types
        // of a table are read once and cached. An unknown column yields an empty string.
        auto tipos = m_tipos.find(tabela.toUpper());
        if (tipos == m_tipos.end()) {
            QHash<QString, QString> lidos;
            for (const auto& [coluna, declarado] : ColunasDeclaradas(m_db, tabela, true))
                lidos.insert(coluna.toUpper(), declarado);
            tipos = m_tipos.insert(tabela.toUpper(), lidos);
        }
        return tipos->value(coluna.toUpper());
    }
    qint64 comandos = 0;

private:
    QSqlDatabase m_db;
    QHash<QString, QHash<QString, QString>> m_tipos;
};

// A panel that shows nothing and keeps only the progress value, so a job that reads its own
// progress back gets what it set.
class PainelMudo : public PainelImportacao {
public:
    void definirInfo(const QString&) override {}
    void definirLinha(const QString&) override {}
    void definirProgressoMaximo(qint64) override {}
    void definirProgressoValor(qint64 v) override { m_valor = v; }
    qint64 progressoValor() const override { return m_valor; }

private:
    qint64 m_valor = 0;
};

// The file system a path lives on.
bool dispositivo(const QString& caminho, dev_t& dev)
{
    // Gives false when the path cannot be stat'ed, for example when it does not exist on this
    // machine.
    struct stat st {};
    if (::stat(QFile::encodeName(caminho).constData(), &st) != 0)
        return false;
    dev = st.st_dev;
    return true;
}

// A writable folder on the same file system as `alvo`: the benchmark's own
// folder when it is there, else the nearest writable folder above it.
QString pastaNoMesmoDisco(const QString& alvo, const QString& pasta)
{
    // An empty result means `alvo` itself cannot be stat'ed; the walk upward ends when cdUp fails
    // at the root.
    dev_t dAlvo {};
    if (!dispositivo(alvo, dAlvo))
        return {};
    dev_t d {};
    if (dispositivo(pasta, d) && d == dAlvo && ::access(QFile::encodeName(pasta).constData(), W_OK) == 0)
        return pasta;
    for (QDir dir(alvo); ; ) {
        const QString p = dir.absolutePath();
        if (dispositivo(p, d) && d == dAlvo && ::access(QFile::encodeName(p).constData(), W_OK) == 0)
            return p;
        if (!dir.cdUp())
            break;
    }
    return {};
}

// The pg_test_fsync of the server's own major version, else any there is.
QString programaTesteFsync(int versaoMaior)
{
    // With versaoMaior 0 this path names a folder called 0, so unless such a folder exists, the
    // search below picks the newest installed version.
    const QString proprio = QStringLiteral("/usr/lib/postgresql/%1/bin/pg_test_fsync").arg(versaoMaior);
    if (QFileInfo(proprio).isExecutable())
        return proprio;
    QStringList versoes = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Folders are sorted by numeric value, newest first, so "16" comes before "9"; names that are
    // not numbers count as 0 and go last.
    std::sort(versoes.begin(), versoes.end(), [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& v : versoes) {
        const QString p = QStringLiteral("/usr/lib/postgresql/%1/bin/pg_test_fsync").arg(v);
        if (QFileInfo(p).isExecutable())
            return p;
    }
    return {};
}

// Microseconds per operation of `metodo` in the "one 8kB write" section of
// pg_test_fsync's report; 0 when the report does not have it.
double usecsPorOperacao(const QString& relatorio, const QString& metodo)
{
    bool naSecao = false;
    // Captures the method name, ops/sec and usecs/op; only the third capture is returned. A line
    // that matches outside the section is ignored.
    static const QRegularExpression linha(QStringLiteral("^\\s*(\\S+)\\s+([0-9.]+) ops/sec\\s+([0-9.]+) usecs/op"));
    for (const QString& l : relatorio.split(u'\n')) {
        if (l.contains(QStringLiteral("one 8kB write"))) {
            naSecao = true;
            continue;
        }
        // The section ends at the first later line that mentions "8kB writes", so methods from
        // other sections are never taken.
        if (naSecao && l.contains(QStringLiteral("8kB writes")))
            break;
        const QRegularExpressionMatch m = linha.match(l);
        if (naSecao && m.hasMatch() && m.captured(1) == metodo)
            return m.captured(3).toDouble();
    }
    return 0;
}

// Writes 8 kB and flushes it, `vezes` times, the way the method does.
double descargaPropria(const QString& arquivo, const QString& metodo, int vezes)
{
    // The open_datasync and open_sync methods get O_DSYNC, so each write waits for the disk
    // itself. For the other methods, "fsync" calls fsync and any other name calls fdatasync.
    const bool dsync = metodo == u"open_datasync" || metodo == u"open_sync";
    const int fd = ::open(QFile::encodeName(arquivo).constData(), O_WRONLY | O_CREAT | O_TRUNC | (dsync ? O_DSYNC : 0), 0600);
    if (fd < 0)
        return 0;
    QByteArray bloco(8192, 'k');
    QElapsedTimer t;
    t.start();
    bool ok = true;
    for (int i = 0; i < vezes && ok; ++i) {
        // Each write goes to offset 0, so the file stays at 8 kB and each flush covers a rewrite
        // of the same block.
        ok = ::pwrite(fd, bloco.constData(), size_t(bloco.size()), 0) == bloco.size();
        if (ok && !dsync)
            ok = (metodo == u"fsync" ? ::fsync(fd) : ::fdatasync(fd)) == 0;
    }
    // Milliseconds per write-and-flush; any failed write or flush makes the result 0, as a failed
    // open does.
    const double ms = t.nsecsElapsed() / 1e6 / vezes;
    ::close(fd);
    QFile::remove(arquivo);
    return ok ? ms : 0;
}

} // namespace

double ComandosPorLinha(TipoImportacao tipo, const QString& arquivo, qint64 linhas, const OpcoesImportacao& opcoes)
{
    // The clone is declared before the counter, so the counter's copy of the connection is
    // destroyed first and the clone can then be removed.
    ConexaoAuxiliar contagem(QStringLiteral("kivo_bench_contagem"));
    ContadorSql contador(contagem.db());
    Global().CodigoUsuario = 7;
    Global().CodigoEmpresa = 1;
    // From here until simular(nullptr), every statement the job sends goes to the counter instead
    // of the system's connection. Example: 3000 statements for 1000 lines read gives 3.0.
    Global().Conexao.simular(&contador, Global().Conexao.produto());
    OpcoesImportacao o = opcoes;
    o.arquivos = QStringList{arquivo};
    EstadoExecucao estado;
    PainelMudo painel;
    std::unique_ptr<TrabalhoImportacao> trabalho = CriarTrabalho(tipo);
    if (!trabalho)
        FalharBench(QStringLiteral("importação indisponível: %1").arg(NomeTipoImportacao(tipo)));
    trabalho->executar(o, estado, painel);
    Global().Conexao.simular(nullptr);
    // Blank and skipped lines send nothing; the rate is per line read, like
    // lines/s.
    return double(contador.comandos) / double(linhas);
}

double IdaEVoltaMs(int vezes)
{
    ConexaoAuxiliar c(QStringLiteral("kivo_bench_ida_volta"));
    QSqlQuery q(c.db());
    // A request of 0 or fewer is run once. The time covers both the SELECT and fetching its row.
    const int Vezes = std::max(1, vezes);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < Vezes; ++i) {
        exec(q, QStringLiteral("SELECT 1"));
        q.next();
    }
    return t.nsecsElapsed() / 1e6 / Vezes;
}

double LinhasLiteraisPorSegundo(qint64 linhas, bool umaTransacao)
{
    const bool pg = Global().Conexao.produto() == Produto::PostgreSql;
    double segundos = 0;
    {
        ConexaoAuxiliar c(QStringLiteral("kivo_bench_referencia"));
        QSqlQuery q(c.db());
        exec(q, QStringLiteral("DROP TABLE IF EXISTS BENCH_REF_PONTOS"));
        exec(q, QStringLiteral("CREATE TABLE BENCH_REF_PONTOS (CD_CREDITO %1, CD_EMP INTEGER, CD_CLI INTEGER, "
                               "QTDE_PONTOS NUMERIC(15,2) DEFAULT 0, DT_CAD %2, CD_USU INTEGER, CD_MT_PONTO INTEGER)")
                    .arg(pg ? QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                            : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"),
                         pg ? QStringLiteral("DATE") : QStringLiteral("TEXT")));
        exec(q, QStringLiteral("CREATE INDEX IX_BENCH_REF_PONTOS ON BENCH_REF_PONTOS (CD_EMP, CD_CLI)"));
        QElapsedTimer t;
        t.start();
        // As SQL text: the driver's own transaction switch leaves ODBC's
        // autocommit off on PostgreSQL.
        if (umaTransacao)
            exec(q, QStringLiteral("BEGIN"));
        // Values vary per row so the index sees spread keys: row 1 gets CD_CLI 100 + 7919 = 8019,
        // QTDE_PONTOS 2 and CD_MT_PONTO 2. Row 30 gets CD_CLI 100 + 237570 % 200000 = 37670.
        for (qint64 i = 0; i < linhas; ++i)
            exec(q, QStringLiteral("INSERT INTO BENCH_REF_PONTOS (CD_EMP, CD_CLI, QTDE_PONTOS, DT_CAD, CD_USU, CD_MT_PONTO) "
                                   "VALUES (1, %1, %2, '2024-05-20', 7, %3)")
                        .arg(100 + (i * 7919) % 200000)
                        .arg(1 + i % 40)
                        .arg(1 + i % 5));
        if (umaTransacao)
            exec(q, QStringLiteral("COMMIT"));
        // The timer stops before the count check, so only the inserts and the commit are timed.
        segundos = t.nsecsElapsed() / 1e9;
        {
            // A separate connection sees only committed rows, so a count that does not match shows
            // the inserts were left uncommitted. This scope closes it before the table is dropped.
            ConexaoAuxiliar outra(QStringLiteral("kivo_bench_referencia_outra"));
            QSqlQuery conta(outra.db());
            exec(conta, QStringLiteral("SELECT COUNT(*) FROM BENCH_REF_PONTOS"));
            if (!conta.next() || conta.value(0).toLongLong() != linhas)
                FalharBench(QStringLiteral("referência: as linhas inseridas não estão confirmadas para outra conexão"));
        }
        exec(q, QStringLiteral("DROP TABLE BENCH_REF_PONTOS"));
    }
    // The outer scope has already closed the connection; the rate is rows inserted per second of
    // insert time.
    return linhas / segundos;
}

DescargaDisco MedirDescarga(const QString& produto, const QString& pasta)
{
    DescargaDisco d;
    QString pastaTeste = pasta;
    int versaoMaior = 0;
    if (produto == u"POSTGRESQL") {
        QSqlQuery q(Global().Conexao.banco());
        const auto mostrar = [&q](const QString& nome) {
            exec(q, QStringLiteral("SHOW ") + nome);
            return q.next() ? q.value(0).toString() : QString();
        };
        d.metodo = mostrar(QStringLiteral("wal_sync_method"));
        // server_version_num divided by 10000 gives the major version, for example 160002 gives
        // 16.
        versaoMaior = mostrar(QStringLiteral("server_version_num")).toInt() / 10000;
        const QString dados = mostrar(QStringLiteral("data_directory"));
        // The test file goes on the same file system as the server's data, so the flush timed is
        // the one its WAL pays.
        pastaTeste = pastaNoMesmoDisco(dados, pasta);
        if (pastaTeste.isEmpty()) {
            // Returns without timing anything and with only the method and the reason set.
            d.origem = QStringLiteral("não medido: o diretório de dados %1 não está acessível nesta máquina").arg(dados);
            return d;
        }
    } else {
        d.metodo = QStringLiteral("fdatasync");
    }
    const QString arquivo = pastaTeste + QStringLiteral("/kivo-bench-descarga.tmp");
    const QString programa = programaTesteFsync(versaoMaior);
    if (!programa.isEmpty()) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(programa, {QStringLiteral("-s"), QStringLiteral("1"), QStringLiteral("-f"), arquivo});
        // Waits up to 180000 ms (3 minutes). A report in microseconds becomes milliseconds, for
        // example 2500 usecs/op gives 2.5 ms.
        if (p.waitForFinished(180000) && p.exitCode() == 0) {
            const double us = usecsPorOperacao(QString::fromLocal8Bit(p.readAll()), d.metodo);
            if (us > 0) {
                d.ms = us / 1000.0;
                d.origem = QStringLiteral("%1 -s 1 -f %2").arg(programa, arquivo);
                QFile::remove(arquivo);
                return d;
            }
        }
        QFile::remove(arquivo);
        // The reason pg_test_fsync was not used stays as a prefix of origem, and the fallback's
        // own description is appended to it.
        d.origem = QStringLiteral("%1 falhou ou não mediu %2; ").arg(programa, d.metodo);
    } else {
        d.origem = QStringLiteral("pg_test_fsync ausente; ");
    }
    constexpr int Vezes = 200;
    // 200 rewrites of one 8 kB block, flushed as the method does; 0 if the file cannot be opened
    // or a write fails.
    d.ms = descargaPropria(arquivo, d.metodo, Vezes);
    d.origem += QStringLiteral("%1 escritas de 8 kB com %2 medidas pelo kivo-bench em %3").arg(Vezes).arg(d.metodo, arquivo);
    return d;
}

// Keeps the last 9 digits of base, zero-padded, and appends two check digits, each from a weighted
// sum mod 11. For 123456789 the weights 10..2 sum to 210, and 2100 % 11 = 10 gives 0. The weights
// 11..2 over 1234567890 sum to 255, and 2550 % 11 = 9 gives 9, so the result is 12345678909.
QString CpfValido(qint64 base)
{
    QString d = QStringLiteral("%1").arg(base % 1000000000, 9, 10, QLatin1Char('0'));
    for (int n = 9; n <= 10; ++n) {
        int soma = 0;
        for (int i = 0; i < n; ++i)
            soma += (d[i].unicode() - u'0') * (n + 1 - i);
        d += QChar(u'0' + (soma * 10) % 11 % 10);
    }
    return d;
}

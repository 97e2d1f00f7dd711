// kivo-bench: builds a management database of realistic size, generates
// input files for every kind of import, runs importa-conveniado-lote on
// them from the same starting state each time and prints the median lines
// per second and peak memory beside references of the same machine: the
// disk's flush, one round trip, and a row committed on its own.

#include "db/codificador.h"
#include "db/configuracao.h"
#include "db/erro.h"
#include "db/esquema.h"
#include "db/estado.h"
#include "db/ini.h"
#include "db/cp1252.h"
#include "bench/conveniados.h"
#include "bench/fidelidade.h"
#include "bench/medicao.h"
#include "bench/mensagens.h"
#include "bench/retransmissor.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QUuid>

#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// One stream on stdout shared by every report line. Qt::endl flushes each line as it is written.
QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

[[noreturn]] void falhar(const QString& texto)
{
    FalharBench(texto);
}

// An unset or empty variable both give the default.
QString env(const char* nome, const char* padrao)
{
    const QString v = qEnvironmentVariable(nome);
    return v.isEmpty() ? QString::fromLatin1(padrao) : v;
}

// Deterministic shape of the data, shared by the database and the files.
constexpr int Filiais = 20;
// Every branch carries a points row for each of these products; preparar and gerarPontos use the
// same count.
constexpr int Produtos = 1000;
constexpr int PrimeiroClienteComum = 100; // codes below are reserved
// Branch 1 + v % 20, so sale 20 goes to branch 1 and sale 1 to branch 2. The PDV_VD insert in
// preparar uses the same formula.
int filialDaVenda(qint64 v) { return int(1 + v % Filiais); }
// Dates cycle over 1500 days from 2008-01-01. This matches the SQL date expression in preparar.
QDate dataDaVenda(qint64 v) { return QDate(2008, 1, 1).addDays(v % 1500); }
bool vendaTransferivel(qint64 v) { return v % 3 == 0; } // sold to customer 1
// Must mirror the CASE in the PDV_VD insert, because gerarPontos recomputes each sale's owner
// instead of reading it.
qint64 clienteDaVenda(qint64 v, qint64 clientes) { return vendaTransferivel(v) ? 1 : PrimeiroClienteComum + (v * 7919) % clientes; }
// Matches ST_VD = 1 in the PDV_VD insert.
bool vendaCancelada(qint64 v) { return v % 50 == 7; }
// Same pattern as the card column that preparar fills with SQL.
QString cartaoDoCliente(qint64 c) { return QStringLiteral("639273") + QStringLiteral("%1").arg(c, 10, 10, QLatin1Char('0')) + QStringLiteral("000"); }

// abrir points KIVO_DIR, KIVO_APP_DIR and, on PostgreSQL, ODBCINI at the work folder. The runner
// started by executar inherits these environment variables.
struct Banco {
    QString produto;
    QString pasta;
    bool abrir()
    {
        qputenv("KIVO_DIR", pasta.toLocal8Bit());
        qputenv("KIVO_APP_DIR", pasta.toLocal8Bit());
        if (produto == u"POSTGRESQL")
            qputenv("ODBCINI", (pasta + QStringLiteral("/odbc.ini")).toLocal8Bit());
        return Conectar(Global().Conexao);
    }
    bool exec(const QString& sql)
    {
        QSqlQuery q(Global().Conexao.banco());
        if (!q.exec(sql))
            falhar(QStringLiteral("%1\n%2").arg(sql.left(300), q.lastError().text()));
        // falhar never returns, so the result is always true.
        return true;
    }
};

// The data source the runner and the benchmark's own connections use:
// straight to the server, or (`portaRele` not 0) through the relay.
void escreverOdbcIni(const QString& pasta, quint16 portaRele)
{
    // The file is rewritten whole on each call.
    QFile f(pasta + QStringLiteral("/odbc.ini"));
    if (!f.open(QIODevice::WriteOnly))
        falhar(f.errorString());
    // With a relay port, both host and port point at the local relay instead of the server.
    const QString host = portaRele ? QStringLiteral("127.0.0.1") : env("KIVO_PG_HOST", "127.0.0.1");
    const QString porta = portaRele ? QString::number(portaRele) : env("KIVO_PG_PORT", "5432");
    f.write(QStringLiteral("[kivo_bench]\nDriver=PostgreSQL Unicode\nServername=%1\nPort=%2\nDatabase=%3\nUsername=%4\nPassword=%5\n")
                .arg(host, porta, env("KIVO_BENCH_PG_BANCO", "kivo_bench"), env("KIVO_PG_USER", "kivo"),
                     env("KIVO_PG_PASSWORD", "kivo"))
                .toUtf8());
}

// Connects to the given database with the same credentials as odbc.ini, optionally through the
// relay.
QString stringAdminPg(const QString& banco, quint16 portaRele = 0)
{
    return QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=%1;PORT=%2;DATABASE=%3;UID=%4;PWD=%5;")
        .arg(portaRele ? QStringLiteral("127.0.0.1") : env("KIVO_PG_HOST", "127.0.0.1"),
             portaRele ? QString::number(portaRele) : env("KIVO_PG_PORT", "5432"), banco,
             env("KIVO_PG_USER", "kivo"), env("KIVO_PG_PASSWORD", "kivo"));
}

// SQL that yields g = 1..n, per product.
QString serie(const QString& produto, qint64 n, const QString& nome = QStringLiteral("g"))
{
    // The SQLite form is a recursive CTE. The suffix in its names lets two series be cross-joined
    // in one FROM: for example, "s_f" and "s_p".
    if (produto == u"POSTGRESQL")
        return QStringLiteral("generate_series(1::bigint,%1) AS s_%2(%2)").arg(n).arg(nome);
    return QStringLiteral("(WITH RECURSIVE s_%2(%2) AS (SELECT 1 UNION ALL SELECT %2+1 FROM s_%2 WHERE %2<%1) SELECT %2 FROM s_%2) AS t_%2")
        .arg(n).arg(nome);
}

void preparar(const QString& produto, const QString& pasta, qint64 clientes, qint64 vendas, const QString& esquemas)
{
    QDir().mkpath(pasta);
    const QString ini = pasta + QStringLiteral("/KIVO2.INI");
    // The INI is rebuilt from scratch, so keys written for another product do not remain.
    QFile::remove(ini);
    if (produto == u"POSTGRESQL") {
        // Its own name lets two benchmarks share one server.
        const QString nomeBanco = env("KIVO_BENCH_PG_BANCO", "kivo_bench");
        {
            // A separate connection to the postgres database, because the target database is
            // dropped. WITH (FORCE) ends sessions still connected to it.
            QSqlDatabase adm = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("adm"));
            adm.setDatabaseName(stringAdminPg(QStringLiteral("postgres")));
            if (!adm.open())
                falhar(QStringLiteral("PostgreSQL inacessível: ") + adm.lastError().text());
            QSqlQuery q(adm);
            q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(nomeBanco));
            // template0 lets the new database take the UTF8 encoding regardless of the server's
            // default template.
            if (!q.exec(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(nomeBanco)))
                falhar(q.lastError().text());
        }
        // Runs after the block ends, so no QSqlDatabase handle to "adm" is alive when it is
        // removed.
        QSqlDatabase::removeDatabase(QStringLiteral("adm"));
        escreverOdbcIni(pasta, 0);
        GravarIni(Ini::SecaoBanco, Ini::Nome, QStringLiteral("POSTGRESQL"), ini);
        GravarIni(Ini::SecaoBanco, Ini::ArquivoDados, QStringLiteral("kivo_bench"), ini);
        GravarIni(Ini::SecaoBanco, Ini::UserName, env("KIVO_PG_USER", "kivo"), ini);
        GravarIni(Ini::SecaoBanco, Ini::Conexao, QStringLiteral("1"), ini);
    } else {
        // The WAL and shared-memory files go too, so nothing from the previous base accompanies
        // the new file.
        QFile::remove(pasta + QStringLiteral("/bench.db"));
        QFile::remove(pasta + QStringLiteral("/bench.db-wal"));
        QFile::remove(pasta + QStringLiteral("/bench.db-shm"));
        GravarIni(Ini::SecaoBanco, Ini::Nome, QStringLiteral("SQLITE"), ini);
        GravarIni(Ini::SecaoBanco, Ini::ArquivoDados, QStringLiteral("bench.db"), ini);
    }
    GravarIni(Ini::SecaoBanco, Ini::Security, QStringLiteral("0"), ini);
    Banco b {produto, pasta};
    if (!b.abrir())
        falhar(QStringLiteral("Conectar falhou: ") + Err().descricao);
    QString falho;
    // On failure, reports the loader's error together with the failed part that it returns in
    // falho.
    if (!CarregarEsquema(Global().Conexao, ArquivoEsquema(esquemas, produto), &falho))
        falhar(QStringLiteral("esquema: %1\n%2").arg(Err().descricao, falho));

    QElapsedTimer t;
    t.start();
    const bool pg = produto == u"POSTGRESQL";
    // The same text as cartaoDoCliente(g). On SQLite, substr with −10 keeps the last ten
    // characters of the zero-prefixed code.
    const QString card = pg ? QStringLiteral("'639273' || lpad(g::text,10,'0') || '000'") : QStringLiteral("'639273' || substr('0000000000' || g, -10, 10) || '000'");
    const QString cpf = pg ? QStringLiteral("lpad(g::text,11,'0')") : QStringLiteral("substr('00000000000' || g, -11, 11)");
    const QString dia = pg ? QStringLiteral("(DATE '2008-01-01' + (g % 1500)::int)") : QStringLiteral("date('2008-01-01', '+' || (g % 1500) || ' day')");
    b.exec(QStringLiteral("BEGIN"));
    // User 7 with the encoded password "1234", quotes doubled for SQL. The runner is later started
    // with --usuario 7 and KIVO_SENHA=1234.
    b.exec(QStringLiteral("INSERT INTO GLB_USU (CD_USU, NM_USU, SENHA) VALUES (7, 'OPERADOR DE TESTE', %1)")
               .arg(QStringLiteral("'") + Codifica(QStringLiteral("1234")).replace(u'\'', QStringLiteral("''")) + u'\''));
    b.exec(QStringLiteral("INSERT INTO PRC_GRP_ECON_PRC_FILIAL (CD_EMP, CD_FILIAL, CD_GRP_ECON) VALUES (1, 504, 1)"));
    // Customers 100.. with a card each; every tenth also an old partner card.
    b.exec(QStringLiteral("INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI, CGC_CPF, NR_CARTAO_ANTIGO) SELECT 1, g + %1, 'CLIENTE ' || g, %2, "
                          "CASE WHEN g % 10 = 0 THEN '777' || g ELSE NULL END FROM %3")
               .arg(PrimeiroClienteComum - 1).arg(cpf, serie(produto, clientes)));
    // Customer 1 owns every third sale.
    b.exec(QStringLiteral("INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI) VALUES (1, 1, 'CONSUMIDOR')"));
    // Cards go only to codes 100 to clientes + 99. Each control number equals its code, which the
    // control-number line of gerarPontosAvulso depends on.
    b.exec(QStringLiteral("INSERT INTO RC_CLI_FIDELI_CARTAO (CD_EMP, CD_CLI, NR_CARTAO, NR_CONTROLE_CARTAO) SELECT 1, g, %1, g FROM %2 WHERE g >= %3")
               .arg(card, serie(produto, clientes + PrimeiroClienteComum - 1)).arg(PrimeiroClienteComum));
    // Points per product: every tenth product earns 0, and the others earn 1 + p % 5 (product 7
    // earns 3).
    b.exec(QStringLiteral("INSERT INTO EST_PROD_CPL (CD_EMP, CD_FILIAL, CD_PROD, QTDE_PONTO_FIDEL) SELECT 1, f, p, "
                          "CASE WHEN p % 10 = 0 THEN 0 ELSE 1 + p % 5 END FROM %1, %2")
               .arg(serie(produto, Filiais, QStringLiteral("f")), serie(produto, Produtos, QStringLiteral("p"))));
    // Branch, owner, date and cancellation use the same formulas as the helper functions above,
    // which the file generators call.
    b.exec(QStringLiteral("INSERT INTO PDV_VD (CD_EMP, CD_FILIAL, CD_VD, CD_CLI, DT_VD, NR_ECF, ST_VD) SELECT 1, 1 + g % %1, g, "
                          "CASE WHEN g % 3 = 0 THEN 1 ELSE %2 + (g * 7919) % %3 END, %4, g, CASE WHEN g % 50 = 7 THEN 1 ELSE 0 END FROM %5")
               .arg(Filiais).arg(PrimeiroClienteComum).arg(clientes).arg(dia, serie(produto, vendas)));
    // Three items per sale. Each total is ((g * 31 + i * 17) % 5000) / 100 + 1, so it ranges from
    // 1.00 to 50.99.
    b.exec(QStringLiteral("INSERT INTO PDV_VD_IT (CD_EMP, CD_FILIAL, CD_VD, CD_IT, CD_PROD, TOT_IT) SELECT 1, 1 + g % %1, g, i, "
                          "1 + (g * 3 + i) % %2, ((g * 31 + i * 17) % 5000) / 100.0 + 1 FROM %3, %4")
               .arg(Filiais).arg(Produtos).arg(serie(produto, vendas), serie(produto, 3, QStringLiteral("i"))));
    b.exec(QStringLiteral("COMMIT"));
    b.exec(pg ? QStringLiteral("ANALYZE") : QStringLiteral("ANALYZE"));
    // Item count is reported as vendas * 3, matching the three-row series.
    out() << QStringLiteral("%1: base criada em %2 s (%3 clientes com cartão, %4 vendas, %5 itens)")
                 .arg(produto).arg(t.elapsed() / 1000.0, 0, 'f', 1).arg(clientes).arg(vendas).arg(vendas * 3)
          << Qt::endl;
}

// Loose points: most lines credit a card; the rest spread over every
// occurrence the job writes.
void gerarPontosAvulso(const QString& arquivo, qint64 linhas, qint64 clientes)
{
    // The customer is 100 + (i * 104729) % clientes, the same spread as existente() in the loyalty
    // generator but without an offset.
    ArquivoGerado f(arquivo);
    for (qint64 i = 1; i <= linhas; ++i) {
        const qint64 c = PrimeiroClienteComum + (i * 104729) % clientes;
        QString l;
        switch (i % 20) {
        case 1: l = QStringLiteral("%1#0#10#2024-05-20#3").arg(cartaoDoCliente(c)); break;          // short line
        case 2: l = QStringLiteral("%1#0#10#31/02/2024#3#").arg(cartaoDoCliente(c)); break;         // invalid date
        case 3: l = QStringLiteral("999999%1#0#10#20/05/2024#3#").arg(i); break;                    // no customer
        case 4: l = QStringLiteral("00000000#%1#7#20/05/2024#4#").arg(c); break;                    // by control number
        // The old card is "777" + (c − 99) rounded down to a multiple of 10. c = 123 gives
        // "77720", the old card of customer 119. Codes 100 to 108 give "7770", which no customer
        // has.
        case 5: l = QStringLiteral("777%1#0#3.5#2024-05-20#5#").arg(c - PrimeiroClienteComum + 1 - (c - PrimeiroClienteComum + 1) % 10); break; // old card (or not found)
        // The code travels beside its own card, and the points are 1 + i % 40.
        default: l = QStringLiteral("%1#%2#%3#20/05/2024#1#").arg(cartaoDoCliente(c)).arg(c).arg(1 + i % 40); break;
        }
        f.linha(l);
    }
}

// Points from sales: each line names one sale; most match and earn points.
void gerarPontos(const QString& arquivo, qint64 linhas, qint64 vendas, qint64 clientes)
{
    ArquivoGerado f(arquivo);
    for (qint64 i = 1; i <= linhas; ++i) {
        // Sale numbers cycle through 1..vendas, so a file longer than vendas repeats sales.
        const qint64 v = 1 + (i - 1) % vendas;
        const qint64 dono = clienteDaVenda(v, clientes);
        const qint64 outro = PrimeiroClienteComum + (v * 31) % clientes;
        // Sales owned by customer 1 get another customer's card instead of customer 1's.
        QString cartao = cartaoDoCliente(vendaTransferivel(v) ? outro : dono);
        QString data = dataDaVenda(v).toString(QStringLiteral("dd/MM/yyyy"));
        int filial = filialDaVenda(v);
        qint64 cupom = v;
        switch (i % 25) {
        case 1: data = QStringLiteral("31/02/2010"); break;                 // invalid date
        case 2: cartao = QStringLiteral("123"); break;                       // no customer
        case 3: cupom = v + vendas * 2; break;                               // no sale
        // Moves off the owner's card, adding 1 when outro is the owner.
        case 4: if (!vendaTransferivel(v)) cartao = cartaoDoCliente(outro == dono ? outro + 1 : outro); break; // another customer's sale
        default: break;
        }
        // Fields: branch, a fixed second field, card, date, value "10,00" and coupon.
        QString l = QStringLiteral("%1#00000000000191#%2#%3#10,00#%4").arg(filial).arg(cartao, data).arg(cupom);
        if (i % 25 == 5)
            l = QStringLiteral("%1#191#%2#%3").arg(filial).arg(cartao, data); // short line
        f.linha(l);
    }
}

// Elapsed time covers fork, exec and wait. wait4 gives the child's rusage, where ru_maxrss is its
// peak resident size in kilobytes on Linux. CPU time adds user and system time.
MedidaLote executar(const QStringList& argumentos)
{
    QElapsedTimer t;
    t.start();
    const pid_t pid = fork();
    if (pid == 0) {
        // Only the child's streams are silenced; the parent keeps printing the report.
        std::freopen("/dev/null", "w", stderr);
        std::freopen("/dev/null", "w", stdout);
        // The byte arrays are kept alive because argv holds pointers into them. argv[0] must be a
        // path, since execv does not search PATH.
        std::vector<QByteArray> a;
        for (const QString& s : argumentos)
            a.push_back(s.toLocal8Bit());
        std::vector<char*> argv;
        for (auto& s : a)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Exit status 127 means the runner could not be started, and the report then lists it as
        // an exit code.
        _exit(127);
    }
    int status = 0;
    rusage uso {};
    wait4(pid, &status, 0, &uso);
    MedidaLote m;
    m.segundos = t.elapsed() / 1000.0;
    m.picoKb = uso.ru_maxrss;
    m.cpuSegundos = uso.ru_utime.tv_sec + uso.ru_utime.tv_usec / 1e6 + uso.ru_stime.tv_sec + uso.ru_stime.tv_usec / 1e6;
    // A child ended by a signal gets −1.
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return m;
}

// Copies of the database taken after each preparation. Every measured run
// starts from its copy, so a run never meets what the run before it wrote
// (credited sales, customers created, members dismissed, the journal of
// imported files). SQLite: a copy of the database file. PostgreSQL: a
// database made with CREATE DATABASE ... TEMPLATE, and the benchmark's
// database dropped and made again from it before each run.
class Copias {
public:
    // Copies are named by modelo: "copia-<modelo>.db" on SQLite, "<database>_copia_<modelo>" on
    // PostgreSQL.
    Copias(const QString& produto, const QString& pasta) : m_produto(produto), m_pasta(pasta) {}
    // Removes only the copies that salvar recorded, not the benchmark's own database.
    ~Copias()
    {
        for (const QString& m : std::as_const(m_modelos)) {
            if (pg())
                admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(nomeModelo(m)));
            else
                QFile::remove(arquivoModelo(m));
        }
        if (pg())
            QSqlDatabase::removeDatabase(QStringLiteral("adm"));
    }

    // The connection closes first: CREATE DATABASE ... TEMPLATE fails while any session uses the
    // source, and a file copy should not overlap open writes. Saving an existing modelo again
    // replaces its copy.
    void salvar(const QString& modelo)
    {
        Global().Conexao.fechar();
        if (pg()) {
            admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(nomeModelo(modelo)));
            admin(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2%3").arg(nomeModelo(modelo), banco(), estrategia()));
        } else {
            QFile::remove(arquivoModelo(modelo));
            if (!QFile::copy(arquivoBanco(), arquivoModelo(modelo)))
                falhar(QStringLiteral("cópia de %1 falhou").arg(arquivoBanco()));
        }
        if (!m_modelos.contains(modelo))
            m_modelos << modelo;
        reabrir();
    }

    // Replaces the working database with the copy and then reopens it. Without the earlier salvar
    // of that modelo, the copy is missing and the run fails.
    void restaurar(const QString& modelo)
    {
        Global().Conexao.fechar();
        if (pg()) {
            admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(banco()));
            admin(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2%3").arg(banco(), nomeModelo(modelo), estrategia()));
        } else {
            // The old WAL, shared-memory and journal files are removed so the copied file is not
            // paired with the previous run's logs.
            for (const char* sufixo : {"", "-wal", "-shm", "-journal"})
                QFile::remove(arquivoBanco() + QLatin1String(sufixo));
            if (!QFile::copy(arquivoModelo(modelo), arquivoBanco()))
                falhar(QStringLiteral("cópia de %1 falhou").arg(arquivoModelo(modelo)));
            descarregar(arquivoBanco());
        }
        reabrir();
    }

    // On PostgreSQL it also checks that both odbc.ini and the open connection name this
    // benchmark's database, and fails otherwise.
    void reabrir()
    {
        Banco b {m_produto, m_pasta};
        if (!b.abrir())
            falhar(QStringLiteral("Conectar falhou: ") + Err().descricao);
        if (!pg())
            return;
        // The runner finds the database through the folder's odbc.ini. Another
        // benchmark started on the same folder rewrites it, and every later
        // run would measure (and write to) that benchmark's database.
        QFile f(m_pasta + QStringLiteral("/odbc.ini"));
        // For example, with the default name the file must contain a line exactly
        // "Database=kivo_bench".
        const bool nossa = f.open(QIODevice::ReadOnly)
            && QString::fromUtf8(f.readAll()).split(u'\n').contains(QStringLiteral("Database=") + banco());
        QSqlQuery q(Global().Conexao.banco());
        if (!nossa || !q.exec(QStringLiteral("SELECT current_database()")) || !q.next() || q.value(0).toString() != banco())
            falhar(QStringLiteral("%1/odbc.ini não aponta mais para a base %2: outro kivo-bench usa a mesma pasta? "
                                  "Use uma --pasta só sua.")
                       .arg(m_pasta, banco()));
    }
private:
    // The copy's pages go to the disk before the run: left to the kernel,
    // they were written back during it, and the first checkpoint's flush of
    // the database file waited for the whole copy (a quarter more time on
    // a member import).
    static void descarregar(const QString& arquivo)
    {
        // The file is opened read-write because fsync needs a descriptor on that file.
        QFile f(arquivo);
        if (!f.open(QIODevice::ReadWrite) || ::fsync(f.handle()) != 0)
            falhar(QStringLiteral("descarga de %1 falhou").arg(arquivo));
    }

    bool pg() const { return m_produto == u"POSTGRESQL"; }
    QString banco() const { return env("KIVO_BENCH_PG_BANCO", "kivo_bench"); }
    // For example, modelo "base" gives "kivo_bench_copia_base".
    QString nomeModelo(const QString& m) const { return banco() + QStringLiteral("_copia_") + m; }
    QString arquivoBanco() const { return m_pasta + QStringLiteral("/bench.db"); }
    QString arquivoModelo(const QString& m) const { return m_pasta + QStringLiteral("/copia-") + m + QStringLiteral(".db"); }
    // A file copy, not a copy through the write-ahead log: faster for a
    // database of this size, and it leaves the server checkpointed before
    // the run.
    QString estrategia()
    {
        // Asked once. A failed query stores 1, so it is not retried and no STRATEGY clause is
        // added.
        if (m_versao == 0) {
            QSqlQuery q(adm());
            m_versao = q.exec(QStringLiteral("SHOW server_version_num")) && q.next() ? q.value(0).toInt() : 1;
        }
        // STRATEGY FILE_COPY exists from PostgreSQL 15, reported as 150000.
        return m_versao >= 150000 ? QStringLiteral(" STRATEGY FILE_COPY") : QString();
    }
    // Registers the "adm" connection on first use and opens it when closed, so every admin
    // statement reuses one session.
    QSqlDatabase adm()
    {
        if (!QSqlDatabase::contains(QStringLiteral("adm"))) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("adm"));
            db.setDatabaseName(stringAdminPg(QStringLiteral("postgres")));
        }
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("adm"));
        if (!db.isOpen() && !db.open())
            falhar(QStringLiteral("PostgreSQL inacessível: ") + db.lastError().text());
        return db;
    }
    void admin(const QString& sql)
    {
        QSqlQuery q(adm());
        if (!q.exec(sql))
            falhar(QStringLiteral("%1\n%2").arg(sql, q.lastError().text()));
    }

    QString m_produto;
    QString m_pasta;
    QStringList m_modelos;
    int m_versao = 0;
};

// One file kind of one import: what the runner is given and how the file
// is written.
struct Caso {
    // Also the runner's report name and the first part of the file names.
    QString tipo;           // --tipo of the runner
    // "-" when the import has only one kind of file; it is left out of file names.
    QString arquivo;        // kind of file
    qint64 membros = 0;     // members of the agreement (member import)
    QStringList opcoesLote; // options of the runner beyond --tipo
    // Flags matching opcoesLote, so the in-process statement count follows the same path as the
    // runner.
    OpcoesImportacao opcoes; // the same for the statement count in process
    // Writes a file of the given number of lines at the given path. It is called for the sample
    // and for each size.
    std::function<void(const QString& arquivo, qint64 linhas)> gerar;
};

// Imports measured on one preparation of the database.
struct Grupo {
    // Name of the copy saved after preparar; every case of the group restores it.
    QString copia;
    std::function<void()> preparar;
    QList<Caso> casos;
};

// Kept so that member-import figures can be compared across member counts.
struct Figura {
    Caso caso;
    qint64 linhas = 0;
    double segundos = 0; // median
    double latencia = 0;
};

// A negative width pads on the right: coluna("tipo", −19) is "tipo" followed by 15 spaces. Longer
// text is not cut.
QString coluna(const QString& t, int largura) { return largura < 0 ? t.leftJustified(-largura) : t.rightJustified(largura); }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Benchmark das importações (não é teste)."));
    p.addHelpOption();
    p.addOption({QStringLiteral("produto"), QStringLiteral("SQLITE ou POSTGRESQL."), QStringLiteral("produto"), QStringLiteral("SQLITE")});
    p.addOption({QStringLiteral("pasta"), QStringLiteral("Pasta de trabalho."), QStringLiteral("pasta"), QStringLiteral("bench-dados")});
    p.addOption({QStringLiteral("clientes"), QStringLiteral("Clientes com cartão."), QStringLiteral("n"), QStringLiteral("200000")});
    p.addOption({QStringLiteral("vendas"), QStringLiteral("Vendas (3 itens cada)."), QStringLiteral("n"), QStringLiteral("500000")});
    p.addOption({QStringLiteral("linhas"), QStringLiteral("Tamanhos dos arquivos, separados por vírgula."), QStringLiteral("lista"), QStringLiteral("10000,100000")});
    p.addOption({QStringLiteral("lote"), QStringLiteral("Caminho de importa-conveniado-lote."), QStringLiteral("arquivo")});
    p.addOption({QStringLiteral("esquemas"), QStringLiteral("Pasta dos esquemas."), QStringLiteral("pasta"), QStringLiteral(KIVO_DIR_FONTES "/schema")});
    p.addOption({QStringLiteral("sem-preparar"), QStringLiteral("Reaproveita a base da pasta.")});
    p.addOption({QStringLiteral("tipos"),
                 QStringLiteral("Importações medidas, separadas por vírgula: pontos-avulso, pontos, mensagens, fidelidade, "
                                "fidelidade-parcial, conveniados."),
                 QStringLiteral("lista"), QStringLiteral("pontos-avulso,pontos")});
    p.addOption({QStringLiteral("job"), QStringLiteral("Atalho: fidelidade equivale a --tipos fidelidade."), QStringLiteral("job")});
    p.addOption({QStringLiteral("membros"), QStringLiteral("Conveniados do convênio (conveniados), separados por vírgula."),
                 QStringLiteral("lista"), QStringLiteral("50000")});
    p.addOption({QStringLiteral("repeticoes"), QStringLiteral("Execuções de cada arquivo; a figura é a mediana."), QStringLiteral("n"),
                 QStringLiteral("3")});
    p.addOption({QStringLiteral("commit-assincrono"),
                 QStringLiteral("Mede com a chave Commit Assincrono ligada (o servidor confirma sem esperar o disco).")});
    p.addOption({QStringLiteral("linhas-por-transacao"),
                 QStringLiteral("Valor da chave Linhas Por Transacao (1: cada linha na sua transação); sem ela, o padrão."),
                 QStringLiteral("n")});
    p.addOption({QStringLiteral("latencia-ms"),
                 QStringLiteral("Ida e volta da rede até o PostgreSQL, em ms, separadas por vírgula (0: direto ao servidor); "
                                "acima de 0 o retransmissor do benchmark atrasa cada pacote na metade dela em cada sentido."),
                 QStringLiteral("lista"), QStringLiteral("0")});
    p.addOption({QStringLiteral("simular"),
                 QStringLiteral("Mede a simulação (--simular do lote: tudo desfeito) em vez da importação.")});
    p.process(app);
    // A simulation does not use the journal: nothing to repeat.
    const QString modoLote = p.isSet(QStringLiteral("simular")) ? QStringLiteral("--simular") : QStringLiteral("--repetir");

    const QString produto = p.value(QStringLiteral("produto")).toUpper();
    // Each product gets its own subfolder, for example "<absolute>/bench-dados/sqlite".
    const QString pasta = QDir(p.value(QStringLiteral("pasta"))).absolutePath() + u'/' + produto.toLower();
    const qint64 clientes = p.value(QStringLiteral("clientes")).toLongLong();
    const qint64 vendas = p.value(QStringLiteral("vendas")).toLongLong();
    const int repeticoes = p.value(QStringLiteral("repeticoes")).toInt();
    if (repeticoes < 1)
        falhar(QStringLiteral("--repeticoes precisa ser 1 ou mais"));
    QString lote = p.value(QStringLiteral("lote"));
    if (lote.isEmpty())
        lote = QCoreApplication::applicationDirPath() + QStringLiteral("/importa-conveniado-lote");

    QStringList tipos = p.value(QStringLiteral("tipos")).split(u',', Qt::SkipEmptyParts);
    for (QString& t : tipos)
        t = t.trimmed();
    // "fidelidade" replaces --tipos, "pontos" leaves --tipos as given, and anything else fails.
    if (p.isSet(QStringLiteral("job"))) {
        const QString job = p.value(QStringLiteral("job"));
        if (job == u"fidelidade")
            tipos = QStringList{QStringLiteral("fidelidade")};
        else if (job != u"pontos")
            falhar(QStringLiteral("--job desconhecido: %1").arg(job));
    }
    const QStringList conhecidos{QStringLiteral("pontos-avulso"), QStringLiteral("pontos"), QStringLiteral("mensagens"),
                                 QStringLiteral("fidelidade"), QStringLiteral("fidelidade-parcial"), QStringLiteral("conveniados")};
    for (const QString& t : std::as_const(tipos))
        if (!conhecidos.contains(t))
            falhar(QStringLiteral("tipo desconhecido: %1 (conhecidos: %2)").arg(t, conhecidos.join(QStringLiteral(", "))));
    QList<qint64> tamanhos;
    for (const QString& item : p.value(QStringLiteral("linhas")).split(u',', Qt::SkipEmptyParts))
        tamanhos << item.trimmed().toLongLong();
    // The largest size is passed to the member preparation and generator.
    const qint64 maior = *std::max_element(tamanhos.begin(), tamanhos.end());
    QList<qint64> membros;
    for (const QString& item : p.value(QStringLiteral("membros")).split(u',', Qt::SkipEmptyParts))
        membros << item.trimmed().toLongLong();

    if (!p.isSet(QStringLiteral("sem-preparar")))
        preparar(produto, pasta, clientes, vendas, p.value(QStringLiteral("esquemas")));
    // Written on every run, so that a base kept with --sem-preparar does not
    // carry the previous run's choice.
    {
        const QString ini = pasta + QStringLiteral("/KIVO2.INI");
        GravarIni(Ini::SecaoOutros, Ini::CommitAssincrono,
                  p.isSet(QStringLiteral("commit-assincrono")) ? QStringLiteral("1") : QStringLiteral("0"), ini);
        // Empty when the option is unset, which the printed line reports as the default.
        GravarIni(Ini::SecaoOutros, Ini::LinhasPorTransacao, p.value(QStringLiteral("linhas-por-transacao")), ini);
        out() << produto << ": Commit Assincrono=" << (p.isSet(QStringLiteral("commit-assincrono")) ? "1" : "0")
              << ", Linhas Por Transacao="
              << (p.isSet(QStringLiteral("linhas-por-transacao")) ? p.value(QStringLiteral("linhas-por-transacao"))
                                                                   : QStringLiteral("padrão"))
              << Qt::endl;
    }
    QList<double> latencias;
    for (const QString& item : p.value(QStringLiteral("latencia-ms")).split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        // Negative and non-numeric values are rejected before any work starts.
        latencias << item.trimmed().toDouble(&ok);
        if (!ok || latencias.last() < 0)
            falhar(QStringLiteral("--latencia-ms: %1 não é um número de ms").arg(item));
    }
    // An empty list still gives one pass straight to the server.
    if (latencias.isEmpty())
        latencias << 0;
    std::unique_ptr<Retransmissor> rele;
    if (produto == u"POSTGRESQL") {
        // The relay also counts the round trips of every kind, at 0 ms too.
        rele = std::make_unique<Retransmissor>();
        QString erro;
        if (!rele->iniciar(env("KIVO_PG_HOST", "127.0.0.1"), quint16(env("KIVO_PG_PORT", "5432").toUInt()), &erro))
            falhar(erro);
        // A base kept with --sem-preparar may still point at a relay gone.
        escreverOdbcIni(pasta, 0);
    } else if (std::any_of(latencias.begin(), latencias.end(), [](double l) { return l > 0; })) {
        falhar(QStringLiteral("--latencia-ms acima de 0 só vale para POSTGRESQL"));
    }
    Banco b {produto, pasta};
    // preparar leaves the connection open; only with --sem-preparar is it opened here.
    if (!Global().Conexao.estaAberta() && !b.abrir())
        falhar(QStringLiteral("Conectar falhou"));

    // The references of this machine, measured in this run.
    const DescargaDisco descarga = MedirDescarga(produto, pasta);
    const double idaVolta = IdaEVoltaMs();
    constexpr qint64 AmostraCommit = 2000;
    constexpr qint64 AmostraMassa = 20000;
    const double porLinha = LinhasLiteraisPorSegundo(AmostraCommit, false);
    // The same literal inserts committed all in one transaction, giving the bulk rate beside the
    // per-row rate.
    const double massa = LinhasLiteraisPorSegundo(AmostraMassa, true);
    out() << QStringLiteral("%1: descarga do disco (%2): %3 ms  [%4]")
                 .arg(produto, descarga.metodo, descarga.ms > 0 ? QString::number(descarga.ms, 'f', 3) : QStringLiteral("?"), descarga.origem)
          << Qt::endl;
    out() << QStringLiteral("%1: ida e volta (SELECT 1): %2 ms").arg(produto).arg(idaVolta, 0, 'f', 3) << Qt::endl;
    out() << QStringLiteral("%1: referência no início, INSERT em texto com um commit por linha: %2 linhas/s (%3 linhas); "
                            "numa só transação: %4 linhas/s (%5 linhas)")
                 .arg(produto).arg(porLinha, 0, 'f', 0).arg(AmostraCommit).arg(massa, 0, 'f', 0).arg(AmostraMassa)
          << Qt::endl;
    out() << QStringLiteral("%1: cada figura é a mediana de %2 execução(ões), cada uma a partir da mesma cópia da base")
                 .arg(produto).arg(repeticoes)
          << Qt::endl;

    // Files are written where the runner's logs go: the work folder.
    const auto arquivo = [&pasta](const QString& nome, qint64 linhas) {
        // For example, ("pontos-amostra", 1000) gives "<folder>/pontos-amostra-1000.txt".
        return pasta + QStringLiteral("/%1-%2.txt").arg(nome).arg(linhas);
    };
    QList<Grupo> grupos;
    {
        // The points imports need nothing beyond the base, so their preparation does nothing.
        Grupo g{QStringLiteral("pontos"), [] {}, {}};
        if (tipos.contains(QStringLiteral("pontos-avulso")))
            g.casos << Caso{QStringLiteral("pontos-avulso"), QStringLiteral("-"), 0, {}, {},
                            [clientes](const QString& a, qint64 n) { gerarPontosAvulso(a, n, clientes); }};
        if (tipos.contains(QStringLiteral("pontos")))
            g.casos << Caso{QStringLiteral("pontos"), QStringLiteral("-"), 0, {}, {},
                            [vendas, clientes](const QString& a, qint64 n) { gerarPontos(a, n, vendas, clientes); }};
        if (!g.casos.isEmpty())
            grupos << g;
    }
    if (tipos.contains(QStringLiteral("mensagens")))
        grupos << Grupo{QStringLiteral("mensagens"), [produto, clientes] { PrepararMensagens(produto, clientes); },
                        {Caso{QStringLiteral("mensagens"), QStringLiteral("-"), 0, {}, {},
                              [clientes](const QString& a, qint64 n) { GerarMensagens(a, n, clientes); }}}};
    // One pool size serves both layouts, since each generator takes its own adoptions from the
    // same card-less customers.
    const qint64 adocoes = AdocoesFidelidade(tamanhos);
    // Separate generators for the full and partial layouts. Each one is shared by the three cases
    // of its layout, so counters run across kinds, the sample and every size.
    auto geradorCompleta = std::make_shared<GeradorFidelidade>(clientes, adocoes);
    auto geradorParcial = std::make_shared<GeradorFidelidade>(clientes, adocoes);
    {
        Grupo g{QStringLiteral("fidelidade"), [adocoes] { PrepararFidelidade(adocoes); }, {}};
        for (const bool parcial : {false, true}) {
            if (!tipos.contains(parcial ? QStringLiteral("fidelidade-parcial") : QStringLiteral("fidelidade")))
                continue;
            for (const ArquivoFidelidade t : {ArquivoFidelidade::Existentes, ArquivoFidelidade::Novos, ArquivoFidelidade::Misto}) {
                auto gerador = parcial ? geradorParcial : geradorCompleta;
                g.casos << Caso{parcial ? QStringLiteral("fidelidade-parcial") : QStringLiteral("fidelidade"), NomeArquivoFidelidade(t), 0,
                                {}, {}, [gerador, t, parcial](const QString& a, qint64 n) { gerador->gerar(a, n, t, parcial); }};
            }
        }
        if (!g.casos.isEmpty())
            grupos << g;
    }
    if (tipos.contains(QStringLiteral("conveniados"))) {
        for (const qint64 m : std::as_const(membros)) {
            // One group per member count, each with its own copy, for example "conveniados50000".
            Grupo g{QStringLiteral("conveniados%1").arg(m), [produto, clientes, m, maior] { PrepararConveniados(produto, clientes, m, maior); }, {}};
            const struct {
                ArquivoConveniados tipo;
                QStringList opcoes;
            } arquivos[] = {{ArquivoConveniados::Novos, {}},
                            // A sample of the agreement leaves most of its members out: the
                            // dismissal is confirmed, so that it is measured as before the guard.
                            {ArquivoConveniados::Existentes, {QStringLiteral("--desativar"), QStringLiteral("--confirmar-desativacao")}},
                            {ArquivoConveniados::Misto,
                             {QStringLiteral("--corrigir-vinculo"), QStringLiteral("--desativar"), QStringLiteral("--confirmar-desativacao")}}};
            for (const auto& a : arquivos) {
                Caso c{QStringLiteral("conveniados"), NomeArquivoConveniados(a.tipo), m, a.opcoes, {},
                       [t = a.tipo, m, maior](const QString& arq, qint64 n) { GerarConveniados(arq, n, t, m, maior); }};
                // The flags are derived from the runner options so the two cannot disagree.
                c.opcoes.desativar = a.opcoes.contains(QStringLiteral("--desativar"));
                c.opcoes.corrigirVinculo = a.opcoes.contains(QStringLiteral("--corrigir-vinculo"));
                c.opcoes.confirmarDesativacao = a.opcoes.contains(QStringLiteral("--confirmar-desativacao"));
                g.casos << c;
            }
            grupos << g;
        }
    }

    Copias copias(produto, pasta);
    // The prepared base is saved before any group changes it; each group starts by restoring it.
    copias.salvar(QStringLiteral("base"));
    // Through the relay at `ms` (0: straight to the server), with the
    // benchmark's own connection opened again the same way.
    const auto apontar = [&](double ms, bool pelaRetransmissao) {
        // Without the relay (SQLite) there is nothing to route.
        if (!rele)
            return;
        rele->definirIdaEVoltaMs(ms);
        escreverOdbcIni(pasta, pelaRetransmissao ? rele->porta() : 0);
        // The benchmark's own PostgreSQL measurements go through the same path as the runner.
        DefinirStringConexaoPg(stringAdminPg(env("KIVO_BENCH_PG_BANCO", "kivo_bench"), pelaRetransmissao ? rele->porta() : 0));
        // Reopens and checks the connection along the new route.
        copias.reabrir();
    };
    out() << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12 %13 %14 %15")
                 .arg(coluna(QStringLiteral("produto"), -11), coluna(QStringLiteral("tipo"), -19), coluna(QStringLiteral("arquivo"), -11),
                      coluna(QStringLiteral("membros"), 7), coluna(QStringLiteral("lat ms"), 6), coluna(QStringLiteral("i/v ms"), 6),
                      coluna(QStringLiteral("linhas"), 7), coluna(QStringLiteral("linhas/s"), 9), coluna(QStringLiteral("var %"), 6))
                 .arg(coluna(QStringLiteral("ref/s"), 8) + u' ' + coluna(QStringLiteral("x ref"), 6), coluna(QStringLiteral("CPU linhas/s"), 12),
                      coluna(QStringLiteral("pico MiB"), 8), coluna(QStringLiteral("cmd/linha"), 9), coluna(QStringLiteral("idas/linha"), 10),
                      coluna(QStringLiteral("teto linhas/s"), 13))
          << Qt::endl;
    QList<Figura> figuras;
    for (const Grupo& g : std::as_const(grupos)) {
        // Each group is prepared straight to the server, on the untouched base, and saved under
        // its own name.
        apontar(0, false);
        copias.restaurar(QStringLiteral("base"));
        g.preparar();
        copias.salvar(g.copia);
        for (const Caso& c : g.casos) {
            // Statements per line, on a sample of this very kind of file.
            apontar(0, false);
            copias.restaurar(g.copia);
            constexpr qint64 Amostra = 1000;
            // For example, "conveniados-novos-m50000-". The trailing dash is dropped later for the
            // sized files.
            const QString nomeArquivo = c.tipo + u'-' + (c.arquivo == u"-" ? QString() : c.arquivo + u'-')
                + (c.membros ? QStringLiteral("m%1-").arg(c.membros) : QString());
            const QString amostra = arquivo(nomeArquivo + QStringLiteral("amostra"), Amostra);
            // The sample is rewritten for every case, which also advances the loyalty generators'
            // counters.
            c.gerar(amostra, Amostra);
            const TipoImportacao tipo = c.tipo == u"pontos-avulso" ? TipoImportacao::PontosAvulso
                : c.tipo == u"pontos"                              ? TipoImportacao::Pontos
                : c.tipo == u"mensagens"                           ? TipoImportacao::Mensagens
                : c.tipo == u"fidelidade"                          ? TipoImportacao::Fidelidade
                : c.tipo == u"fidelidade-parcial"                  ? TipoImportacao::FidelidadeParcial
                                                                   : TipoImportacao::Conveniados;
            // Counted in process on the sample, independently of the relay.
            const double comandos = ComandosPorLinha(tipo, amostra, Amostra, c.opcoes);
            const QStringList argumentos{lote, QStringLiteral("--usuario"), QStringLiteral("7"), QStringLiteral("--tipo"), c.tipo,
                                         modoLote};
            qputenv("KIVO_SENHA", "1234");
            // Round trips per line: the runner itself on the same sample,
            // counted by the relay (the login's few included).
            double idas = -1;
            if (rele) {
                apontar(0, true);
                copias.restaurar(g.copia);
                rele->zerar();
                const MedidaLote m = executar(argumentos + c.opcoesLote + QStringList{amostra});
                // Only exit statuses 0 and 1 count. Any other status leaves −1, printed as "-".
                idas = m.status >= 0 && m.status <= 1 ? double(rele->idasEVoltas()) / Amostra : -1;
            }
            for (const double latencia : std::as_const(latencias)) {
                apontar(latencia, latencia > 0);
                // Measured along the current route: 300 samples when delayed, 2000 when direct.
                const double idaVoltaAqui = rele ? IdaEVoltaMs(latencia > 0 ? 300 : 2000) : idaVolta;
                for (const qint64 n : std::as_const(tamanhos)) {
                    const QString a = arquivo(nomeArquivo.chopped(1), n);
                    // A file older than the freshly written sample is regenerated, so sized files
                    // never come from an earlier run's generator state.
                    if (!QFileInfo::exists(a) || QFileInfo(a).lastModified() < QFileInfo(amostra).lastModified())
                        c.gerar(a, n);
                    // The disk of a shared machine changes speed during a long
                    // run: the reference beside each figure is measured just
                    // before its runs.
                    const double referencia = LinhasLiteraisPorSegundo(latencia > 0 ? 500 : AmostraCommit, false);
                    QList<double> segundos;
                    QList<double> cpu;
                    long pico = 0;
                    QList<int> saidas;
                    for (int r = 0; r < repeticoes; ++r) {
                        // Each repetition starts from the group's copy, so no run sees another
                        // run's writes.
                        copias.restaurar(g.copia);
                        qputenv("KIVO_SENHA", "1234");
                        // --repetir: a base reused with --sem-preparar may have
                        // this very file in its journal already.
                        const MedidaLote m = executar(argumentos + c.opcoesLote + QStringList{a});
                        segundos << m.segundos;
                        cpu << m.cpuSegundos;
                        pico = qMax(pico, m.picoKb);
                        if (m.status > 1 || m.status < 0)
                            saidas << m.status;
                    }
                    const double med = Mediana(segundos);
                    const double taxa = n / med;
                    // Spread between the fastest and slowest rates as a percentage of the median
                    // rate. Seconds 4, 5 and 5 for 10000 lines give (2500 − 2000) / 2000 = 25%.
                    const double variacao = (n / *std::min_element(segundos.begin(), segundos.end())
                                             - n / *std::max_element(segundos.begin(), segundos.end()))
                        / taxa * 100;
                    QStringList textoSaidas;
                    for (int s : std::as_const(saidas))
                        textoSaidas << QString::number(s);
                    // What the round trips alone allow: on SQLite each
                    // statement stands for one.
                    const double porIda = idas >= 0 ? idas : comandos;
                    out() << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12 %13 %14 %15%16")
                                 .arg(coluna(produto, -11), coluna(c.tipo, -19), coluna(c.arquivo, -11),
                                      coluna(c.membros ? QString::number(c.membros) : QStringLiteral("-"), 7),
                                      coluna(QString::number(latencia, 'f', 1), 6), coluna(QString::number(idaVoltaAqui, 'f', 3), 6),
                                      coluna(QString::number(n), 7), coluna(QString::number(taxa, 'f', 0), 9),
                                      coluna(QString::number(variacao, 'f', 0), 6))
                                 .arg(coluna(QString::number(referencia, 'f', 0), 8) + u' ' + coluna(QString::number(taxa / referencia, 'f', 2), 6),
                                      coluna(QString::number(n / Mediana(cpu), 'f', 0), 12),
                                      coluna(QString::number(pico / 1024.0, 'f', 1), 8), coluna(QString::number(comandos, 'f', 2), 9),
                                      coluna(idas >= 0 ? QString::number(idas, 'f', 2) : QStringLiteral("-"), 10),
                                      coluna(QString::number(1000.0 / (porIda * idaVoltaAqui), 'f', 0), 13),
                                      saidas.isEmpty() ? QString() : QStringLiteral("  (saída %1)").arg(textoSaidas.join(u',')))
                          << Qt::endl;
                    figuras << Figura{c, n, med, latencia};
                }
            }
        }
    }
    // Back to direct routing, so the restore and odbc.ini no longer go through the relay.
    apontar(0, false);
    // The base is left as it was prepared, so that --sem-preparar measures
    // the same workload again (not files already imported into it).
    copias.restaurar(QStringLiteral("base"));

    // The member import's cost per line as the agreement grows.
    if (membros.size() > 1) {
        // Each figure is compared with the one for the smallest member count that has the same
        // file kind, size and latency.
        const qint64 menor = *std::min_element(membros.begin(), membros.end());
        for (const Figura& f : std::as_const(figuras)) {
            if (f.caso.tipo != u"conveniados" || f.caso.membros == menor)
                continue;
            for (const Figura& base : std::as_const(figuras)) {
                if (base.caso.tipo == u"conveniados" && base.caso.membros == menor && base.caso.arquivo == f.caso.arquivo
                    && base.linhas == f.linhas && base.latencia == f.latencia)
                    out() << QStringLiteral("%1: conveniados %2 %3 linhas, %9 ms: %4 ms/linha com %5 membros, %6 ms/linha com %7 (razão %8)")
                                 .arg(produto, f.caso.arquivo)
                                 .arg(f.linhas)
                                 .arg(f.segundos * 1000 / f.linhas, 0, 'f', 3)
                                 .arg(f.caso.membros)
                                 .arg(base.segundos * 1000 / base.linhas, 0, 'f', 3)
                                 .arg(menor)
                                 .arg(f.segundos / base.segundos, 0, 'f', 2)
                                 .arg(f.latencia, 0, 'f', 1)
                          << Qt::endl;
            }
        }
    }
    return 0;
}

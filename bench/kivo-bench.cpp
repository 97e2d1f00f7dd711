// kivo-bench: builds a management database of realistic size, generates
// input files for the loose points and points-from-sales imports, runs
// importa-conveniado-lote on them and prints lines per second and peak
// memory beside the limit of the same machine: a bulk insert of the same
// number of rows in one transaction.

#include "db/codificador.h"
#include "db/configuracao.h"
#include "db/erro.h"
#include "db/esquema.h"
#include "db/estado.h"
#include "db/ini.h"
#include "db/cp1252.h"
#include "mensagens.h"
#include "bench/fidelidade.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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

QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

[[noreturn]] void falhar(const QString& texto)
{
    QTextStream(stderr) << "kivo-bench: " << texto << Qt::endl;
    std::exit(1);
}

QString env(const char* nome, const char* padrao)
{
    const QString v = qEnvironmentVariable(nome);
    return v.isEmpty() ? QString::fromLatin1(padrao) : v;
}

// Deterministic shape of the data, shared by the database and the files.
constexpr int Filiais = 20;
constexpr int Produtos = 1000;
constexpr int PrimeiroClienteComum = 100; // codes below are reserved
int filialDaVenda(qint64 v) { return int(1 + v % Filiais); }
QDate dataDaVenda(qint64 v) { return QDate(2008, 1, 1).addDays(v % 1500); }
bool vendaTransferivel(qint64 v) { return v % 3 == 0; } // sold to customer 1
qint64 clienteDaVenda(qint64 v, qint64 clientes) { return vendaTransferivel(v) ? 1 : PrimeiroClienteComum + (v * 7919) % clientes; }
bool vendaCancelada(qint64 v) { return v % 50 == 7; }
QString cartaoDoCliente(qint64 c) { return QStringLiteral("639273") + QStringLiteral("%1").arg(c, 10, 10, QLatin1Char('0')) + QStringLiteral("000"); }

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
        return true;
    }
};

QString stringAdminPg(const QString& banco)
{
    return QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=%1;PORT=%2;DATABASE=%3;UID=%4;PWD=%5;")
        .arg(env("KIVO_PG_HOST", "127.0.0.1"), env("KIVO_PG_PORT", "5432"), banco,
             env("KIVO_PG_USER", "kivo"), env("KIVO_PG_PASSWORD", "kivo"));
}

// SQL that yields g = 1..n, per product.
QString serie(const QString& produto, qint64 n, const QString& nome = QStringLiteral("g"))
{
    if (produto == u"POSTGRESQL")
        return QStringLiteral("generate_series(1::bigint,%1) AS s_%2(%2)").arg(n).arg(nome);
    return QStringLiteral("(WITH RECURSIVE s_%2(%2) AS (SELECT 1 UNION ALL SELECT %2+1 FROM s_%2 WHERE %2<%1) SELECT %2 FROM s_%2) AS t_%2")
        .arg(n).arg(nome);
}

void preparar(const QString& produto, const QString& pasta, qint64 clientes, qint64 vendas, const QString& esquemas)
{
    QDir().mkpath(pasta);
    const QString ini = pasta + QStringLiteral("/KIVO2.INI");
    QFile::remove(ini);
    if (produto == u"POSTGRESQL") {
        // Its own name lets two benchmarks share one server.
        const QString nomeBanco = env("KIVO_BENCH_PG_BANCO", "kivo_bench");
        {
            QSqlDatabase adm = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("adm"));
            adm.setDatabaseName(stringAdminPg(QStringLiteral("postgres")));
            if (!adm.open())
                falhar(QStringLiteral("PostgreSQL inacessível: ") + adm.lastError().text());
            QSqlQuery q(adm);
            q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(nomeBanco));
            if (!q.exec(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(nomeBanco)))
                falhar(q.lastError().text());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("adm"));
        QFile f(pasta + QStringLiteral("/odbc.ini"));
        if (!f.open(QIODevice::WriteOnly))
            falhar(f.errorString());
        f.write(QStringLiteral("[kivo_bench]\nDriver=PostgreSQL Unicode\nServername=%1\nPort=%2\nDatabase=%3\nUsername=%4\nPassword=%5\n")
                    .arg(env("KIVO_PG_HOST", "127.0.0.1"), env("KIVO_PG_PORT", "5432"), nomeBanco,
                         env("KIVO_PG_USER", "kivo"), env("KIVO_PG_PASSWORD", "kivo"))
                    .toUtf8());
        f.close();
        GravarIni(Ini::SecaoBanco, Ini::Nome, QStringLiteral("POSTGRESQL"), ini);
        GravarIni(Ini::SecaoBanco, Ini::ArquivoDados, QStringLiteral("kivo_bench"), ini);
        GravarIni(Ini::SecaoBanco, Ini::UserName, env("KIVO_PG_USER", "kivo"), ini);
        GravarIni(Ini::SecaoBanco, Ini::Conexao, QStringLiteral("1"), ini);
    } else {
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
    if (!CarregarEsquema(Global().Conexao, ArquivoEsquema(esquemas, produto), &falho))
        falhar(QStringLiteral("esquema: %1\n%2").arg(Err().descricao, falho));

    QElapsedTimer t;
    t.start();
    const bool pg = produto == u"POSTGRESQL";
    const QString card = pg ? QStringLiteral("'639273' || lpad(g::text,10,'0') || '000'") : QStringLiteral("'639273' || substr('0000000000' || g, -10, 10) || '000'");
    const QString cpf = pg ? QStringLiteral("lpad(g::text,11,'0')") : QStringLiteral("substr('00000000000' || g, -11, 11)");
    const QString dia = pg ? QStringLiteral("(DATE '2008-01-01' + (g % 1500)::int)") : QStringLiteral("date('2008-01-01', '+' || (g % 1500) || ' day')");
    b.exec(QStringLiteral("BEGIN"));
    b.exec(QStringLiteral("INSERT INTO GLB_USU (CD_USU, NM_USU, SENHA) VALUES (7, 'OPERADOR DE TESTE', %1)")
               .arg(QStringLiteral("'") + Codifica(QStringLiteral("1234")).replace(u'\'', QStringLiteral("''")) + u'\''));
    b.exec(QStringLiteral("INSERT INTO PRC_GRP_ECON_PRC_FILIAL (CD_EMP, CD_FILIAL, CD_GRP_ECON) VALUES (1, 504, 1)"));
    // Customers 100.. with a card each; every tenth also an old partner card.
    b.exec(QStringLiteral("INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI, CGC_CPF, NR_CARTAO_ANTIGO) SELECT 1, g + %1, 'CLIENTE ' || g, %2, "
                          "CASE WHEN g % 10 = 0 THEN '777' || g ELSE NULL END FROM %3")
               .arg(PrimeiroClienteComum - 1).arg(cpf, serie(produto, clientes)));
    b.exec(QStringLiteral("INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI) VALUES (1, 1, 'CONSUMIDOR')"));
    b.exec(QStringLiteral("INSERT INTO RC_CLI_FIDELI_CARTAO (CD_EMP, CD_CLI, NR_CARTAO, NR_CONTROLE_CARTAO) SELECT 1, g, %1, g FROM %2 WHERE g >= %3")
               .arg(card, serie(produto, clientes + PrimeiroClienteComum - 1)).arg(PrimeiroClienteComum));
    b.exec(QStringLiteral("INSERT INTO EST_PROD_CPL (CD_EMP, CD_FILIAL, CD_PROD, QTDE_PONTO_FIDEL) SELECT 1, f, p, "
                          "CASE WHEN p % 10 = 0 THEN 0 ELSE 1 + p % 5 END FROM %1, %2")
               .arg(serie(produto, Filiais, QStringLiteral("f")), serie(produto, Produtos, QStringLiteral("p"))));
    b.exec(QStringLiteral("INSERT INTO PDV_VD (CD_EMP, CD_FILIAL, CD_VD, CD_CLI, DT_VD, NR_ECF, ST_VD) SELECT 1, 1 + g % %1, g, "
                          "CASE WHEN g % 3 = 0 THEN 1 ELSE %2 + (g * 7919) % %3 END, %4, g, CASE WHEN g % 50 = 7 THEN 1 ELSE 0 END FROM %5")
               .arg(Filiais).arg(PrimeiroClienteComum).arg(clientes).arg(dia, serie(produto, vendas)));
    b.exec(QStringLiteral("INSERT INTO PDV_VD_IT (CD_EMP, CD_FILIAL, CD_VD, CD_IT, CD_PROD, TOT_IT) SELECT 1, 1 + g % %1, g, i, "
                          "1 + (g * 3 + i) % %2, ((g * 31 + i * 17) % 5000) / 100.0 + 1 FROM %3, %4")
               .arg(Filiais).arg(Produtos).arg(serie(produto, vendas), serie(produto, 3, QStringLiteral("i"))));
    b.exec(QStringLiteral("COMMIT"));
    b.exec(pg ? QStringLiteral("ANALYZE") : QStringLiteral("ANALYZE"));
    out() << QStringLiteral("%1: base criada em %2 s (%3 clientes com cartão, %4 vendas, %5 itens)")
                 .arg(produto).arg(t.elapsed() / 1000.0, 0, 'f', 1).arg(clientes).arg(vendas).arg(vendas * 3)
          << Qt::endl;
}

// Loose points: most lines credit a card; the rest spread over every
// occurrence the job writes.
void gerarPontosAvulso(const QString& arquivo, qint64 linhas, qint64 clientes)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly))
        falhar(f.errorString());
    QByteArray buf;
    for (qint64 i = 1; i <= linhas; ++i) {
        const qint64 c = PrimeiroClienteComum + (i * 104729) % clientes;
        QString l;
        switch (i % 20) {
        case 1: l = QStringLiteral("%1#0#10#2024-05-20#3").arg(cartaoDoCliente(c)); break;          // short line
        case 2: l = QStringLiteral("%1#0#10#31/02/2024#3#").arg(cartaoDoCliente(c)); break;         // invalid date
        case 3: l = QStringLiteral("999999%1#0#10#20/05/2024#3#").arg(i); break;                    // no customer
        case 4: l = QStringLiteral("00000000#%1#7#20/05/2024#4#").arg(c); break;                    // by control number
        case 5: l = QStringLiteral("777%1#0#3.5#2024-05-20#5#").arg(c - PrimeiroClienteComum + 1 - (c - PrimeiroClienteComum + 1) % 10); break; // old card (or not found)
        default: l = QStringLiteral("%1#%2#%3#20/05/2024#1#").arg(cartaoDoCliente(c)).arg(c).arg(1 + i % 40); break;
        }
        buf += CodificarCp1252(l);
        buf += "\r\n";
        if (buf.size() > (1 << 20)) {
            f.write(buf);
            buf.clear();
        }
    }
    f.write(buf);
}

// Points from sales: each line names one sale; most match and earn points.
void gerarPontos(const QString& arquivo, qint64 linhas, qint64 vendas, qint64 clientes)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly))
        falhar(f.errorString());
    QByteArray buf;
    for (qint64 i = 1; i <= linhas; ++i) {
        const qint64 v = 1 + (i - 1) % vendas;
        const qint64 dono = clienteDaVenda(v, clientes);
        const qint64 outro = PrimeiroClienteComum + (v * 31) % clientes;
        QString cartao = cartaoDoCliente(vendaTransferivel(v) ? outro : dono);
        QString data = dataDaVenda(v).toString(QStringLiteral("dd/MM/yyyy"));
        int filial = filialDaVenda(v);
        qint64 cupom = v;
        switch (i % 25) {
        case 1: data = QStringLiteral("31/02/2010"); break;                 // invalid date
        case 2: cartao = QStringLiteral("123"); break;                       // no customer
        case 3: cupom = v + vendas * 2; break;                               // no sale
        case 4: if (!vendaTransferivel(v)) cartao = cartaoDoCliente(outro == dono ? outro + 1 : outro); break; // another customer's sale
        default: break;
        }
        QString l = QStringLiteral("%1#00000000000191#%2#%3#10,00#%4").arg(filial).arg(cartao, data).arg(cupom);
        if (i % 25 == 5)
            l = QStringLiteral("%1#191#%2#%3").arg(filial).arg(cartao, data); // short line
        buf += CodificarCp1252(l);
        buf += "\r\n";
        if (buf.size() > (1 << 20)) {
            f.write(buf);
            buf.clear();
        }
    }
    f.write(buf);
}

struct Medida {
    double segundos = 0;
    long picoKb = 0;
    int status = -1;
    double cpuSegundos = 0; // user + system time of the runner
};

Medida executar(const QStringList& argumentos)
{
    QElapsedTimer t;
    t.start();
    const pid_t pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stderr);
        std::freopen("/dev/null", "w", stdout);
        std::vector<QByteArray> a;
        for (const QString& s : argumentos)
            a.push_back(s.toLocal8Bit());
        std::vector<char*> argv;
        for (auto& s : a)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage uso {};
    wait4(pid, &status, 0, &uso);
    Medida m;
    m.segundos = t.elapsed() / 1000.0;
    m.picoKb = uso.ru_maxrss;
    m.cpuSegundos = uso.ru_utime.tv_sec + uso.ru_utime.tv_usec / 1e6 + uso.ru_stime.tv_sec + uso.ru_stime.tv_usec / 1e6;
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return m;
}

// Inserts `linhas` credit rows and returns the seconds taken: in one
// transaction (the limit of the machine), or each committed on its own as
// the jobs commit each line (the floor that per-line commits put under them).
double inserirCreditos(qint64 linhas, bool umaTransacao)
{
    QSqlDatabase db = Global().Conexao.banco();
    QElapsedTimer t;
    t.start();
    if (umaTransacao)
        db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO RC_CLI_FIDELI_PONTOS_CREDITO (CD_EMP, CD_CLI, QTDE_PONTOS, DT_CAD, CD_USU, CD_MT_PONTO) VALUES (?, ?, ?, ?, ?, ?)"));
    for (qint64 i = 0; i < linhas; ++i) {
        q.addBindValue(1);
        q.addBindValue(qint64(PrimeiroClienteComum + i % 1000));
        q.addBindValue(10);
        q.addBindValue(QStringLiteral("2024-05-20"));
        q.addBindValue(7);
        q.addBindValue(1);
        if (!q.exec())
            falhar(q.lastError().text());
    }
    if (umaTransacao)
        db.commit();
    const double s = t.elapsed() / 1000.0;
    QSqlQuery(db).exec(QStringLiteral("DELETE FROM RC_CLI_FIDELI_PONTOS_CREDITO"));
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Benchmark das importações de pontos (não é teste)."));
    p.addHelpOption();
    p.addOption({QStringLiteral("produto"), QStringLiteral("SQLITE ou POSTGRESQL."), QStringLiteral("produto"), QStringLiteral("SQLITE")});
    p.addOption({QStringLiteral("pasta"), QStringLiteral("Pasta de trabalho."), QStringLiteral("pasta"), QStringLiteral("bench-dados")});
    p.addOption({QStringLiteral("clientes"), QStringLiteral("Clientes com cartão."), QStringLiteral("n"), QStringLiteral("200000")});
    p.addOption({QStringLiteral("vendas"), QStringLiteral("Vendas (3 itens cada)."), QStringLiteral("n"), QStringLiteral("500000")});
    p.addOption({QStringLiteral("linhas"), QStringLiteral("Tamanhos dos arquivos, separados por vírgula."), QStringLiteral("lista"), QStringLiteral("10000,100000")});
    p.addOption({QStringLiteral("lote"), QStringLiteral("Caminho de importa-conveniado-lote."), QStringLiteral("arquivo")});
    p.addOption({QStringLiteral("esquemas"), QStringLiteral("Pasta dos esquemas."), QStringLiteral("pasta"), QStringLiteral(KIVO_DIR_FONTES "/schema")});
    p.addOption({QStringLiteral("sem-preparar"), QStringLiteral("Reaproveita a base da pasta.")});
    p.addOption({QStringLiteral("tipos"), QStringLiteral("Importações medidas, separadas por vírgula (pontos-avulso, pontos, mensagens)."),
                 QStringLiteral("lista"), QStringLiteral("pontos-avulso,pontos")});
    p.addOption({QStringLiteral("job"), QStringLiteral("pontos (padrão: pontos avulsos e de vendas) ou fidelidade."), QStringLiteral("job"),
                 QStringLiteral("pontos")});
    p.process(app);

    const QString produto = p.value(QStringLiteral("produto")).toUpper();
    const QString pasta = QDir(p.value(QStringLiteral("pasta"))).absolutePath() + u'/' + produto.toLower();
    const qint64 clientes = p.value(QStringLiteral("clientes")).toLongLong();
    const qint64 vendas = p.value(QStringLiteral("vendas")).toLongLong();
    QString lote = p.value(QStringLiteral("lote"));
    if (lote.isEmpty())
        lote = QCoreApplication::applicationDirPath() + QStringLiteral("/importa-conveniado-lote");

    if (!p.isSet(QStringLiteral("sem-preparar")))
        preparar(produto, pasta, clientes, vendas, p.value(QStringLiteral("esquemas")));
    Banco b {produto, pasta};
    if (!Global().Conexao.estaAberta() && !b.abrir())
        falhar(QStringLiteral("Conectar falhou"));

    if (p.value(QStringLiteral("job")) == u"fidelidade") {
        QList<qint64> tamanhos;
        for (const QString& item : p.value(QStringLiteral("linhas")).split(u',', Qt::SkipEmptyParts))
            tamanhos << item.trimmed().toLongLong();
        MedirCargaFidelidade(produto, pasta, clientes, tamanhos, lote, [](const QStringList& argumentos) {
            const Medida m = executar(argumentos);
            return MedidaLote{m.segundos, m.picoKb, m.status, m.cpuSegundos};
        }, out());
        return 0;
    }
    const QStringList tipos = p.value(QStringLiteral("tipos")).split(u',', Qt::SkipEmptyParts);
    if (tipos.contains(QStringLiteral("mensagens"))) {
        PrepararMensagens(produto, clientes);
        out() << QStringLiteral("%1: ida e volta de um comando: %2 comandos/s")
                     .arg(produto).arg(IdasEVoltasPorSegundo(20000), 0, 'f', 0)
              << Qt::endl;
    }

    out() << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                 .arg(QStringLiteral("produto"), -11).arg(QStringLiteral("tipo"), -14).arg(QStringLiteral("linhas"), 9)
                 .arg(QStringLiteral("linhas/s"), 10).arg(QStringLiteral("pico MiB"), 9).arg(QStringLiteral("massa linhas/s"), 15)
                 .arg(QStringLiteral("commit/linha linhas/s"), 22)
          << Qt::endl;
    for (const QString& item : p.value(QStringLiteral("linhas")).split(u',', Qt::SkipEmptyParts)) {
        const qint64 n = item.trimmed().toLongLong();
        const double limite = n / inserirCreditos(n, true);
        // Per-line commits are slow on a server: a sample is enough.
        const qint64 amostra = qMin<qint64>(n, 20000);
        const double porLinha = amostra / inserirCreditos(amostra, false);
        const QString avulso = pasta + QStringLiteral("/pontos-avulso-%1.txt").arg(n);
        const QString pontos = pasta + QStringLiteral("/pontos-%1.txt").arg(n);
        const QString mensagens = pasta + QStringLiteral("/mensagens-%1.txt").arg(n);
        if (tipos.contains(QStringLiteral("pontos-avulso")))
            gerarPontosAvulso(avulso, n, clientes);
        if (tipos.contains(QStringLiteral("pontos")))
            gerarPontos(pontos, n, vendas, clientes);
        if (tipos.contains(QStringLiteral("mensagens")))
            GerarMensagens(mensagens, n, clientes);
        const struct {
            const char* tipo;
            QString arquivo;
        } casos[] = {{"pontos-avulso", avulso}, {"pontos", pontos}, {"mensagens", mensagens}};
        for (const auto& c : casos) {
            if (!tipos.contains(QString::fromLatin1(c.tipo)))
                continue;
            qputenv("KIVO_SENHA", "1234");
            const Medida m = executar({lote, QStringLiteral("--usuario"), QStringLiteral("7"), QStringLiteral("--tipo"),
                                       QString::fromLatin1(c.tipo), c.arquivo});
            out() << QStringLiteral("%1 %2 %3 %4 %5 %6 %7%8")
                         .arg(produto, -11).arg(QString::fromLatin1(c.tipo), -14).arg(n, 9)
                         .arg(n / m.segundos, 10, 'f', 0).arg(m.picoKb / 1024.0, 9, 'f', 1).arg(limite, 15, 'f', 0)
                         .arg(porLinha, 22, 'f', 0)
                         .arg(m.status > 1 || m.status < 0 ? QStringLiteral("  (saída %1)").arg(m.status) : QString())
                  << Qt::endl;
        }
    }
    return 0;
}

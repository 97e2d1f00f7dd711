/*
 * Builds a fresh database for each test on SQLite or PostgreSQL, in a new temporary folder with
 * its own KIVO2.INI, and connects Global().Conexao to it. The schema is loaded only once per
 * product into a model: the SQLite model file is copied, and the PostgreSQL model database serves
 * as a template. PostgreSQL commands go through one administration session on "postgres". That
 * session holds an advisory lock on a random key for this process. Its first opening drops
 * databases left by processes whose key is no longer held. The models are removed when the
 * application object goes away, and the query helpers all run on the global connection.
 */
#include "bancoteste.h"

#include "db/conexao.h"
#include "db/configuracao.h"
#include "db/erro.h"
#include "db/esquema.h"
#include "db/estado.h"
#include "db/ini.h"
#include "services/trataerro.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

namespace {

// An empty variable counts as unset, so the default is used in both cases.
QString env(const char* nome, const char* padrao)
{
    const QString v = qEnvironmentVariable(nome);
    return v.isEmpty() ? QString::fromLatin1(padrao) : v;
}

// KIVO_SCHEMA_DIR, if set, overrides the schema folder under the build's source folder.
QString pastaEsquema()
{
    const QString v = qEnvironmentVariable("KIVO_SCHEMA_DIR");
    return v.isEmpty() ? QStringLiteral(KIVO_DIR_FONTES "/schema") : v;
}

// Host, port, user and password come from the environment, and the defaults point at a local
// server.
QString stringAdminPg(const QString& banco)
{
    return QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=%1;PORT=%2;DATABASE=%3;UID=%4;PWD=%5;")
        .arg(env("KIVO_PG_HOST", "127.0.0.1"), env("KIVO_PG_PORT", "5432"), banco,
             env("KIVO_PG_USER", "kivo"), env("KIVO_PG_PASSWORD", "kivo"));
}

// Loading the schema is most of the cost of a database, so a test program
// loads it once per product into a model and every test gets a copy.
//
// On PostgreSQL the model is kivo_m_<key> and the tests' databases are
// kivo_t_<key>_<n>, with a random key per process. The administration
// session holds the advisory lock <key> for as long as the process lives:
// databases whose key nobody holds belong to a process that was killed
// before it could drop them, and the next process drops them.
struct Modelos {
    qint64 chave = 0;
    // Raised before each test database is named, so the names run kivo_t_<key>_1, _2 and so on.
    int sequencia = 0;
    bool sobrasRemovidas = false;
    bool rotinaFinalInstalada = false;
    QString modeloPg;      // set once the schema is in it
    QString modeloSqlite;  // the model file, set once the schema is in it
    std::unique_ptr<QTemporaryDir> pastaModeloSqlite;

    Modelos()
    {
        // The shift by one keeps the key non-negative, so names like kivo_m_<key> have no minus
        // sign and match the [0-9]+ patterns used for cleanup. A key of zero is drawn again.
        while (chave == 0)
            chave = qint64(QRandomGenerator::system()->generate64() >> 1);
    }
};

Modelos& modelos()
{
    // The function-local static is built on first use, and there is one per process.
    static Modelos m;
    return m;
}

// The connection name of the administration session, reused by every call.
const QString NomeAdminPg = QStringLiteral("kivo_admin_pg");

// Declared ahead because this function and removerSobrasPg call each other.
bool comandoAdminPg(const QString& sql, QString* erro, QList<QVariantList>* linhas = nullptr);

// Drops the databases of processes that are gone (see Modelos).
void removerSobrasPg()
{
    Modelos& m = modelos();
    // Set before any command runs, so the cleanup happens at most once per process, even if it
    // fails partway.
    m.sobrasRemovidas = true;
    QList<QVariantList> bancos;
    QString erro;
    if (!comandoAdminPg(QStringLiteral("SELECT datname FROM pg_database WHERE datname ~ '^kivo_m_[0-9]+$'"
                                       " OR datname ~ '^kivo_t_[0-9]+_[0-9]+$'"),
                        &erro, &bancos))
        return;
    QMap<qint64, QStringList> porChave;
    for (const QVariantList& b : bancos) {
        const QString nome = b.value(0).toString();
        bool ok = false;
        // Part 2 of "kivo_t_123_4" and of "kivo_m_123" is "123". Names without a number, and this
        // process's own key, are skipped.
        const qint64 chave = nome.section(u'_', 2, 2).toLongLong(&ok);
        if (ok && chave != m.chave)
            porChave[chave] << nome;
    }
    for (auto it = porChave.cbegin(); it != porChave.cend(); ++it) {
        QList<QVariantList> livre;
        // pg_try_advisory_lock returns true only when no other session holds the key. A held key
        // means its process is still running, so those databases are left alone.
        if (!comandoAdminPg(QStringLiteral("SELECT pg_try_advisory_lock(%1)").arg(it.key()), &erro, &livre)
            || livre.isEmpty() || !livre.first().value(0).toBool())
            continue; // its process is still running
        for (const QString& nome : it.value())
            comandoAdminPg(QStringLiteral("DROP DATABASE IF EXISTS ") + nome + QStringLiteral(" WITH (FORCE)"), &erro);
        // Releases the lock taken for the check so that the key is free again.
        comandoAdminPg(QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(it.key()), &erro);
    }
}

// A session on the "postgres" database, never on a model: CREATE DATABASE
// ... TEMPLATE refuses a model that another session is connected to.
bool comandoAdminPg(const QString& sql, QString* erro, QList<QVariantList>* linhas)
{
    bool ok = false;
    bool novaSessao = false;
    {
        // Reuses the named connection without opening it if it exists, or adds a QODBC connection
        // under that name.
        QSqlDatabase db = QSqlDatabase::contains(NomeAdminPg) ? QSqlDatabase::database(NomeAdminPg, false)
                                                               : QSqlDatabase::addDatabase(QStringLiteral("QODBC"), NomeAdminPg);
        db.setDatabaseName(stringAdminPg(QStringLiteral("postgres")));
        // The lock is taken only when the session opens, so it lasts exactly as long as this
        // session. If another session holds the key, the session is closed and the call fails.
        if (!db.isOpen()) {
            if (!db.open()) {
                *erro = QStringLiteral("PostgreSQL inacessível (%1): %2")
                            .arg(stringAdminPg(QStringLiteral("postgres")).section(u';', 0, 2), db.lastError().text());
                return false;
            }
            // The lock that marks this process's databases as in use must be
            // held before the first of them exists.
            QSqlQuery trava(db);
            if (!trava.exec(QStringLiteral("SELECT pg_try_advisory_lock(%1)").arg(modelos().chave)) || !trava.next()
                || !trava.value(0).toBool()) {
                *erro = QStringLiteral("Não foi possível reservar a chave %1 deste processo: %2")
                            .arg(modelos().chave)
                            .arg(trava.lastError().text());
                db.close();
                return false;
            }
            novaSessao = true;
        }
        QSqlQuery q(db);
        ok = q.exec(sql);
        if (!ok)
            *erro = q.lastError().text();
        // Rows are collected only when the caller asks for them and the query succeeded, each row
        // as a list of its column values.
        while (ok && linhas && q.next()) {
            QVariantList l;
            for (int i = 0; i < q.record().count(); ++i)
                l << q.value(i);
            *linhas << l;
        }
    }
    // Runs after the block ends, so the query and database handles are gone before the nested
    // calls reuse the session. The first command on a new session runs before the leftovers are
    // dropped.
    if (novaSessao && !modelos().sobrasRemovidas)
        removerSobrasPg();
    return ok;
}

// At the end of the program: the models go, and the administration session
// with its lock.
void removerModelos()
{
    Modelos& m = modelos();
    // The global connection is closed first, so nothing of this process stays connected while the
    // models are removed.
    Global().Conexao.fechar();
    if (!m.modeloPg.isEmpty()) {
        QString erro;
        // The model is dropped through the session that still holds the lock. Closing that session
        // afterwards releases the lock, because a session-level advisory lock ends with its
        // session.
        comandoAdminPg(QStringLiteral("DROP DATABASE IF EXISTS ") + m.modeloPg + QStringLiteral(" WITH (FORCE)"), &erro);
        m.modeloPg.clear();
    }
    if (QSqlDatabase::contains(NomeAdminPg)) {
        // The handle is a temporary, so no copy remains in use when removeDatabase runs.
        QSqlDatabase::database(NomeAdminPg, false).close();
        QSqlDatabase::removeDatabase(NomeAdminPg);
    }
    m.modeloSqlite.clear();
    // Deleting the temporary folder removes the SQLite model file with it.
    m.pastaModeloSqlite.reset();
}

void instalarRotinaFinal()
{
    Modelos& m = modelos();
    // Without an application object nothing runs at the end; the next
    // process then removes what this one left.
    if (m.rotinaFinalInstalada || !QCoreApplication::instance())
        return;
    // qAddPostRoutine runs removerModelos when the application object is destroyed.
    qAddPostRoutine(removerModelos);
    m.rotinaFinalInstalada = true;
}

// A user data source, as an administrator would set one up in odbc.ini (the
// password lives there, not in KIVO2.INI), appended to `arquivo`.
bool gravarFonteDados(const QString& arquivo, const QString& nome, const QString& banco, QString* erro)
{
    QFile f(arquivo);
    // Appending lets the model's data source and the later test databases' sources sit in the same
    // file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        *erro = f.errorString();
        return false;
    }
    f.write(QStringLiteral("[%1]\nDriver=PostgreSQL Unicode\nServername=%2\nPort=%3\nDatabase=%4\nUsername=%5\nPassword=%6\n"
                           "UseServerSidePrepare=1\n")
                .arg(nome, env("KIVO_PG_HOST", "127.0.0.1"), env("KIVO_PG_PORT", "5432"), banco,
                     env("KIVO_PG_USER", "kivo"), env("KIVO_PG_PASSWORD", "kivo"))
                .toUtf8());
    f.close();
    // Points ODBC at this file for user data sources, for the whole process.
    qputenv("ODBCINI", arquivo.toLocal8Bit());
    return true;
}

// Loads the schema through a connection of its own, closed before anyone
// copies the model.
bool carregarModelo(const QString& stringConexao, const QString& produto, QString* erro)
{
    // A connection of its own, so Global().Conexao is not touched while the schema loads.
    ConexaoBanco c;
    if (!c.abrir(stringConexao, ProdutoDoTipo(produto))) {
        *erro = QStringLiteral("Modelo: %1").arg(Err().descricao);
        return false;
    }
    QString falho;
    if (!CarregarEsquema(c, ArquivoEsquema(pastaEsquema(), produto), &falho)) {
        *erro = QStringLiteral("Esquema: %1\n%2").arg(Err().descricao, falho);
        return false;
    }
    if (ProdutoDoTipo(produto) == Produto::Sqlite) {
        // Everything into the main file, so that copying it is enough.
        QSqlQuery q(c.banco());
        // TRUNCATE moves the contents of the WAL into the main file and empties the WAL.
        if (!q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"))) {
            *erro = QStringLiteral("Modelo: %1").arg(q.lastError().text());
            return false;
        }
    }
    c.fechar();
    return true;
}

bool criarModeloSqlite(QString* erro)
{
    Modelos& m = modelos();
    // The folder lives in Modelos until removerModelos, so the model outlives each test's folder.
    m.pastaModeloSqlite = std::make_unique<QTemporaryDir>();
    if (!m.pastaModeloSqlite->isValid()) {
        *erro = QStringLiteral("Modelo: ") + m.pastaModeloSqlite->errorString();
        return false;
    }
    instalarRotinaFinal();
    const QString arquivo = m.pastaModeloSqlite->filePath(QStringLiteral("modelo.db"));
    if (!carregarModelo(QStringLiteral("Provider=SQLite;Data Source=") + arquivo, QStringLiteral("SQLITE"), erro))
        return false;
    // Set only on success, so the next criar tries again after a failed load.
    m.modeloSqlite = arquivo;
    return true;
}

bool copiarModeloSqlite(const QString& destino, QString* erro)
{
    const QString origem = modelos().modeloSqlite;
    // Copies the main file, and the -wal file too if one exists. The target is removed first
    // because QFile::copy does not overwrite an existing file.
    for (const QString& sufixo : {QString(), QStringLiteral("-wal")}) {
        if (sufixo.isEmpty() || QFile::exists(origem + sufixo)) {
            QFile::remove(destino + sufixo);
            if (!QFile::copy(origem + sufixo, destino + sufixo)) {
                *erro = QStringLiteral("Não foi possível copiar o modelo %1 para %2.").arg(origem + sufixo, destino + sufixo);
                return false;
            }
        }
    }
    return true;
}

} // namespace

bool BancoTeste::postgresExigido()
{
    // PostgreSQL is required unless KIVO_TESTE_SEM_PG is exactly "1".
    return qEnvironmentVariable("KIVO_TESTE_SEM_PG") != u"1";
}

// One data row per product, named after it, in the column "produto".
void AdicionarProdutos()
{
    QTest::addColumn<QString>("produto");
    for (const QString& p : ProdutosTeste())
        QTest::newRow(qPrintable(p)) << p;
}

QStringList ProdutosTeste()
{
    if (BancoTeste::postgresExigido())
        return {QStringLiteral("SQLITE"), QStringLiteral("POSTGRESQL")};
    return {QStringLiteral("SQLITE")};
}

BancoTeste::BancoTeste()
{
    InstalarTrataErro();
}

BancoTeste::~BancoTeste()
{
    destruir();
}

// These are empty when there is no folder, and then arquivoIni gives just "/KIVO2.INI".
QString BancoTeste::pastaConfiguracao() const { return m_dir ? m_dir->path() + QStringLiteral("/etc") : QString(); }
QString BancoTeste::pastaAplicacao() const { return m_dir ? m_dir->path() + QStringLiteral("/app") : QString(); }
QString BancoTeste::arquivoIni() const { return pastaConfiguracao() + QStringLiteral("/KIVO2.INI"); }

bool BancoTeste::criarModeloPostgres()
{
    Modelos& m = modelos();
    instalarRotinaFinal();
    const QString nome = QStringLiteral("kivo_m_%1").arg(m.chave);
    // A half-made model of an earlier failure in this process goes first.
    if (!comandoAdminPg(QStringLiteral("DROP DATABASE IF EXISTS ") + nome + QStringLiteral(" WITH (FORCE)"), &m_erro)
        || !comandoAdminPg(QStringLiteral("CREATE DATABASE ") + nome + QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0"), &m_erro))
        return false;
    // The model is reached through a data source named after the model database, written into this
    // test's folder.
    if (!gravarFonteDados(m_dir->filePath(QStringLiteral("odbc.ini")), nome, nome, &m_erro)
        || !carregarModelo(QStringLiteral("Provider=MSDASQL.1;Data Source=") + nome, QStringLiteral("POSTGRESQL"), &m_erro))
        return false;
    m.modeloPg = nome;
    return true;
}

bool BancoTeste::criarPostgres(bool carregarEsquema)
{
    Modelos& m = modelos();
    // Without a schema no model is needed: the database is made empty from template0.
    if (carregarEsquema && m.modeloPg.isEmpty() && !criarModeloPostgres())
        return false;
    // With key 123 and sequencia at 0, the first name is kivo_t_123_1.
    const QString nome = QStringLiteral("kivo_t_%1_%2").arg(m.chave).arg(++m.sequencia);
    const QString sql = carregarEsquema ? QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(nome, m.modeloPg)
                                        : QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(nome);
    if (!comandoAdminPg(sql, &m_erro))
        return false;
    m_nomeBancoPg = nome;
    m_nomeDsn = nome;
    return gravarFonteDados(m_dir->filePath(QStringLiteral("odbc.ini")), m_nomeDsn, m_nomeBancoPg, &m_erro);
}

// Drops any previous database, creates the etc and app folders, points KIVO_DIR and KIVO_APP_DIR
// at them, writes the INI and connects. It returns false on any failure, with m_erro explaining
// why.
bool BancoTeste::criar(const QString& produto, bool carregarEsquema)
{
    destruir();
    m_produto = produto;
    m_erro.clear();
    m_dir = std::make_unique<QTemporaryDir>();
    QDir().mkpath(pastaConfiguracao());
    QDir().mkpath(pastaAplicacao());
    // These are process-wide environment variables, and the next criar overwrites them.
    qputenv("KIVO_DIR", pastaConfiguracao().toLocal8Bit());
    qputenv("KIVO_APP_DIR", pastaAplicacao().toLocal8Bit());

    const QString ini = arquivoIni();
    if (produto == u"POSTGRESQL") {
        if (!criarPostgres(carregarEsquema))
            return false;
        GravarIni(Ini::SecaoBanco, Ini::Nome, QStringLiteral("POSTGRESQL"), ini);
        // For PostgreSQL, ArquivoDados holds the DSN name, not a file.
        GravarIni(Ini::SecaoBanco, Ini::ArquivoDados, nomeDsn(), ini);
        GravarIni(Ini::SecaoBanco, Ini::UserName, env("KIVO_PG_USER", "kivo"), ini);
        GravarIni(Ini::SecaoBanco, Ini::Conexao, QStringLiteral("1"), ini);
    } else {
        // Without a schema no file is copied, but the INI still names gestao.db.
        if (carregarEsquema) {
            if (modelos().modeloSqlite.isEmpty() && !criarModeloSqlite(&m_erro))
                return false;
            // The INI names the file "gestao.db" relative to the folder, so the copy must sit in
            // the configuration folder.
            if (!copiarModeloSqlite(pastaConfiguracao() + QStringLiteral("/gestao.db"), &m_erro))
                return false;
        }
        GravarIni(Ini::SecaoBanco, Ini::Nome, QStringLiteral("SQLITE"), ini);
        GravarIni(Ini::SecaoBanco, Ini::ArquivoDados, QStringLiteral("gestao.db"), ini);
    }
    GravarIni(Ini::SecaoBanco, Ini::Security, QStringLiteral("0"), ini);

    // Closed before reconnecting, so an earlier test's connection is not reused.
    Global().Conexao.fechar();
    if (!Conectar(Global().Conexao)) {
        m_erro = QStringLiteral("Conectar falhou: ") + Err().descricao;
        return false;
    }
    // Cleared so a test sees only its own statements.
    Global().UltimoSql.clear();
    return true;
}

void BancoTeste::destruir()
{
    // Closes the global connection, drops the test database if there is one, then removes the
    // folder with its INI and SQLite file.
    Global().Conexao.fechar();
    if (!m_nomeBancoPg.isEmpty()) {
        QString erro;
        comandoAdminPg(QStringLiteral("DROP DATABASE IF EXISTS ") + m_nomeBancoPg + QStringLiteral(" WITH (FORCE)"), &erro);
        m_nomeBancoPg.clear();
    }
    m_dir.reset();
}

bool BancoTeste::executar(const QString& sql)
{
    QSqlQuery q(Global().Conexao.banco());
    if (!q.exec(sql)) {
        qWarning("SQL falhou: %s\n%s", qPrintable(sql), qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

// Returns an invalid QVariant both when the query fails and when it returns no row.
QVariant BancoTeste::valor(const QString& sql)
{
    QSqlQuery q(Global().Conexao.banco());
    if (!q.exec(sql)) {
        qWarning("SQL falhou: %s\n%s", qPrintable(sql), qPrintable(q.lastError().text()));
        return {};
    }
    return q.next() ? q.value(0) : QVariant();
}

// On failure it warns and returns the rows gathered so far, which is none.
QList<QVariantList> BancoTeste::linhas(const QString& sql)
{
    QList<QVariantList> r;
    QSqlQuery q(Global().Conexao.banco());
    if (!q.exec(sql)) {
        qWarning("SQL falhou: %s\n%s", qPrintable(sql), qPrintable(q.lastError().text()));
        return r;
    }
    while (q.next()) {
        QVariantList l;
        for (int i = 0; i < q.record().count(); ++i)
            l << q.value(i);
        r << l;
    }
    return r;
}

// An empty condition counts the whole table, and a failed query reads as 0.
int BancoTeste::contar(const QString& tabela, const QString& condicao)
{
    return valor(QStringLiteral("SELECT COUNT(*) FROM ") + tabela
                 + (condicao.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condicao))
        .toInt();
}

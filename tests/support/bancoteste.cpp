#include "bancoteste.h"

#include "db/configuracao.h"
#include "db/erro.h"
#include "db/esquema.h"
#include "db/estado.h"
#include "db/ini.h"
#include "services/trataerro.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QUuid>

namespace {

QString env(const char* nome, const char* padrao)
{
    const QString v = qEnvironmentVariable(nome);
    return v.isEmpty() ? QString::fromLatin1(padrao) : v;
}

QString pastaEsquema()
{
    const QString v = qEnvironmentVariable("KIVO_SCHEMA_DIR");
    return v.isEmpty() ? QStringLiteral(KIVO_DIR_FONTES "/schema") : v;
}

QString stringAdminPg(const QString& banco)
{
    return QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=%1;PORT=%2;DATABASE=%3;UID=%4;PWD=%5;")
        .arg(env("KIVO_PG_HOST", "127.0.0.1"), env("KIVO_PG_PORT", "5432"), banco,
             env("KIVO_PG_USER", "kivo"), env("KIVO_PG_PASSWORD", "kivo"));
}

bool comandoAdminPg(const QString& sql, QString* erro)
{
    const QString nome = QStringLiteral("kivo_admin_pg");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::contains(nome) ? QSqlDatabase::database(nome, false)
                                                        : QSqlDatabase::addDatabase(QStringLiteral("QODBC"), nome);
        db.setDatabaseName(stringAdminPg(QStringLiteral("postgres")));
        if (!db.isOpen() && !db.open()) {
            *erro = QStringLiteral("PostgreSQL inacessível (%1): %2").arg(stringAdminPg("postgres").section(u';', 0, 2), db.lastError().text());
        } else {
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok)
                *erro = q.lastError().text();
        }
    }
    return ok;
}

} // namespace

bool BancoTeste::postgresExigido()
{
    return qEnvironmentVariable("KIVO_TESTE_SEM_PG") != u"1";
}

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

QString BancoTeste::pastaConfiguracao() const { return m_dir ? m_dir->path() + QStringLiteral("/etc") : QString(); }
QString BancoTeste::pastaAplicacao() const { return m_dir ? m_dir->path() + QStringLiteral("/app") : QString(); }
QString BancoTeste::arquivoIni() const { return pastaConfiguracao() + QStringLiteral("/KIVO2.INI"); }

bool BancoTeste::criarPostgres()
{
    m_nomeBancoPg = QStringLiteral("kivo_t_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
    if (!comandoAdminPg(QStringLiteral("CREATE DATABASE ") + m_nomeBancoPg + QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0"), &m_erro)) {
        m_nomeBancoPg.clear();
        return false;
    }
    m_nomeDsn = m_nomeBancoPg;
    // A user data source for this test only, as an administrator would set
    // one up in odbc.ini (the password lives there, not in KIVO2.INI).
    const QString odbcIni = m_dir->path() + QStringLiteral("/odbc.ini");
    QFile f(odbcIni);
    if (!f.open(QIODevice::WriteOnly)) {
        m_erro = f.errorString();
        return false;
    }
    f.write(QStringLiteral("[%1]\nDriver=PostgreSQL Unicode\nServername=%2\nPort=%3\nDatabase=%4\nUsername=%5\nPassword=%6\n"
                           "UseServerSidePrepare=1\n")
                .arg(nomeDsn(), env("KIVO_PG_HOST", "127.0.0.1"), env("KIVO_PG_PORT", "5432"), m_nomeBancoPg,
                     env("KIVO_PG_USER", "kivo"), env("KIVO_PG_PASSWORD", "kivo"))
                .toUtf8());
    f.close();
    qputenv("ODBCINI", odbcIni.toLocal8Bit());
    return true;
}

bool BancoTeste::criar(const QString& produto, bool carregarEsquema)
{
    destruir();
    m_produto = produto;
    m_erro.clear();
    m_dir = std::make_unique<QTemporaryDir>();
    QDir().mkpath(pastaConfiguracao());
    QDir().mkpath(pastaAplicacao());
    qputenv("KIVO_DIR", pastaConfiguracao().toLocal8Bit());
    qputenv("KIVO_APP_DIR", pastaAplicacao().toLocal8Bit());

    const QString ini = arquivoIni();
    if (produto == u"POSTGRESQL") {
        if (!criarPostgres())
            return false;
        GravarIni(Ini::SecaoBanco, Ini::Nome, QStringLiteral("POSTGRESQL"), ini);
        GravarIni(Ini::SecaoBanco, Ini::ArquivoDados, nomeDsn(), ini);
        GravarIni(Ini::SecaoBanco, Ini::UserName, env("KIVO_PG_USER", "kivo"), ini);
        GravarIni(Ini::SecaoBanco, Ini::Conexao, QStringLiteral("1"), ini);
    } else {
        GravarIni(Ini::SecaoBanco, Ini::Nome, QStringLiteral("SQLITE"), ini);
        GravarIni(Ini::SecaoBanco, Ini::ArquivoDados, QStringLiteral("gestao.db"), ini);
    }
    GravarIni(Ini::SecaoBanco, Ini::Security, QStringLiteral("0"), ini);

    Global().Conexao.fechar();
    if (!Conectar(Global().Conexao)) {
        m_erro = QStringLiteral("Conectar falhou: ") + Err().descricao;
        return false;
    }
    QString falho;
    if (carregarEsquema && !CarregarEsquema(Global().Conexao, ArquivoEsquema(pastaEsquema(), produto), &falho)) {
        m_erro = QStringLiteral("Esquema: %1\n%2").arg(Err().descricao, falho);
        return false;
    }
    Global().UltimoSql.clear();
    return true;
}

void BancoTeste::destruir()
{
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

QVariant BancoTeste::valor(const QString& sql)
{
    QSqlQuery q(Global().Conexao.banco());
    if (!q.exec(sql)) {
        qWarning("SQL falhou: %s\n%s", qPrintable(sql), qPrintable(q.lastError().text()));
        return {};
    }
    return q.next() ? q.value(0) : QVariant();
}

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

int BancoTeste::contar(const QString& tabela, const QString& condicao)
{
    return valor(QStringLiteral("SELECT COUNT(*) FROM ") + tabela
                 + (condicao.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condicao))
        .toInt();
}

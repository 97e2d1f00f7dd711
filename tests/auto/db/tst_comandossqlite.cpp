// Statements with bound values on SQLite through SQLite's own interface: the
// rows, the column names, the value types and the failures must be those Qt's
// driver gives for the same statement on the same connection, and a
// connection that ran them must still close cleanly.

#include "db/comandossqlite.h"
#include "db/conexao.h"
#include "db/registros.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

// Name of the Qt connection that initTestCase opens and cleanupTestCase removes.
const QString NomeConexao = QStringLiteral("tst_comandossqlite");

// One statement's outcome in a form both paths fill alike: the column names and rows when ok is
// true, or the error's text, native code and type when it is false.
struct Resposta {
    bool ok = false;
    QStringList campos;
    QList<QVariantList> linhas;
    QString texto;
    QString codigo;
    int tipo = 0;
};

// Runs the statement through Qt's QSqlQuery, binding each value by position and reading every row
// forward only.
Resposta peloDriver(QSqlDatabase& db, const QString& sql, const QVariantList& valores)
{
    Resposta r;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    r.ok = q.prepare(sql);
    if (r.ok) {
        for (int i = 0; i < valores.size(); ++i)
            q.bindValue(i, valores[i]);
        r.ok = q.exec();
    }
    if (r.ok) {
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            r.campos << rec.fieldName(i);
        while (q.next()) {
            QVariantList linha;
            for (int i = 0; i < rec.count(); ++i)
                linha << q.value(i);
            r.linhas << linha;
        }
        // An error can arise while the rows are stepped through, after exec has succeeded, so the
        // final lastError decides ok.
        r.ok = !q.lastError().isValid();
    }
    if (!r.ok) {
        r.texto = q.lastError().text();
        r.codigo = q.lastError().nativeErrorCode();
        r.tipo = q.lastError().type();
    }
    return r;
}

// Runs the same statement through ComandosSqlite on the sqlite3 handle that Qt's driver holds, so
// both paths share one connection and its savepoint.
Resposta peloSqlite(ComandosSqlite& comandos, QSqlDatabase& db, const QString& sql, const QVariantList& valores)
{
    Resposta r;
    Registros rs;
    QSqlError erro;
    // Rows are asked for through rs and no single value is requested, hence the nullptr.
    r.ok = comandos.executar(ComandosSqlite::conexaoDe(db.driver()->handle()), sql, valores, &rs, nullptr, erro);
    if (r.ok) {
        r.campos = rs.nomesCampos();
        r.linhas = rs.linhas();
    } else {
        r.texto = erro.text();
        r.codigo = erro.nativeErrorCode();
        r.tipo = erro.type();
    }
    return r;
}

} // namespace

class TstComandosSqlite : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QSqlDatabase m_db;
    // Kept for the whole run so the statements it keeps can carry across slots; cleanupTestCase
    // has it forget them before the connection closes.
    ComandosSqlite m_comandos;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), NomeConexao);
        m_db.setDatabaseName(m_dir.filePath(QStringLiteral("t.db")));
        QVERIFY(m_db.open());
        QSqlQuery q(m_db);
        // The constraints give the failure rows something to break: CD is the primary key, OBS is
        // unique and REQ is not null.
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE T (CD INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40), VLR NUMERIC(12,2),"
                                      " DADO BLOB, OBS TEXT UNIQUE, REQ VARCHAR(5) NOT NULL DEFAULT 'r')")));
        // Row 1 holds a doubled quote, an accent, a decimal and a blob; row 2 is all NULL; row 3
        // has an empty name and an integer in the NUMERIC column.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO T (CD, NOME, VLR, DADO, OBS) VALUES (1, 'Ana D''Ávila', 10.5, x'00ff', 'a'), (2, NULL, NULL, NULL, NULL),"
                                      " (3, '', 7, NULL, 'c')")));
    }

    void cleanupTestCase()
    {
        // Forgotten before the close, since SQLite will not close a connection while statements
        // prepared on it are still alive.
        m_comandos.esquecer();
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(NomeConexao);
    }

    void igualAoDriver_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("valores");
        QTest::newRow("tipos e nulos") << QStringLiteral("SELECT CD, NOME, VLR, DADO, OBS FROM T ORDER BY CD") << QVariantList();
        QTest::newRow("valores vinculados")
            << QStringLiteral("SELECT CD, NOME FROM T WHERE CD >= ? AND NOME LIKE ?") << QVariantList{qlonglong(1), QStringLiteral("%Á%")};
        QTest::newRow("sem linhas") << QStringLiteral("SELECT CD AS \"Codigo\", T.NOME FROM T WHERE CD = ?") << QVariantList{99};
        // Question marks inside quotes or brackets are not parameters, so the four values fill the
        // four bare ones; the last value is a null of text type.
        QTest::newRow("expressoes") << QStringLiteral("SELECT COUNT(*), MAX(VLR) * 2, ? || 'x', '?', \"?\", [?], ?, ?, ? FROM T")
                                     << QVariantList{QStringLiteral("ç"), 2.5, true, QVariant(QMetaType::fromType<QString>())};
        // A date-time with milliseconds and a bare time; both paths must turn them into the same
        // text.
        QTest::newRow("data e hora como texto")
            << QStringLiteral("SELECT ?, ?") << QVariantList{QDateTime(QDate(2026, 12, 16), QTime(10, 30, 5, 7)), QTime(8, 1, 2)};
        // This row and the next three fail on UNIQUE, the primary key, NOT NULL and an unknown
        // table, and the error texts, codes and types must match.
        QTest::newRow("restricao violada") << QStringLiteral("INSERT INTO T (CD, OBS) VALUES (?, ?)") << QVariantList{4, QStringLiteral("a")};
        QTest::newRow("chave repetida") << QStringLiteral("INSERT INTO T (CD) VALUES (?)") << QVariantList{1};
        QTest::newRow("nulo proibido") << QStringLiteral("INSERT INTO T (CD, REQ) VALUES (?, NULL)") << QVariantList{5};
        QTest::newRow("tabela inexistente") << QStringLiteral("SELECT * FROM NAO_EXISTE WHERE A = ?") << QVariantList{1};
        // A second statement follows the first, and both paths must treat that tail the same way.
        QTest::newRow("dois comandos") << QStringLiteral("SELECT ?; SELECT 2") << QVariantList{1};
        // The second parameter is left unbound.
        QTest::newRow("valores de menos") << QStringLiteral("SELECT ?, ?") << QVariantList{1};
    }

    void igualAoDriver()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, valores);
        // The savepoint lets each path start from the same table. The first rollback undoes
        // whatever the native run wrote before the driver runs, and the second undoes the driver's
        // writes. RELEASE then ends the savepoint, which ROLLBACK TO leaves open.
        QSqlQuery(m_db).exec(QStringLiteral("SAVEPOINT t"));
        const Resposta nativo = peloSqlite(m_comandos, m_db, sql, valores);
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK TO t"));
        const Resposta driver = peloDriver(m_db, sql, valores);
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK TO t"));
        QSqlQuery(m_db).exec(QStringLiteral("RELEASE t"));
        QCOMPARE(nativo.ok, driver.ok);
        QCOMPARE(nativo.texto, driver.texto);
        QCOMPARE(nativo.codigo, driver.codigo);
        QCOMPARE(nativo.tipo, driver.tipo);
        QCOMPARE(nativo.campos, driver.campos);
        QCOMPARE(nativo.linhas.size(), driver.linhas.size());
        for (qsizetype i = 0; i < driver.linhas.size(); ++i) {
            QCOMPARE(nativo.linhas[i].size(), driver.linhas[i].size());
            for (qsizetype j = 0; j < driver.linhas[i].size(); ++j) {
                const QVariant& a = nativo.linhas[i][j];
                const QVariant& b = driver.linhas[i][j];
                // Type and nullness are checked apart from equality, because QVariant compares
                // numbers across types, and a NULL and an empty text compare equal as strings.
                QVERIFY2(a.typeId() == b.typeId() && a.isNull() == b.isNull() && a == b,
                         qPrintable(QStringLiteral("linha %1, coluna %2: %3 (%4) em vez de %5 (%6)")
                                        .arg(i)
                                        .arg(j)
                                        .arg(a.toString(), QString::fromLatin1(a.typeName()), b.toString(),
                                             QString::fromLatin1(b.typeName()))));
            }
        }
    }

    void valorEComandoSemLeitura()
    {
        // The same sqlite3 handle that Qt's driver uses, taken straight from it.
        sqlite3* const c = ComandosSqlite::conexaoDe(m_db.driver()->handle());
        QVERIFY(c);
        QSqlError erro;
        QVariant v;
        // With a value pointer only the first row's first column comes back; ORDER BY CD makes
        // that row 1, whose doubled quote was stored as one quote.
        QVERIFY(m_comandos.executar(c, QStringLiteral("SELECT NOME FROM T WHERE CD >= ? ORDER BY CD"), {1}, nullptr, &v, erro));
        QCOMPARE(v, QVariant(QStringLiteral("Ana D'Ávila")));
        QVERIFY(m_comandos.executar(c, QStringLiteral("SELECT NOME FROM T WHERE CD = ?"), {99}, nullptr, &v, erro));
        // A statement with no rows leaves the value invalid, not an empty string.
        QVERIFY(!v.isValid());
        // A statement whose rows are not read leaves no read open: the
        // table can be changed and read at once.
        QVERIFY(m_comandos.executar(c, QStringLiteral("SELECT CD FROM T WHERE CD > ?"), {0}, nullptr, nullptr, erro));
        // Reading 11.25 back right after the unread select shows the update went through.
        QVERIFY(m_comandos.executar(c, QStringLiteral("UPDATE T SET VLR = ? WHERE CD = ?"), {11.25, 3}, nullptr, nullptr, erro));
        QVERIFY(m_comandos.executar(c, QStringLiteral("SELECT VLR FROM T WHERE CD = ?"), {3}, nullptr, &v, erro));
        QCOMPARE(v, QVariant(11.25));
        // Puts back the 7 that row 3 was inserted with.
        QVERIFY(m_comandos.executar(c, QStringLiteral("UPDATE T SET VLR = ? WHERE CD = ?"), {7, 3}, nullptr, nullptr, erro));
        // A kept statement still sees a table changed under it.
        QSqlQuery(m_db).exec(QStringLiteral("ALTER TABLE T ADD COLUMN EXTRA INTEGER DEFAULT 5"));
        Registros rs;
        QVERIFY(m_comandos.executar(c, QStringLiteral("SELECT * FROM T WHERE CD = ?"), {3}, &rs, nullptr, erro));
        // The new column comes last, and existing rows carry its default, 5, as an integer.
        QCOMPARE(rs.nomesCampos().last(), QStringLiteral("EXTRA"));
        QCOMPARE(rs.linhas().value(0).last(), QVariant(qlonglong(5)));
        // Without a connection: a failure, not an empty answer.
        QVERIFY(!m_comandos.executar(nullptr, QStringLiteral("SELECT 1"), {}, &rs, nullptr, erro));
        QVERIFY(erro.isValid());
    }

    // The import's connection closes cleanly after running statements this
    // way: SQLite refuses to close a connection with statements alive, and
    // the last connection's close is what folds the write-ahead log back
    // into the database and removes it.
    void conexaoFechaSemSobras()
    {
        QTemporaryDir dir;
        const QString arquivo = dir.filePath(QStringLiteral("f.db"));
        {
            ConexaoBanco conexao;
            // abrir takes a Data Source= connection string and the product.
            QVERIFY(conexao.abrir(QStringLiteral("Data Source=") + arquivo, Produto::Sqlite));
            QVERIFY(conexao.executar(QStringLiteral("CREATE TABLE F (CD INTEGER, NOME VARCHAR(20))")));
            QVERIFY(conexao.executar(ComandoSql(QStringLiteral("INSERT INTO F VALUES (?, ?)"),
                                                {ValorSql::inteiro(1), ValorSql::texto(QStringLiteral("um"))})));
            Registros rs;
            QVERIFY(conexao.consultar(ComandoSql(QStringLiteral("SELECT NOME FROM F WHERE CD = ?"), {ValorSql::inteiro(1)}), rs));
            QCOMPARE(rs.linhas().value(0).value(0), QVariant(QStringLiteral("um")));
            // While the connection is open, the -wal file beside the database shows it runs in
            // write-ahead-log mode.
            QVERIFY(QFile::exists(arquivo + QStringLiteral("-wal")));
            // Opened again on the same file: the statements of the first
            // opening go before it closes.
            QVERIFY(conexao.abrir(QStringLiteral("Data Source=") + arquivo, Produto::Sqlite));
            QVariant v;
            QVERIFY(conexao.consultarValor(ComandoSql(QStringLiteral("SELECT COUNT(*) FROM F WHERE CD = ?"), {ValorSql::inteiro(1)}), v));
            // COUNT comes back as qlonglong, the type both paths give SQLite integers.
            QCOMPARE(v, QVariant(qlonglong(1)));
            conexao.fechar();
            // The -wal file is gone after the close, so no statement kept the connection from
            // closing.
            QVERIFY(!QFile::exists(arquivo + QStringLiteral("-wal")));
        }
    }
};

// Runs the tests on a core application, with no window system.
QTEST_GUILESS_MAIN(TstComandosSqlite)
#include "tst_comandossqlite.moc"

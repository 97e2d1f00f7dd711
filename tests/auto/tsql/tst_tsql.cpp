// SQL Server statements checked without a server: the T-SQL grammar reads
// the forms the jobs write and points at a slip, and the reference files
// keep every command as it was, line breaks and all.

#include "support/ourosql.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What the jobs write on SQL Server, and the forms the grammar cannot read
// as they are (a batch without ";" after SET TRANSACTION, COMMIT alone).
const QStringList FormasValidas{
    QStringLiteral("SELECT TOP 1 CD_CLI FROM RC_CLI WHERE CD_EMP = 1 ORDER BY CD_CLI DESC"),
    QStringLiteral("CREATE TABLE #RC_CONV_TMP (CD_EMP INT, CD_CLI INT, MATRICULA VARCHAR(8))"),
    QStringLiteral("INSERT INTO #RC_CONV_TMP (CD_EMP, CD_CLI, MATRICULA) VALUES (1, 1001, '00001234')"),
    QStringLiteral("DROP TABLE #RC_CONV_TMP"),
    QStringLiteral("IF OBJECT_ID('tempdb..#RC_CONV_TMP') IS NOT NULL DROP TABLE #RC_CONV_TMP"),
    QStringLiteral("UPDATE RC_CLI SET STS_CLI = 1 FROM RC_CLI INNER JOIN #RC_CONV_TMP ON RC_CLI.CD_CLI = #RC_CONV_TMP.CD_CLI "
                   "Where RC_CLI.CD_EMP = 1"),
    QStringLiteral("SELECT MIN(CD_CLI) FROM RC_CLI_CONV_RC_CLI WHERE CD_CONV = 10 "
                   "AND CONCAT(REPLICATE('0',8-LEN(MATRICULA)),MATRICULA) = '00001234'"),
    QStringLiteral("SELECT ISNULL(MAX(CD_CLI), 0) + 1 FROM RC_CLI"),
    QStringLiteral("INSERT INTO RC_CLI_FIDELI_PONTOS_CREDITO (CD_EMP, CD_CLI, DT_CAD) VALUES (1, 321, GETDATE())"),
    QStringLiteral("SELECT MAX(DT_VD) FROM RC_VD_CONV WHERE CD_CLI = 1102 AND DT_VD >= CONVERT(VARCHAR(10), GETDATE() - 40, 101)"),
    QStringLiteral("SELECT CD_CLI FROM RC_CLI WITH (NOLOCK) WHERE CGC_CPF = '83451276000113'"),
    QStringLiteral("Insert Into T(A,B) Values (1,'x')"),
    QStringLiteral("SELECT Max(C) as UltCod FROM T WHERE D = 'O''Brien'"),
    QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED BEGIN TRAN; Select CD_CLI From PDV_VD Where CD_VD = 47;COMMIT;"),
    QStringLiteral("BEGIN TRANSACTION"),
    QStringLiteral("COMMIT"),
    QStringLiteral("ROLLBACK"),
    // A message appended on a new line: the line break and a ";" inside the
    // literal are text, not the end of the statement.
    QStringLiteral("UPDATE RC_CLI SET OBS = OBS + '\r\nLigar para o RH; ramal 12' WHERE CD_EMP = 1 AND CD_CLI = 1001"),
};

} // namespace

class TstTsql : public QObject {
    Q_OBJECT

private slots:
    void formasValidas()
    {
        const QStringList falhas = VerificarTsql(FormasValidas);
        QVERIFY2(falhas.isEmpty(), qPrintable(falhas.join(u'\n')));
    }

    // A slip among good statements is the one reported, with where it is.
    void deslizeApontado_data()
    {
        QTest::addColumn<QString>("comando");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("parentese sem fechar") << "SELECT CD_CLI FROM RC_CLI WHERE (CD_EMP = 1" << "coluna 44";
        QTest::newRow("funcao sem fechar") << "SELECT CONCAT(REPLICATE('0', 8 - LEN(MATRICULA)), MATRICULA FROM T"
                                           << "coluna 61";
        QTest::newRow("aspa sem fechar") << "INSERT INTO T (A, B) VALUES (1, 'x)" << "end of input";
        QTest::newRow("virgula sobrando") << "SELECT A, FROM T" << "coluna 16";
        QTest::newRow("condicao pela metade") << "SELECT A FROM T WHERE B = 1 AND" << "end of input";
        QTest::newRow("LIMIT") << "SELECT CD_CLI FROM RC_CLI WHERE CD_EMP = 1 LIMIT 1" << "LIMIT";
        QTest::newRow("LIMIT na subconsulta") << "SELECT A FROM T WHERE B IN (SELECT C FROM U LIMIT 1)" << "LIMIT";
        QTest::newRow("concatenacao ||") << "UPDATE RC_CLI SET OBS = OBS || 'x' WHERE CD_CLI = 1" << "||";
        QTest::newRow("no meio do lote") << "SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED BEGIN TRAN; Select A From T Were B = 1;COMMIT;"
                                         << "trecho: Select A From T Were B = 1";
    }

    void deslizeApontado()
    {
        QFETCH(QString, comando);
        QFETCH(QString, motivo);
        const QStringList falhas = VerificarTsql({FormasValidas.first(), comando, FormasValidas.last()});
        QVERIFY2(falhas.size() == 1, qPrintable(falhas.join(u'\n')));
        QVERIFY2(falhas.first().startsWith(comando), qPrintable(falhas.first()));
        QVERIFY2(falhas.first().contains(motivo), qPrintable(falhas.first()));
    }

    // Whatever a command holds comes back from its reference file as it was.
    void ouroIdaEVolta_data()
    {
        QTest::addColumn<QStringList>("comandos");
        QTest::newRow("quebras de linha") << QStringList{"SELECT A\nFROM T", "UPDATE T SET OBS = OBS + '\r\nx'", "SELECT 'a\rb'"};
        QTest::newRow("barra invertida") << QStringList{"SELECT '\\r'", "SELECT 'c:\\dados\\'", "SELECT '\\'"};
        QTest::newRow("linha GO no comando") << QStringList{"SELECT 'a\nGO\nb'", "GO", "\\GO", "go"};
        QTest::newRow("vazios e bordas") << QStringList{"", "SELECT 1\n", "\nSELECT 2", "", " "};
        QTest::newRow("nenhum comando") << QStringList{};
    }

    void ouroIdaEVolta()
    {
        QFETCH(QStringList, comandos);
        QCOMPARE(LerTextoOuro(TextoOuro(comandos)), comandos);
    }

    void ouroCompara()
    {
        QTemporaryDir pasta;
        const QString fontes = pasta.filePath(QStringLiteral("fontes/ouro"));
        const QString saida = pasta.filePath(QStringLiteral("build/ouro"));
        const QStringList comandos{QStringLiteral("SELECT 1"), QStringLiteral("UPDATE T SET A = 1\r\nWHERE B = 2"),
                                   QStringLiteral("DROP TABLE #X")};
        const QByteArray atualizarAntes = qgetenv("KIVO_ATUALIZAR_OURO");
        qunsetenv("KIVO_ATUALIZAR_OURO");

        // No reference yet: a failure that says how to make one, with the
        // commands written for a look.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("KIVO_ATUALIZAR_OURO=1")));
        QVERIFY(!CompararOuroEm(fontes, saida, QStringLiteral("exemplo"), comandos));
        QVERIFY(QFile::exists(saida + QStringLiteral("/exemplo.sql")));
        QVERIFY(!QFile::exists(fontes + QStringLiteral("/exemplo.sql")));

        qputenv("KIVO_ATUALIZAR_OURO", "1");
        QVERIFY(CompararOuroEm(fontes, saida, QStringLiteral("exemplo"), comandos));
        qunsetenv("KIVO_ATUALIZAR_OURO");
        QFile f(fontes + QStringLiteral("/exemplo.sql"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), TextoOuro(comandos));
        f.close();
        QVERIFY(CompararOuroEm(fontes, saida, QStringLiteral("exemplo.sql"), comandos));

        // One command changed and one added: the two are named, the rest is not.
        QStringList outros = comandos;
        outros[1] = QStringLiteral("UPDATE T SET A = 1\nWHERE B = 2");
        outros.insert(2, QStringLiteral("SELECT 2"));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Os comandos diferem.*\n"
                                                               "- comando 2 esperado, não obtido:\n-   UPDATE T SET A = 1\\\\r\n-   WHERE B = 2\n"
                                                               "\\+ comando 2 obtido, não esperado:\n\\+   UPDATE T SET A = 1\n\\+   WHERE B = 2\n"
                                                               "\\+ comando 3 obtido, não esperado:\n\\+   SELECT 2$"),
                                                QRegularExpression::DotMatchesEverythingOption));
        QVERIFY(!CompararOuroEm(fontes, saida, QStringLiteral("exemplo"), outros));
        QFile obtido(saida + QStringLiteral("/exemplo.sql"));
        QVERIFY(obtido.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(obtido.readAll()), TextoOuro(outros));
        // The reference is left as it was.
        QVERIFY(CompararOuroEm(fontes, saida, QStringLiteral("exemplo"), comandos));

        if (!atualizarAntes.isNull())
            qputenv("KIVO_ATUALIZAR_OURO", atualizarAntes);
    }

    // The reference kept with these tests, through the folders the build
    // gives the test.
    void ouroDaArea()
    {
        QVERIFY(CompararOuro(QStringLiteral("formas-validas"), FormasValidas));
    }
};

QTEST_GUILESS_MAIN(TstTsql)
#include "tst_tsql.moc"

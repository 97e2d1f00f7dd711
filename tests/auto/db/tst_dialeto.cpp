// The SQL Server constructs the jobs are written with: their exact text on
// SQL Server, and what each product makes of them when they really run.
#include "apoio.h"

#include "db/erro.h"
#include "db/sql.h"

namespace {

// Base name only; D().tabelaTemporaria(Tmp) turns it into the name the product really uses,
// "#RC_CONV_TMP" on SQL Server. Create, index and drop take the base name, while queries and
// inserts take the derived one.
const QString Tmp = QStringLiteral("RC_CONV_TMP");

// The dialect of the global connection. After CRIAR_BANCO it yields text for the product that row
// of data is testing.
const Dialeto& D()
{
    return Global().Conexao.dialeto();
}

bool Executar(const QString& sql)
{
    // Clearing first means that a failure prints this statement's error description, not one left
    // over from an earlier call.
    Err().limpar();
    const bool ok = Global().Conexao.executar(sql);
    // On failure the SQL and the error are printed before returning false, so a failing QVERIFY
    // shows the statement that broke.
    if (!ok)
        qWarning("%s\n%s", qPrintable(sql), qPrintable(Err().descricao));
    return ok;
}

// Reads the first column of every row as text, in row order. NULL becomes "<nulo>" so it cannot be
// confused with an empty string, and no rows gives an empty list.
QStringList Coluna(BancoTeste& banco, const QString& sql)
{
    QStringList r;
    for (const QVariantList& l : banco.linhas(sql))
        r << (EhNulo(l[0]) ? QStringLiteral("<nulo>") : l[0].toString());
    return r;
}

} // namespace

// Each test whose _data calls AdicionarProdutos gets a "produto" string column, fetches it, and
// builds that product's database with CRIAR_BANCO before using the dialect.
class TstDialeto : public QObject {
    Q_OBJECT
private slots:
    void textosSqlServer_data();
    void textosSqlServer();
    void produtoDoTipo_data();
    void produtoDoTipo();

    void tabelaTemporaria_data() { AdicionarProdutos(); }
    void tabelaTemporaria();
    void tabelaTemporariaQueSobrou_data() { AdicionarProdutos(); }
    void tabelaTemporariaQueSobrou();
    void isNull_data() { AdicionarProdutos(); }
    void isNull();
    void dataHoraAtual_data() { AdicionarProdutos(); }
    void dataHoraAtual();
    void preencherZeros_data() { AdicionarProdutos(); }
    void preencherZeros();
    void top1NoSelecionaValor_data() { AdicionarProdutos(); }
    void top1NoSelecionaValor();
    void dataMenosDias_data() { AdicionarProdutos(); }
    void dataMenosDias();
    void updateComJuncao_data();
    void updateComJuncao();
    void leituraSujaNaoEncerraTransacao_data() { AdicionarProdutos(); }
    void leituraSujaNaoEncerraTransacao();
    void listaSemLetras_data();
    void listaSemLetras();
};

// Values without letters are compared with the plain IN, which an index on
// the column serves; with a letter the case rule's form stays.
void TstDialeto::listaSemLetras_data()
{
    QTest::addColumn<int>("produto");
    QTest::addColumn<QStringList>("valores");
    QTest::addColumn<QString>("esperado");
    // "12 3'-" has spaces, a quote and a hyphen but no letter, so it still takes the plain IN on
    // every product.
    const QStringList digitos{QStringLiteral("00000123"), QStringLiteral("123"), QStringLiteral("12 3'-")};
    // "A123" holds a letter. PostgreSQL then wraps both sides in UPPER, SQLite adds COLLATE
    // NOCASE, and SQL Server keeps the plain IN.
    const QStringList letra{QStringLiteral("00000123"), QStringLiteral("A123")};
    QTest::newRow("postgresql digitos") << int(Produto::PostgreSql) << digitos << "M IN (?,?,?)";
    QTest::newRow("sqlite digitos") << int(Produto::Sqlite) << digitos << "M IN (?,?,?)";
    QTest::newRow("sql server digitos") << int(Produto::SqlServer) << digitos << "M IN (?,?,?)";
    QTest::newRow("postgresql letra") << int(Produto::PostgreSql) << letra << "UPPER(M) IN (UPPER(?),UPPER(?))";
    QTest::newRow("sqlite letra") << int(Produto::Sqlite) << letra << "M COLLATE NOCASE IN (?,?)";
    QTest::newRow("sql server letra") << int(Produto::SqlServer) << letra << "M IN (?,?)";
    // A single "ç" already counts as a letter, so the UPPER form is chosen.
    QTest::newRow("postgresql acento") << int(Produto::PostgreSql) << QStringList{QStringLiteral("\u00e7")} << "UPPER(M) IN (UPPER(?))";
    // An empty list becomes "1 = 0", which matches no row and avoids writing "IN ()".
    QTest::newRow("vazia") << int(Produto::PostgreSql) << QStringList{} << "1 = 0";
}

void TstDialeto::listaSemLetras()
{
    QFETCH(int, produto);
    QFETCH(QStringList, valores);
    QFETCH(QString, esperado);
    QList<ValorSql> v;
    for (const QString& t : valores)
        v << ValorSql::texto(t);
    // Built from the product alone, with no connection. One ? is written per value whatever form
    // the text takes.
    const ComandoSql c = Dialeto(Produto(produto)).textoEmLista(QStringLiteral("M"), v);
    QCOMPARE(c.textoPreparado(), esperado);
    // Every value must still be bound, including when the text switches to the UPPER or COLLATE
    // form.
    QCOMPARE(c.valoresVinculados().size(), valores.size());
}

void TstDialeto::textosSqlServer_data()
{
    QTest::addColumn<QString>("obtido");
    QTest::addColumn<QString>("esperado");
    // No database is opened here; these rows pin the exact SQL Server text the jobs depend on.
    const Dialeto d(Produto::SqlServer);
    QTest::newRow("nome temporario") << d.tabelaTemporaria(Tmp) << "#RC_CONV_TMP";
    QTest::newRow("criar temporaria") << d.criarTabelaTemporaria(Tmp, QStringLiteral("CD_EMP INT, CD_CONV INT, CD_CLI INT"))
                                      << "CREATE TABLE #RC_CONV_TMP (CD_EMP INT, CD_CONV INT, CD_CLI INT)";
    QTest::newRow("indexar temporaria") << d.indexarTabelaTemporaria(Tmp, QStringLiteral("CD_CLI, CD_EMP"))
                                        << "CREATE INDEX IX_RC_CONV_TMP ON #RC_CONV_TMP (CD_CLI, CD_EMP)";
    QTest::newRow("excluir temporaria") << d.excluirTabelaTemporaria(QStringLiteral("RC_CLI_MSG_TMP")) << "DROP TABLE #RC_CLI_MSG_TMP";
    QTest::newRow("isnull") << d.isNull(QStringLiteral("A.VLR_LIM"), QStringLiteral("0")) << "ISNULL(A.VLR_LIM,0)";
    QTest::newRow("getdate") << d.dataHoraAtual() << "GETDATE()";
    QTest::newRow("zeros a esquerda") << d.preencherZerosEsquerda(QStringLiteral("A.MATRICULA"), 8)
                                      << "CONCAT(REPLICATE('0',8-LEN(A.MATRICULA)),A.MATRICULA)";
    // literal() puts TOP 1 right after Select and appends the rest verbatim, its leading space
    // included.
    QTest::newRow("uma linha") << d.selecionarUmaLinha(QStringLiteral("CD_EMP"), QStringLiteral(" From RC_VD_CONV Where CD_CLI = 5")).literal()
                               << "Select TOP 1 CD_EMP From RC_VD_CONV Where CD_CLI = 5";
    QTest::newRow("concatenar") << d.concatenar({QStringLiteral("OBS"), QStringLiteral("CHAR(13)"), QStringLiteral("'x'")})
                                << "OBS + CHAR(13) + 'x'";
    // The day count is subtracted straight from GETDATE() and the result is converted to text with
    // style 101.
    QTest::newRow("data menos dias") << d.dataMenosDias(40) << "CONVERT(VARCHAR(10), GETDATE() - 40, 101)";
    QTest::newRow("update com juncao")
        << d.updateComJuncao(QStringLiteral("RC_CLI_CONV"), QStringLiteral("STS_CONV = 'D'"), QStringLiteral("#RC_CONV_TMP"),
                             QStringLiteral("#RC_CONV_TMP.CD_CLI = RC_CLI_CONV.CD_CLI"), QStringLiteral("RC_CLI_CONV.CD_CONV = 7"))
        << "UPDATE RC_CLI_CONV SET STS_CONV = 'D' FROM RC_CLI_CONV INNER JOIN #RC_CONV_TMP ON "
           "#RC_CONV_TMP.CD_CLI = RC_CLI_CONV.CD_CLI Where RC_CLI_CONV.CD_CONV = 7";
    // An empty condition drops the Where clause entirely instead of leaving "Where" with nothing
    // after it.
    QTest::newRow("update com juncao sem condicao")
        << d.updateComJuncao(QStringLiteral("A"), QStringLiteral("X = 1"), QStringLiteral("B"), QStringLiteral("B.K = A.K"), QString())
        << "UPDATE A SET X = 1 FROM A INNER JOIN B ON B.K = A.K";
    // The statement is inserted as given, leading space kept, between the isolation setting with
    // BEGIN TRAN and ";COMMIT;".
    QTest::newRow("leitura suja") << d.textoLeituraSuja(QStringLiteral(" Select CD_CLI From RC_CLI Where CD_CLI = 1"))
                                  << "SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED BEGIN TRAN; Select CD_CLI From RC_CLI "
                                     "Where CD_CLI = 1;COMMIT;";
}

void TstDialeto::textosSqlServer()
{
    QFETCH(QString, obtido);
    QFETCH(QString, esperado);
    QCOMPARE(obtido, esperado);
}

void TstDialeto::produtoDoTipo_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<int>("produto");
    // Matching ignores case ("postgresql", "Oracle"). An unknown name, an empty one, or
    // "SQLSERVER" without the space all give Desconhecido.
    QTest::newRow("sql server") << "SQL SERVER" << int(Produto::SqlServer);
    QTest::newRow("minusculas") << "postgresql" << int(Produto::PostgreSql);
    QTest::newRow("oracle") << "Oracle" << int(Produto::Oracle);
    QTest::newRow("sqlite") << "SQLITE" << int(Produto::Sqlite);
    QTest::newRow("access") << "ACCESS" << int(Produto::Desconhecido);
    QTest::newRow("vazio") << "" << int(Produto::Desconhecido);
    QTest::newRow("sem o espaco") << "SQLSERVER" << int(Produto::Desconhecido);
}

void TstDialeto::produtoDoTipo()
{
    QFETCH(QString, tipo);
    QFETCH(int, produto);
    QCOMPARE(int(ProdutoDoTipo(tipo)), produto);
}

// The life of "#RC_CONV_TMP" in the member import: created, filled line by
// line (each line its own transaction), used in NOT EXISTS, dropped.
void TstDialeto::tabelaTemporaria()
{
    QFETCH(QString, produto);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    QVERIFY(banco.executar(QStringLiteral("CREATE TABLE T_MEMBRO (CD_CONV INT, CD_CLI INT)")));
    for (int cli : {101, 102, 103})
        QVERIFY(banco.executar(QStringLiteral("INSERT INTO T_MEMBRO VALUES (7, %1)").arg(cli)));
    QVERIFY(banco.executar(QStringLiteral("INSERT INTO T_MEMBRO VALUES (8, 104)")));

    // Dropping when nothing exists must still succeed, which is how a run starts without knowing
    // the connection's state.
    QVERIFY(Executar(D().excluirTabelaTemporariaSeExistir(Tmp))); // nothing there: no failure
    QVERIFY(Executar(D().criarTabelaTemporaria(Tmp, QStringLiteral("CD_EMP INT, CD_CONV INT, CD_CLI INT"))));
    QVERIFY(Executar(D().indexarTabelaTemporaria(Tmp, QStringLiteral("CD_CLI, CD_EMP, CD_CONV"))));
    const QString tmp = D().tabelaTemporaria(Tmp);
    // Each insert commits separately, so the temporary table must survive several commits on this
    // connection.
    for (const char* cli : {"101", "102"}) {
        QVERIFY(Global().Conexao.iniciarTransacao());
        QVERIFY(Inserir(tmp, {"CD_EMP", "CD_CONV", "CD_CLI"}, {"1", "7", QString::fromLatin1(cli)}));
        QVERIFY(Global().Conexao.confirmarTransacao());
    }

    // Private to this connection.
    ConexaoBanco outra;
    // A second connection with the same string and product must fail to see the table, proving it
    // belongs to the first connection only.
    QVERIFY(outra.abrir(Global().StringConexao, Global().Conexao.produto()));
    QVariant v;
    QVERIFY(!outra.consultarValor(QStringLiteral("SELECT COUNT(*) FROM ") + tmp, v));
    outra.fechar();
    // The expected failure leaves an error behind; clearing it keeps it out of the later checks.
    Err().limpar();

    Registros rs;
    // Members 101 and 102 are in the temporary table and 104 belongs to agreement 8, so only 103
    // of agreement 7 is left.
    QVERIFY(Selecionar(rs, QStringLiteral("T_MEMBRO A"), QStringLiteral("A.CD_CLI"),
                       QStringLiteral("A.CD_CONV = 7 AND NOT EXISTS (SELECT 1 FROM %1 B WHERE B.CD_CLI = A.CD_CLI)").arg(tmp), QString()));
    QCOMPARE(rs.contagem(), 1);
    QCOMPARE(ValorNumerico(rs.campo(QStringLiteral("CD_CLI"))), 103.0);

    QVERIFY(Executar(D().excluirTabelaTemporaria(Tmp)));
    // After the drop, querying the table must fail.
    QVERIFY(!Global().Conexao.consultarValor(QStringLiteral("SELECT COUNT(*) FROM ") + tmp, v));
    // Nothing in the run may have put a dialog in front of the operator.
    QVERIFY(op.dialogos.isEmpty());
}

// A run that stopped half-way leaves its table on the connection; the next
// run drops it without touching a real table of the same name.
void TstDialeto::tabelaTemporariaQueSobrou()
{
    QFETCH(QString, produto);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    // A permanent table with the base name and one row, which must survive every drop below.
    QVERIFY(banco.executar(QStringLiteral("CREATE TABLE RC_CONV_TMP (CD_CLI INT)")));
    QVERIFY(banco.executar(QStringLiteral("INSERT INTO RC_CONV_TMP VALUES (1)")));
    // Simulates the leftover: a temporary table holding row 99 on the same connection.
    QVERIFY(Executar(D().criarTabelaTemporaria(Tmp, QStringLiteral("CD_CLI INT"))));
    QVERIFY(Inserir(D().tabelaTemporaria(Tmp), {"CD_CLI"}, {"99"}));

    QVERIFY(Executar(D().excluirTabelaTemporariaSeExistir(Tmp)));
    QVERIFY(Executar(D().criarTabelaTemporaria(Tmp, QStringLiteral("CD_CLI INT"))));
    // Two drops in a row; the second finds nothing and must still succeed.
    QVERIFY(Executar(D().excluirTabelaTemporariaSeExistir(Tmp)));
    QVERIFY(Executar(D().excluirTabelaTemporariaSeExistir(Tmp)));
    // The real table is still there, with its row.
    QCOMPARE(banco.contar(QStringLiteral("RC_CONV_TMP")), 1);
    // The value is 1, not 99: the insert went into the temporary table, not the permanent one.
    QCOMPARE(banco.valor(QStringLiteral("SELECT CD_CLI FROM RC_CONV_TMP")).toInt(), 1);
}

void TstDialeto::isNull()
{
    QFETCH(QString, produto);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    QVERIFY(banco.executar(QStringLiteral("CREATE TABLE T_LIM (CD INT, VLR NUMERIC(10,2), NM VARCHAR(10))")));
    QVERIFY(banco.executar(QStringLiteral("INSERT INTO T_LIM VALUES (1, NULL, NULL)")));
    QVERIFY(banco.executar(QStringLiteral("INSERT INTO T_LIM VALUES (2, 5, 'x')")));
    // Row 1 has VLR NULL, so 0 + 1 gives 1. Without the fallback, NULL + 1 would be NULL.
    QCOMPARE(ValorNumerico(SelecionaValor(QStringLiteral("T_LIM"), D().isNull(QStringLiteral("VLR"), QStringLiteral("0")) + QStringLiteral(" + 1"),
                                          QStringLiteral("CD = 1")).valor()),
             1.0);
    // A non-null value comes back unchanged: 5.
    QCOMPARE(ValorNumerico(SelecionaValor(QStringLiteral("T_LIM"), D().isNull(QStringLiteral("VLR"), QStringLiteral("0")), QStringLiteral("CD = 2")).valor()),
             5.0);
    // Text fallback in a filter: row 1's NULL name becomes '' and matches, row 2's 'x' does not,
    // so the count is 1.
    QCOMPARE(banco.contar(QStringLiteral("T_LIM"), D().isNull(QStringLiteral("NM"), QStringLiteral("''")) + QStringLiteral(" = ''")), 1);
}

void TstDialeto::dataHoraAtual()
{
    QFETCH(QString, produto);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    QVERIFY(banco.executar(QStringLiteral("CREATE TABLE T_DATA (CD INT, DT DATE)")));
    // One row dated yesterday and one tomorrow, so a comparison with the current time must split
    // them.
    QVERIFY(Inserir(QStringLiteral("T_DATA"), {"CD", "DT"}, {"1", DataBanco(QDate::currentDate().addDays(-1))}));
    QVERIFY(Inserir(QStringLiteral("T_DATA"), {"CD", "DT"}, {"2", DataBanco(QDate::currentDate().addDays(1))}));

    const QVariant v = SelecionaValor(QStringLiteral("T_DATA"), D().dataHoraAtual(), QStringLiteral("CD = 1")).valor();
    // Some drivers return a QDateTime and others text. Text is cut to 19 characters with any ISO
    // 'T' replaced by a space before parsing to seconds.
    const QDateTime agora = v.typeId() == QMetaType::QDateTime
        ? v.toDateTime()
        : QDateTime::fromString(v.toString().left(19).replace(u'T', u' '), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QVERIFY2(agora.isValid(), qPrintable(v.toString()));
    // Local time of the server, which here is this machine.
    QVERIFY2(qAbs(agora.secsTo(QDateTime::currentDateTime())) < 120, qPrintable(agora.toString(Qt::ISODate)));
    // Only yesterday's row is earlier than now.
    QCOMPARE(Coluna(banco, QStringLiteral("SELECT CD FROM T_DATA WHERE DT < ") + D().dataHoraAtual()), QStringList{"1"});
}

// Registration numbers compare as 8-character texts.
void TstDialeto::preencherZeros()
{
    QFETCH(QString, produto);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    QVERIFY(banco.executar(QStringLiteral("CREATE TABLE T_MAT (CD INT, MATRICULA VARCHAR(20))")));
    // Cases: shorter than 8, longer than 8, NULL, exactly 8, and empty.
    const QList<std::pair<int, QString>> linhas = {{1, "'123'"}, {2, "'123456789'"}, {3, "NULL"}, {4, "'12345678'"}, {5, "''"}};
    for (const auto& [cd, mat] : linhas)
        QVERIFY(banco.executar(QStringLiteral("INSERT INTO T_MAT VALUES (%1, %2)").arg(cd).arg(mat)));

    const QString expr = D().preencherZerosEsquerda(QStringLiteral("A.MATRICULA"), 8);
    const QList<QVariantList> r = banco.linhas(QStringLiteral("SELECT A.CD, ") + expr + QStringLiteral(" FROM T_MAT A ORDER BY A.CD"));
    QCOMPARE(r.size(), 5);
    // A value longer than 8 is kept whole. NULL gives "" rather than a null, checked on the next
    // lines, and an empty text becomes eight zeros.
    const QStringList esperado = {"00000123", "123456789", "", "12345678", "00000000"};
    for (int i = 0; i < r.size(); ++i) {
        QVERIFY2(!EhNulo(r[i][1]), qPrintable(QStringLiteral("linha %1 veio nula").arg(i + 1)));
        QCOMPARE(r[i][1].toString(), esperado[i]);
    }
    // The expression also works in a filter: "123" padded equals "00000123", which selects CD 1.
    QCOMPARE(ValorNumerico(SelecionaValor(QStringLiteral("T_MAT A"), QStringLiteral("A.CD"), expr + QStringLiteral(" = '00000123'")).valor()), 1.0);
}

void TstDialeto::top1NoSelecionaValor()
{
    QFETCH(QString, produto);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    QVERIFY(banco.executar(QStringLiteral("CREATE TABLE T_CLI (CD INT, CPF VARCHAR(11))")));
    // Three rows share CPF '123' (CD 3, 9, 5); CD 12 has another CPF.
    for (int cd : {3, 9, 5})
        QVERIFY(banco.executar(QStringLiteral("INSERT INTO T_CLI VALUES (%1, '123')").arg(cd)));
    QVERIFY(banco.executar(QStringLiteral("INSERT INTO T_CLI VALUES (12, '999')")));

    // With CD DESC the first value is 9. That is neither the first inserted (3) nor the largest in
    // the table (12), so both the filter and the order take part.
    const QVariant v = SelecionaPrimeiroValor(QStringLiteral("T_CLI"), QStringLiteral("CD"),
                                              ComandoSql(QStringLiteral("CPF = ?"), {ValorSql::texto(QStringLiteral("123"))}),
                                              QStringLiteral("CD DESC")).valor();
    QCOMPARE(ValorNumerico(v), 9.0);
    // The bound ? shows up in the logged SQL as the quoted literal, with the Order By placed after
    // the Where.
    QVERIFY2(Global().UltimoSql.contains(QStringLiteral("Where CPF = '123' Order By CD DESC")), qPrintable(Global().UltimoSql));
    Registros rs;
    // Three rows match, but the single-row command must return exactly one.
    QVERIFY(ConsultarSql(D().selecionarUmaLinha(QStringLiteral("CD"), QStringLiteral(" From T_CLI Where CPF = '123'")), rs));
    QCOMPARE(rs.contagem(), 1);
}

// The 40-day rule: a date column compared with today minus n days.
void TstDialeto::dataMenosDias()
{
    QFETCH(QString, produto);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    QVERIFY(banco.executar(QStringLiteral("CREATE TABLE T_DEM (CD INT, DT DATE)")));
    // On PostgreSQL today's date is taken from the server, so the rows line up with the date the
    // server compares against. Elsewhere the local date is used.
    const QDate hoje = banco.ehPostgres() ? banco.valor(QStringLiteral("SELECT CURRENT_DATE")).toDate() : QDate::currentDate();
    // Pairs are (CD, days ago): 10, 50, 40, 39 and 41.
    const QList<std::pair<int, int>> linhas = {{1, 10}, {2, 50}, {3, 40}, {4, 39}, {5, 41}};
    for (const auto& [cd, dias] : linhas)
        QVERIFY(Inserir(QStringLiteral("T_DEM"), {"CD", "DT"}, {QString::number(cd), DataBanco(hoje.addDays(-dias))}));

    // Strictly older than 40 days leaves 50 and 41, giving CD 2 and 5.
    QCOMPARE(Coluna(banco, QStringLiteral("SELECT CD FROM T_DEM WHERE DT < ") + D().dataMenosDias(40) + QStringLiteral(" ORDER BY CD")),
             (QStringList{"2", "5"}));
    // Exactly 40 days ago counts as not older, so 10, 40 and 39 give CD 1, 3 and 4.
    QCOMPARE(Coluna(banco, QStringLiteral("SELECT CD FROM T_DEM WHERE DT >= ") + D().dataMenosDias(40) + QStringLiteral(" ORDER BY CD")),
             (QStringList{"1", "3", "4"}));
    // No row is dated today, so with 0 days the statement must run and return nothing.
    QCOMPARE(Coluna(banco, QStringLiteral("SELECT CD FROM T_DEM WHERE DT = ") + D().dataMenosDias(0)), QStringList{});
}

void TstDialeto::updateComJuncao_data()
{
    QTest::addColumn<QString>("produto");
    QTest::addColumn<QString>("condicao");
    QTest::addColumn<QStringList>("situacoes");
    // The join alone marks CD 1 and 3. Adding T_ALVO.CD > 1 leaves only CD 3 marked.
    for (const QString& p : ProdutosTeste()) {
        QTest::newRow(qPrintable(p + QStringLiteral(":so a juncao"))) << p << QString() << QStringList{"D", "A", "D", "A"};
        QTest::newRow(qPrintable(p + QStringLiteral(":juncao e condicao"))) << p << QStringLiteral("T_ALVO.CD > 1")
                                                                           << QStringList{"A", "A", "D", "A"};
    }
}

// Only the rows met by the join change; the others keep their values.
void TstDialeto::updateComJuncao()
{
    QFETCH(QString, produto);
    QFETCH(QString, condicao);
    QFETCH(QStringList, situacoes);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    QVERIFY(banco.executar(QStringLiteral("CREATE TABLE T_ALVO (CD INT, STS VARCHAR(1))")));
    for (int cd = 1; cd <= 4; ++cd)
        QVERIFY(banco.executar(QStringLiteral("INSERT INTO T_ALVO VALUES (%1, 'A')").arg(cd)));
    // The temporary table holds CD 1 and 3, the rows the join is meant to reach.
    QVERIFY(Executar(D().criarTabelaTemporaria(Tmp, QStringLiteral("CD_CLI INT"))));
    const QString tmp = D().tabelaTemporaria(Tmp);
    QVERIFY(Inserir(tmp, {"CD_CLI"}, {"1"}));
    QVERIFY(Inserir(tmp, {"CD_CLI"}, {"3"}));

    // The join condition names the temporary table by its derived name, the same text passed as
    // the joined table.
    QVERIFY(Executar(D().updateComJuncao(QStringLiteral("T_ALVO"), QStringLiteral("STS = 'D'"), tmp,
                                         tmp + QStringLiteral(".CD_CLI = T_ALVO.CD"), condicao)));
    QCOMPARE(Coluna(banco, QStringLiteral("SELECT STS FROM T_ALVO ORDER BY CD")), situacoes);
}

// The read-uncommitted wrapper must not end the transaction the job has
// open: its rows are seen, and rolling back still removes them.
void TstDialeto::leituraSujaNaoEncerraTransacao()
{
    QFETCH(QString, produto);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    QVERIFY(banco.executar(QStringLiteral("CREATE TABLE T_CLI (CD INT, NM VARCHAR(10))")));
    QVERIFY(banco.executar(QStringLiteral("INSERT INTO T_CLI VALUES (1, 'A')")));

    // An open transaction with an uncommitted row 2 that the read below must see.
    QVERIFY(Global().Conexao.iniciarTransacao());
    QVERIFY(Inserir(QStringLiteral("T_CLI"), {"CD", "NM"}, {"2", "'B'"}));
    Registros rs;
    // The final true asks for the read-uncommitted path, which must still return both rows, the
    // uncommitted one included.
    QVERIFY(Selecionar(rs, QStringLiteral("T_CLI"), QStringLiteral("CD, NM"), QString(), QStringLiteral("CD"), true));
    QCOMPARE(rs.contagem(), 2);
    // The wrapper must not have committed or closed the open transaction.
    QVERIFY(Global().Conexao.emTransacao());
    QVERIFY(Global().Conexao.desfazerTransacao());
    // Rolling back removes row 2, so only the committed row 1 remains.
    QCOMPARE(banco.contar(QStringLiteral("T_CLI")), 1);
}

QTEST_GUILESS_MAIN(TstDialeto)
#include "tst_dialeto.moc"

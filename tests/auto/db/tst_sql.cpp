// The statement helpers: the text each one builds, what it does on a real
// database of each product, and how it reacts to a statement the database
// rejects and to a connection that is gone.
#include "apoio.h"

#include "db/configuracao.h"
#include "db/erro.h"
#include "db/sql.h"
#include "services/trataerro.h"

#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>

namespace {

// Written in place of a NULL read back, so that a NULL and an empty text give different expected
// strings. In LinhasTeste an empty NM shows as nothing before the first bar, while a NULL one
// shows this marker.
const QString Nulo = QStringLiteral("<nulo>");
// No column of the test tables holds this text. In selecionaValor_data it marks the rows whose
// statement the database must reject, and selecionaValor takes the failure branch for them.
const QString Falha = QStringLiteral("<falha>");

// An empty text stays empty and is not turned into Nulo. The "primeiro vazio vai" row therefore
// expects "|3|<nulo>|pad".
QString Texto(const QVariant& v)
{
    return EhNulo(v) ? Nulo : v.toString();
}

// A number may come back from the driver as text or as a number. Passing it through ValorNumerico
// and then NumeroSql writes it in one form, so 41.0 reads as "41", as numeroSql_data requires.
QString Numero(const QVariant& v)
{
    return EhNulo(v) ? Nulo : NumeroSql(ValorNumerico(v));
}

// NM|CD|VL|OBS of every row of T_TESTE, by CD.
QStringList LinhasTeste(BancoTeste& banco)
{
    // The date column DT is not read, so the expected rows never mention it.
    QStringList r;
    // ORDER BY CD makes the list comparable with the expected one. Every test that reads several
    // rows through here gives each row its own CD.
    for (const QVariantList& l : banco.linhas(QStringLiteral("SELECT NM, CD, VL, OBS FROM T_TESTE ORDER BY CD")))
        r << Texto(l[0]) + u'|' + Numero(l[1]) + u'|' + Numero(l[2]) + u'|' + Texto(l[3]);
    return r;
}

// The first column is not the key, so that "the first column always goes"
// can be seen with a NULL or an empty text in it.
bool CriarTabelaTeste(BancoTeste& banco, bool comLinhas)
{
    // The DEFAULT 'pad' on OBS tells apart a column that Inserir left out of the statement, which
    // reads back as "pad", from one written with NULL or an empty text.
    if (!banco.executar(QStringLiteral("CREATE TABLE T_TESTE (NM VARCHAR(40), CD INT, VL NUMERIC(10,2), DT DATE, "
                                       "OBS VARCHAR(10) DEFAULT 'pad')")))
        return false;
    // Without rows the table stays empty, as inserir needs, so that exactly the inserted row comes
    // back.
    if (!comLinhas)
        return true;
    // There are three rows with CD 1 to 3, and row C has VL NULL. The && chain stops at the first
    // INSERT that fails, and the caller's QVERIFY then fails.
    return banco.executar(QStringLiteral("INSERT INTO T_TESTE (NM, CD, VL, OBS) VALUES ('A', 1, 1.5, 'o1')"))
        && banco.executar(QStringLiteral("INSERT INTO T_TESTE (NM, CD, VL, OBS) VALUES ('B', 2, 2.5, 'o2')"))
        && banco.executar(QStringLiteral("INSERT INTO T_TESTE (NM, CD, VL, OBS) VALUES ('C', 3, NULL, 'o3')"));
}

// The order matches the five values of each inserir_data row: NM, CD, VL, DT, OBS.
const QStringList CamposTeste = {QStringLiteral("NM"), QStringLiteral("CD"), QStringLiteral("VL"),
                                 QStringLiteral("DT"), QStringLiteral("OBS")};

// Column 0 is read by position from primeiro until eof. The field's name, and the case the
// database gives it, play no part here.
QStringList PrimeiraColuna(Registros& rs)
{
    QStringList r;
    for (rs.primeiro(); !rs.eof(); rs.proximo())
        r << Texto(rs.campo(0));
    return r;
}

// A decimal-comma locale for the C library: an installed one, or one built
// for this test run when the system has the locale sources.
bool DefinirLocaleVirgulaC()
{
    // Being static, the directory is made on the first call and kept until the process ends.
    // LOCPATH therefore keeps pointing at a locale that still exists for every later row of
    // numeroSql.
    static QTemporaryDir pasta; // built once per run
    // Each name is tried in turn, and setlocale returns null for one that is not installed. The
    // first name accepted ends the search without building anything.
    const char* nomes[] = {"pt_BR.UTF-8", "pt_BR.utf8", "de_DE.UTF-8", "de_DE.utf8", "pt_BR", "de_DE"};
    for (const char* n : nomes)
        if (std::setlocale(LC_NUMERIC, n))
            return true;
    // localedef compiles pt_BR with UTF-8 into the temporary directory. Any exit code other than 0
    // gives false, and the caller then only warns. That includes QProcess::execute's -2 when the
    // program cannot be started and -1 when it crashes.
    if (QProcess::execute(QStringLiteral("localedef"),
                          {QStringLiteral("-i"), QStringLiteral("pt_BR"), QStringLiteral("-f"), QStringLiteral("UTF-8"),
                           pasta.filePath(QStringLiteral("pt_BR.UTF-8"))})
        != 0)
        return false;
    // LOCPATH must be set before setlocale, so that glibc looks for the locale in the directory
    // just built.
    qputenv("LOCPATH", pasta.path().toLocal8Bit());
    return std::setlocale(LC_NUMERIC, "pt_BR.UTF-8") != nullptr;
}

} // namespace

// Each slot with a _data twin runs once per row of that table. The twins that call
// AdicionarProdutos give the "produto" column that the NoBanco tests fetch.
class TstSql : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init before, and cleanup after, each row of each test function. Every row
    // therefore starts from the same global settings.
    void init();
    void cleanup();

    void textoSql_data();
    void textoSql();
    void textoSqlNoBanco_data() { AdicionarProdutos(); }
    void textoSqlNoBanco();
    void indicesDeBaseAntiga_data() { AdicionarProdutos(); }
    void indicesDeBaseAntiga();
    void numeroSql_data();
    void numeroSql();
    void lerData_data();
    void lerData();

    void inserir_data();
    void inserir();
    void alterar_data();
    void alterar();
    void selecionar_data();
    void selecionar();
    void selecionaValor_data();
    void selecionaValor();
    void proximoCodigo_data();
    void proximoCodigo();
    void proximoCodigoDeNovo_data();
    void proximoCodigoDeNovo();
    void ultimoSqlEConsultaRegistrada_data();
    void ultimoSqlEConsultaRegistrada();

    void dataBanco_data();
    void dataBanco();
    void dataBancoNoBanco_data() { AdicionarProdutos(); }
    void dataBancoNoBanco();
    void dataBancoOracleSemData();
    void horaBanco_data();
    void horaBanco();
    void horaBancoAccessUsaHoraLocal();
    void horaBancoNoBanco_data() { AdicionarProdutos(); }
    void horaBancoNoBanco();
    void aguardaDeixaJanelaRedesenhar();

    void inserirRejeitado_data();
    void inserirRejeitado();
    void alterarRejeitado_data();
    void alterarRejeitado();
    void selecionarRejeitado_data();
    void selecionarRejeitado();
    void conexaoPerdida_data();
    void conexaoPerdida();

private:
    // The database type and date format in effect before the row began. They are restored by
    // cleanup.
    QString m_tipo, m_formato;
};

// dataBanco, horaBanco, horaBancoAccessUsaHoraLocal and dataBancoOracleSemData overwrite these
// globals. The values are saved here so the next row sees the real ones.
void TstSql::init()
{
    m_tipo = Global().TipoBanco;
    m_formato = Global().FormatoData;
}

void TstSql::cleanup()
{
    Global().TipoBanco = m_tipo;
    Global().FormatoData = m_formato;
    // This puts back the retry count and wait that conexaoPerdida shortens to 3 and 0.01. The
    // error is also cleared, so a failure left by one row cannot satisfy, or break, the Err()
    // checks of the next.
    DefinirTentativasFalhaGenerica(10, 1.0);
    Err().limpar();
}

// --- literals -------------------------------------------------------------

void TstSql::textoSql_data()
{
    // Each apostrophe is doubled and the whole text is wrapped in one more pair. Two apostrophes
    // thus become four inside, plus the two outer ones, making six. Semicolons and accents pass
    // unchanged.
    QTest::addColumn<QString>("entrada");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("simples") << "ISENTO" << "'ISENTO'";
    QTest::newRow("vazio") << "" << "''";
    QTest::newRow("apostrofo") << "D'AVILA" << "'D''AVILA'";
    QTest::newRow("so apostrofos") << "''" << "''''''";
    QTest::newRow("nas pontas") << "'x'" << "'''x'''";
    QTest::newRow("acentos e ponto e virgula") << "João; Conceição" << "'João; Conceição'";
}

void TstSql::textoSql()
{
    QFETCH(QString, entrada);
    QFETCH(QString, esperado);
    // Only the built text is compared here; no database is involved.
    QCOMPARE(TextoSql(entrada), esperado);
}

// Whatever the text, it goes in and comes back as it was: no statement can
// be broken or extended through a value.
// A database made before the indexes the jobs' look-ups rely on gets them
// when it is opened (without them a look-up reads the whole table).
void TstSql::indicesDeBaseAntiga()
{
    // indicesDeBaseAntiga: the indexes are dropped through the test's own connection, then
    // Global().Conexao is reopened through Conectar. Connecting is what must bring them back.
    QFETCH(QString, produto);
    OperadorTeste op;
    BancoTeste banco;
    QVERIFY2(banco.criar(produto), qPrintable(MotivoFalhaBanco(banco)));
    // PostgreSQL's index on the registration number has a different name from the one on the other
    // products. The index on CD_CLI has the same name on both.
    const QStringList indices = banco.ehPostgres()
        ? QStringList{QStringLiteral("IX_RC_CLI_CONV_RC_CLI_MATRICULA_UPPER"), QStringLiteral("IX_RC_CLI_CD_CLI")}
        : QStringList{QStringLiteral("IX_RC_CLI_CONV_RC_CLI_MATRICULA_NOCASE"), QStringLiteral("IX_RC_CLI_CD_CLI")};
    // On PostgreSQL, to_regclass gives NULL for an unknown name, and the name is lowercased
    // because PostgreSQL folds unquoted names to lower case. Any other product is looked up in
    // sqlite_master, where exactly one row must match.
    const auto existe = [&](const QString& indice) {
        return banco.ehPostgres()
            ? banco.valor(QStringLiteral("SELECT to_regclass('%1') IS NOT NULL").arg(indice.toLower())).toBool()
            : banco.valor(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = '%1'").arg(indice)).toInt() == 1;
    };
    for (const QString& i : indices)
        QVERIFY(banco.executar(QStringLiteral("DROP INDEX %1").arg(i)));
    // This confirms the drop took effect, so that finding the indexes later cannot be a leftover
    // of the database as it was created.
    for (const QString& i : indices)
        QVERIFY(!existe(i));
    Global().Conexao.fechar();
    QVERIFY(Conectar(Global().Conexao));
    // The index name is printed when the check fails, to tell which of the two was not created.
    for (const QString& i : indices)
        QVERIFY2(existe(i), qPrintable(i));
}

void TstSql::textoSqlNoBanco()
{
    QFETCH(QString, produto);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    QVERIFY(CriarTabelaTeste(banco, false));
    // The texts are an apostrophe inside a word, a text that would close the literal and delete
    // every row, a pair of apostrophes, and a backslash before an apostrophe. Each must be stored
    // exactly as written.
    const QStringList textos = {QStringLiteral("D'Ávila"), QStringLiteral("x'); DELETE FROM T_TESTE; --"),
                                QStringLiteral("''"), QStringLiteral("\\'")};
    // ++cd gives the texts CD 1 to 4 in order. The read loop looks up text i by CD i + 1.
    int cd = 0;
    for (const QString& t : textos)
        QVERIFY(Inserir(QStringLiteral("T_TESTE"), {QStringLiteral("NM"), QStringLiteral("CD")}, {TextoSql(t), NumeroSql(++cd)}));
    // Four rows means the DELETE inside the second text never ran as a statement.
    QCOMPARE(banco.contar(QStringLiteral("T_TESTE")), int(textos.size()));
    for (int i = 0; i < textos.size(); ++i)
        QCOMPARE(SelecionaValor(QStringLiteral("T_TESTE"), QStringLiteral("NM"), QStringLiteral("CD = %1").arg(i + 1)).valor().toString(),
                 textos[i]);
    QVERIFY(op.dialogos.isEmpty());
}

void TstSql::numeroSql_data()
{
    QTest::addColumn<double>("valor");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("decimal") << 2.5 << "2.5";
    QTest::newRow("milhar") << 1234567.25 << "1234567.25";
    QTest::newRow("negativo") << -0.75 << "-0.75";
    QTest::newRow("inteiro em double") << 41.0 << "41";
    QTest::newRow("soma imprecisa") << (0.1 + 0.2) << "0.3";
    QTest::newRow("grande sem expoente") << 123456789012.5 << "123456789012.5";
    QTest::newRow("muito grande") << 1e16 << "10000000000000000";
    QTest::newRow("alem de qualquer inteiro") << 1e20 << "100000000000000000000";
    QTest::newRow("negativo alem de qualquer inteiro") << -1e20 << "-100000000000000000000";
    QTest::newRow("minusculo") << 1e-12 << "0";
    QTest::newRow("menos zero") << -1e-12 << "0";
}

// The literals of numbers must not follow the operator's regional settings:
// a Brazilian workstation writes 2,5, which SQL reads as two values.
void TstSql::numeroSql()
{
    QFETCH(double, valor);
    QFETCH(QString, esperado);
    // The default QLocale is kept so it can be set back after the call under test.
    const QLocale anterior;
    // The name is copied into a QByteArray because the next setlocale call may overwrite the text
    // the returned pointer refers to.
    const QByteArray cAnterior = std::setlocale(LC_NUMERIC, nullptr);
    const bool localeC = DefinirLocaleVirgulaC();
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    if (localeC) {
        char buf[32];
        // printf's own output proves the C library switch worked. Without it the row would test
        // only Qt's locale, and the warning below says so.
        std::snprintf(buf, sizeof buf, "%.1f", 2.5);
        QCOMPARE(QByteArray(buf), QByteArray("2,5")); // the C library really uses a comma now
    } else {
        qWarning("sem locale pt_BR/de_DE para a biblioteca C; só o locale do Qt foi trocado");
    }
    QCOMPARE(QLocale().toString(2.5), QStringLiteral("2,5"));

    // Both results are taken while the comma locales are active. Both locales are restored before
    // any comparison, because a failing QCOMPARE returns at once and would leave them changed for
    // the rows that follow.
    const QString obtido = NumeroSql(valor);
    // The integer overload must not add a thousands separator under the Brazilian locale.
    const QString inteiro = NumeroSql(qint64(1234567));
    QLocale::setDefault(anterior);
    std::setlocale(LC_NUMERIC, cAnterior.constData());
    QCOMPARE(obtido, esperado);
    QCOMPARE(inteiro, QStringLiteral("1234567"));
}

// Text is read day first, so "12/01/2024" is the 12th of January and not the 1st of December.
// Slash, hyphen and dot separators are accepted, as is a year-first form, and blanks around the
// text are ignored. An impossible day, a two-digit year, month 13, empty text or a word give a
// null QDate.
void TstSql::lerData_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QDate>("esperado");
    QTest::newRow("dia primeiro") << "20/05/2024" << QDate(2024, 5, 20);
    QTest::newRow("dia e mes curtos") << "5/11/2008" << QDate(2008, 11, 5);
    QTest::newRow("dia 12 nao vira mes") << "12/01/2024" << QDate(2024, 1, 12);
    QTest::newRow("hifens") << "20-05-2024" << QDate(2024, 5, 20);
    QTest::newRow("pontos") << "20.05.2024" << QDate(2024, 5, 20);
    QTest::newRow("ano primeiro") << "2024-05-20" << QDate(2024, 5, 20);
    QTest::newRow("brancos em volta") << "  20/05/2024 " << QDate(2024, 5, 20);
    QTest::newRow("dia inexistente") << "31/02/2024" << QDate();
    QTest::newRow("ano curto") << "20/05/24" << QDate();
    QTest::newRow("mes 13") << "01/13/2024" << QDate();
    QTest::newRow("vazio") << "" << QDate();
    QTest::newRow("texto") << "ontem" << QDate();
}

void TstSql::lerData()
{
    QFETCH(QString, texto);
    QFETCH(QDate, esperado);
    QCOMPARE(LerData(texto), esperado);
}

// --- statement texts and results -----------------------------------------

void TstSql::inserir_data()
{
    // Each product gets every case, named "product:case" so a failure names both.
    QTest::addColumn<QString>("produto");
    QTest::addColumn<QStringList>("valores");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("linha");
    for (const QString& p : ProdutosTeste()) {
        // The lambda starts the row with its name and the product. It returns the row so the
        // remaining columns can be chained onto it.
        auto linha = [&](const char* caso) -> QTestData& { return QTest::newRow(qPrintable(p + u':' + QLatin1String(caso))) << p; };
        linha("completo") << QStringList{"'Ana'", "1", "2.5", "'2024-05-20'", "'x'"}
                          << "Insert Into T_TESTE(NM,CD,VL,DT,OBS) Values ('Ana',1,2.5,'2024-05-20','x')" << "Ana|1|2.5|x";
        // Every NULL after the first column is left out of the statement. OBS therefore takes its
        // default, and the row reads back "pad".
        linha("so o primeiro") << QStringList{"'Ana'", "NULL", "NULL", "NULL", "NULL"}
                               << "Insert Into T_TESTE(NM) Values ('Ana')" << "Ana|<nulo>|<nulo>|pad";
        // "##", "''" and an empty string are left out just like NULL, so only NM and OBS are
        // written.
        linha("marcadores omitidos") << QStringList{"'Ana'", "##", "''", "", "'ok'"}
                                     << "Insert Into T_TESTE(NM,OBS) Values ('Ana','ok')" << "Ana|<nulo>|<nulo>|ok";
        linha("texto vazio deixa o padrao") << QStringList{"'Ana'", "2", "NULL", "NULL", "''"}
                                            << "Insert Into T_TESTE(NM,CD) Values ('Ana',2)" << "Ana|2|<nulo>|pad";
        // The first column is written even when it is empty. The other empty values are dropped,
        // so OBS falls back to its default.
        linha("primeiro vazio vai") << QStringList{"''", "3", "##", "", ""}
                                    << "Insert Into T_TESTE(NM,CD) Values ('',3)" << "|3|<nulo>|pad";
        linha("primeiro NULL vai") << QStringList{"NULL", "4", "1.25", "NULL", "'b'"}
                                   << "Insert Into T_TESTE(NM,CD,VL,OBS) Values (NULL,4,1.25,'b')" << "<nulo>|4|1.25|b";
        // Only NULL in capitals is recognised. The lowercase null is written as given, so OBS
        // reads back as NULL rather than as its default.
        linha("null minusculo nao e marcador") << QStringList{"'Ana'", "5", "NULL", "##", "null"}
                                               << "Insert Into T_TESTE(NM,CD,OBS) Values ('Ana',5,null)" << "Ana|5|<nulo>|<nulo>";
    }
}

void TstSql::inserir()
{
    QFETCH(QString, produto);
    QFETCH(QStringList, valores);
    QFETCH(QString, sql);
    QFETCH(QString, linha);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    QVERIFY(CriarTabelaTeste(banco, false));

    // The error description is shown if the insert fails, since it carries the database's reason.
    QVERIFY2(Inserir(QStringLiteral("T_TESTE"), CamposTeste, valores), qPrintable(Err().descricao));
    // UltimoSql must hold the statement exactly as built, with the capitals, the missing spaces
    // and the left-out columns.
    QCOMPARE(Global().UltimoSql, sql);
    QCOMPARE(LinhasTeste(banco), QStringList{linha});
    QVERIFY(op.dialogos.isEmpty());
    QVERIFY(op.mensagens.isEmpty());
}

// Unlike Inserir, Alterar drops no value: NULL and '' are both written. Assignments are joined by
// a bare comma, and " Where " is added only for a non-empty condition.
void TstSql::alterar_data()
{
    QTest::addColumn<QString>("produto");
    QTest::addColumn<QStringList>("campos");
    QTest::addColumn<QStringList>("valores");
    QTest::addColumn<QString>("condicao");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("depois");
    for (const QString& p : ProdutosTeste()) {
        auto linha = [&](const char* caso) -> QTestData& { return QTest::newRow(qPrintable(p + u':' + QLatin1String(caso))) << p; };
        linha("sem condicao altera todas") << QStringList{"OBS"} << QStringList{"'z'"} << ""
                                           << "UPDATE T_TESTE SET OBS = 'z'"
                                           << QStringList{"A|1|1.5|z", "B|2|2.5|z", "C|3|<nulo>|z"};
        linha("NULL anula a coluna") << QStringList{"NM", "VL"} << QStringList{"NULL", "9"} << "CD = 2"
                                     << "UPDATE T_TESTE SET NM = NULL,VL = 9 Where CD = 2"
                                     << QStringList{"A|1|1.5|o1", "<nulo>|2|9|o2", "C|3|<nulo>|o3"};
        linha("nada e omitido") << QStringList{"OBS", "VL"} << QStringList{"''", "NULL"} << "CD >= 2"
                                << "UPDATE T_TESTE SET OBS = '',VL = NULL Where CD >= 2"
                                << QStringList{"A|1|1.5|o1", "B|2|<nulo>|", "C|3|<nulo>|"};
        // A condition that matches no row is still a success, and the three rows are unchanged.
        linha("condicao sem linhas") << QStringList{"OBS"} << QStringList{"'z'"} << "CD = 99"
                                     << "UPDATE T_TESTE SET OBS = 'z' Where CD = 99"
                                     << QStringList{"A|1|1.5|o1", "B|2|2.5|o2", "C|3|<nulo>|o3"};
    }
}

void TstSql::alterar()
{
    QFETCH(QString, produto);
    QFETCH(QStringList, campos);
    QFETCH(QStringList, valores);
    QFETCH(QString, condicao);
    QFETCH(QString, sql);
    QFETCH(QStringList, depois);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    // The three rows are created so that each case's effect can be seen row by row.
    QVERIFY(CriarTabelaTeste(banco, true));

    QVERIFY(Alterar(QStringLiteral("T_TESTE"), campos, valores, condicao));
    QCOMPARE(Global().UltimoSql, sql);
    QCOMPARE(LinhasTeste(banco), depois);
    QVERIFY(op.dialogos.isEmpty());
}

void TstSql::selecionar_data()
{
    QTest::addColumn<QString>("produto");
    QTest::addColumn<QString>("campos");
    QTest::addColumn<QString>("condicao");
    QTest::addColumn<QString>("ordem");
    QTest::addColumn<bool>("leituraSuja");
    // The expected statement begins with a space. Where and Order By are added only when their
    // text is not empty.
    QTest::addColumn<QString>("select");
    QTest::addColumn<QStringList>("valores");
    for (const QString& p : ProdutosTeste()) {
        auto linha = [&](const char* caso) -> QTestData& { return QTest::newRow(qPrintable(p + u':' + QLatin1String(caso))) << p; };
        linha("so o select") << "NM" << "" << "" << false << " Select NM From T_TESTE" << QStringList{"A", "B", "C"};
        linha("condicao e ordem") << "CD, NM" << "CD > 1" << "CD DESC" << false
                                  << " Select CD, NM From T_TESTE Where CD > 1 Order By CD DESC" << QStringList{"3", "2"};
        linha("so ordem") << "NM" << "" << "NM DESC" << false << " Select NM From T_TESTE Order By NM DESC"
                          << QStringList{"C", "B", "A"};
        linha("nenhuma linha") << "NM" << "CD > 10" << "" << false << " Select NM From T_TESTE Where CD > 10" << QStringList{};
        // For a dirty read the statement carries more text than the plain select, so only the
        // plain part is checked to be contained in it.
        linha("leitura suja") << "CD" << "CD < 3" << "CD" << true << " Select CD From T_TESTE Where CD < 3 Order By CD"
                              << QStringList{"1", "2"};
    }
}

void TstSql::selecionar()
{
    QFETCH(QString, produto);
    QFETCH(QString, campos);
    QFETCH(QString, condicao);
    QFETCH(QString, ordem);
    QFETCH(bool, leituraSuja);
    QFETCH(QString, select);
    QFETCH(QStringList, valores);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    QVERIFY(CriarTabelaTeste(banco, true));

    Registros rs;
    const bool achou = Selecionar(rs, QStringLiteral("T_TESTE"), campos, condicao, ordem, leituraSuja);
    // Selecionar returns true exactly when rows came back. "nenhuma linha" expects false.
    QCOMPARE(achou, !valores.isEmpty());
    if (leituraSuja)
        QVERIFY2(Global().UltimoSql.contains(select), qPrintable(Global().UltimoSql));
    else
        QCOMPARE(Global().UltimoSql, select);
    QStringList obtidos = PrimeiraColuna(rs);
    // When the first expected value starts with a digit, the values read are normalised through
    // NumeroSql, so a CD read as 3 or as "3" both match "3".
    if (obtidos.size() && valores.size() && valores.first().at(0).isDigit())
        for (QString& v : obtidos)
            v = NumeroSql(ValorNumerico(v));
    // Without an Order By the rows come in no set order, so they are sorted before comparing. The
    // expected lists for those cases are already in order.
    if (ordem.isEmpty())
        obtidos.sort();
    QCOMPARE(obtidos, valores);
    // Fields are found by name whatever the case the database returns.
    rs.primeiro();
    // The field is looked up by its name in lower case, for example "cd" from "CD, NM". It must be
    // found and not NULL, because none of the first-column values read here is NULL.
    if (!rs.eof())
        QVERIFY(!EhNulo(rs.campo(campos.section(u',', 0, 0).trimmed().toLower())));
    // After Selecionar the connection must report a time limit of 60.
    QCOMPARE(Global().Conexao.tempoLimite(), 60);
    QVERIFY(op.dialogos.isEmpty());
}

void TstSql::selecionaValor_data()
{
    QTest::addColumn<QString>("produto");
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("condicao");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("esperado");
    for (const QString& p : ProdutosTeste()) {
        auto linha = [&](const char* caso) -> QTestData& { return QTest::newRow(qPrintable(p + u':' + QLatin1String(caso))) << p; };
        linha("valor") << "T_TESTE" << "NM" << "CD = 2" << "Select NM From T_TESTE Where CD = 2" << "B";
        // A condition of blanks counts as none, so no Where is added.
        linha("agregado sem condicao") << "T_TESTE" << "MAX(CD)" << "   " << "Select MAX(CD) From T_TESTE" << "3";
        // An empty table and a NULL value are not failures. They come back as not found and are
        // written as Nulo.
        linha("tabela vazia") << "T_VAZIA" << "CD" << "" << "Select CD From T_VAZIA" << Nulo;
        linha("valor nulo") << "T_TESTE" << "VL" << "CD = 3" << "Select VL From T_TESTE Where CD = 3" << Nulo;
        linha("tabela com grafia errada") << "T_TESTEE" << "NM" << "" << "Select NM From T_TESTEE" << Falha;
        linha("coluna com grafia errada") << "T_TESTE" << "NMX" << "CD = 1" << "Select NMX From T_TESTE Where CD = 1" << Falha;
    }
}

void TstSql::selecionaValor()
{
    QFETCH(QString, produto);
    QFETCH(QString, tabela);
    QFETCH(QString, campo);
    QFETCH(QString, condicao);
    QFETCH(QString, sql);
    QFETCH(QString, esperado);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    QVERIFY(CriarTabelaTeste(banco, true));
    // T_VAZIA exists only for the "tabela vazia" case.
    QVERIFY(banco.executar(QStringLiteral("CREATE TABLE T_VAZIA (CD INT)")));

    const ResultadoBusca r = SelecionaValor(tabela, campo, condicao);
    QCOMPARE(Global().UltimoSql, sql);
    if (esperado == Falha) {
        // A statement that failed is never an empty answer: the failure
        // comes with it.
        QVERIFY(r.falhou());
        QVERIFY(!r.achou());
        QCOMPARE(r.erro().numero, CodigoErro::ComandoRejeitado);
        QVERIFY(!r.erro().descricao.isEmpty());
        QVERIFY(!r.valorOuVazio().isValid());
    } else if (esperado == Nulo) {
        QVERIFY(!r.falhou());
        QVERIFY(!r.achou());
        QVERIFY(EhNulo(r.valor()));
        // A caller that tests the number still sees 0 when nothing was found.
        QCOMPARE(r.inteiro(), 0); // what the callers test
    } else {
        QVERIFY(r.achou());
        const QVariant v = r.valor();
        // A value starting with a digit goes through Numero, so MAX(CD) matches "3" however the
        // driver types it. A text such as "B" is compared as it is.
        QCOMPARE(v.toString().isEmpty() ? QString() : (v.toString().at(0).isDigit() ? Numero(v) : v.toString()), esperado);
    }
    // Nothing shown, nothing left pending: the caller decides.
    QVERIFY(op.dialogos.isEmpty());
    QVERIFY(op.mensagens.isEmpty());
    // Even after a rejected statement no global error is left. The failure travels only inside the
    // returned ResultadoBusca.
    QVERIFY(!Err().existe());
}

void TstSql::proximoCodigo_data()
{
    QTest::addColumn<QString>("produto");
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("condicao");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("esperado");
    QTest::addColumn<bool>("ok");
    for (const QString& p : ProdutosTeste()) {
        auto linha = [&](const char* caso) -> QTestData& { return QTest::newRow(qPrintable(p + u':' + QLatin1String(caso))) << p; };
        // The next code is the maximum plus 1. The rows CD 40 and 41 of group 1 give 42, and the
        // single row CD 5 of group 2 gives 6.
        linha("depois de 41") << "T_COD" << "" << "SELECT Max(CD) as UltCod FROM T_COD" << "42" << true;
        linha("com condicao") << "T_COD" << "GRUPO = 2" << "SELECT Max(CD) as UltCod FROM T_COD WHERE GRUPO = 2" << "6" << true;
        // A condition matching no row, and an empty table, both give "1". A missing table gives an
        // empty text with ok false.
        linha("condicao sem linhas") << "T_COD" << "GRUPO = 3" << "SELECT Max(CD) as UltCod FROM T_COD WHERE GRUPO = 3" << "1" << true;
        linha("tabela vazia") << "T_VAZIA" << "" << "SELECT Max(CD) as UltCod FROM T_VAZIA" << "1" << true;
        linha("tabela inexistente") << "T_CODX" << "" << "SELECT Max(CD) as UltCod FROM T_CODX" << "" << false;
    }
}

void TstSql::proximoCodigo()
{
    QFETCH(QString, produto);
    QFETCH(QString, tabela);
    QFETCH(QString, condicao);
    QFETCH(QString, sql);
    QFETCH(QString, esperado);
    QFETCH(bool, ok);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    QVERIFY(banco.executar(QStringLiteral("CREATE TABLE T_COD (CD INT, GRUPO INT)")));
    QVERIFY(banco.executar(QStringLiteral("INSERT INTO T_COD VALUES (40, 1)")));
    QVERIFY(banco.executar(QStringLiteral("INSERT INTO T_COD VALUES (41, 1)")));
    QVERIFY(banco.executar(QStringLiteral("INSERT INTO T_COD VALUES (5, 2)")));
    QVERIFY(banco.executar(QStringLiteral("CREATE TABLE T_VAZIA (CD INT)")));

    // The flag starts opposite to the expected value, so the comparison below proves ProximoCodigo
    // wrote it.
    bool obtidoOk = !ok;
    QCOMPARE(ProximoCodigo(tabela, QStringLiteral("CD"), condicao, &obtidoOk), esperado);
    QCOMPARE(obtidoOk, ok);
    QCOMPARE(Global().UltimoSql, sql);
    // Not handled here: the failure is left for the caller's own handling.
    QVERIFY(op.dialogos.isEmpty());
    // The rejected statement is left in Err() with ComandoRejeitado, for the caller to handle. A
    // success leaves 0.
    QCOMPARE(Err().numero, ok ? 0 : CodigoErro::ComandoRejeitado);
}

// Asked again, the maximum is read again: a row written since, or a
// table that was missing at the first ask, changes the answer.
void TstSql::proximoCodigoDeNovo_data()
{
    QTest::addColumn<QString>("produto");
    for (const QString& p : ProdutosTeste())
        QTest::newRow(qPrintable(p)) << p;
}

void TstSql::proximoCodigoDeNovo()
{
    QFETCH(QString, produto);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    QVERIFY(banco.executar(QStringLiteral("CREATE TABLE T_COD (CD INT, GRUPO INT)")));
    QVERIFY(banco.executar(QStringLiteral("INSERT INTO T_COD VALUES (41, 1)")));
    const QString cod = QStringLiteral("T_COD");
    const QString grupo = QStringLiteral("GRUPO = 1");
    bool ok = false;
    // The maximum is 41, so the answer is 42. After a row with 42 is written, the same call must
    // read the table again and give 43.
    QCOMPARE(ProximoCodigo(cod, QStringLiteral("CD"), grupo, &ok), QStringLiteral("42"));
    QVERIFY(ok);
    QVERIFY(banco.executar(QStringLiteral("INSERT INTO T_COD VALUES (42, 1)")));
    QCOMPARE(ProximoCodigo(cod, QStringLiteral("CD"), grupo, &ok), QStringLiteral("43"));
    QVERIFY(ok);
    // Within a transaction, a row the transaction wrote counts too.
    QVERIFY(Global().Conexao.iniciarTransacao());
    QVERIFY(Inserir(cod, {"CD", "GRUPO"}, {"50", "1"}));
    QCOMPARE(ProximoCodigo(cod, QStringLiteral("CD"), grupo, &ok), QStringLiteral("51"));
    QVERIFY(ok);
    QVERIFY(Global().Conexao.desfazerTransacao());
    QCOMPARE(ProximoCodigo(cod, QStringLiteral("CD"), grupo, &ok), QStringLiteral("43"));
    QVERIFY(ok);

    const QString nova = QStringLiteral("T_NOVA");
    // The table is missing at the first ask, so the answer is empty and ok is false.
    QCOMPARE(ProximoCodigo(nova, QStringLiteral("CD"), QString(), &ok), QString());
    QVERIFY(!ok);
    // The first call's error is cleared here. The later check for 0 then shows that the second
    // call, once the table exists with 7 and answers 8, set no error of its own.
    Err().limpar();
    QVERIFY(banco.executar(QStringLiteral("CREATE TABLE T_NOVA (CD INT)")));
    QVERIFY(banco.executar(QStringLiteral("INSERT INTO T_NOVA VALUES (7)")));
    QCOMPARE(ProximoCodigo(nova, QStringLiteral("CD"), QString(), &ok), QStringLiteral("8"));
    QVERIFY(ok);
    QCOMPARE(Err().numero, 0);
    QVERIFY(op.dialogos.isEmpty());
}

// Every helper records its statement; only four of them write it to the
// query log.
void TstSql::ultimoSqlEConsultaRegistrada_data()
{
    QTest::addColumn<QString>("produto");
    QTest::addColumn<QString>("helper");
    QTest::addColumn<QString>("sql"); // empty: UltimoSql is left alone
    QTest::addColumn<bool>("registrada");
    for (const QString& p : ProdutosTeste()) {
        // The case name is also the helper's name, and the if chain in
        // ultimoSqlEConsultaRegistrada picks the helper by it.
        auto linha = [&](const char* caso) -> QTestData& { return QTest::newRow(qPrintable(p + u':' + QLatin1String(caso))) << p << caso; };
        linha("Inserir") << "Insert Into T_TESTE(NM,CD) Values ('D',4)" << true;
        linha("Alterar") << "UPDATE T_TESTE SET OBS = 'x' Where CD = 1" << true;
        linha("Selecionar") << " Select NM From T_TESTE Where CD = 1" << true;
        linha("SelecionaValor") << "Select NM From T_TESTE Where CD = 1" << true;
        // ProximoCodigo records its statement in UltimoSql but writes nothing to the query log.
        linha("ProximoCodigo") << "SELECT Max(CD) as UltCod FROM T_TESTE" << false;
        // An empty expected statement means UltimoSql must still hold the text set before the
        // call.
        linha("DataBanco") << "" << false;
        linha("HoraBanco") << "" << false;
    }
}

void TstSql::ultimoSqlEConsultaRegistrada()
{
    QFETCH(QString, produto);
    QFETCH(QString, helper);
    QFETCH(QString, sql);
    QFETCH(bool, registrada);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    QVERIFY(CriarTabelaTeste(banco, true));
    // The call must succeed before any helper runs, because the log is read and its entries
    // counted afterwards.
    QVERIFY(LigarLogConsulta(QStringLiteral("1")));
    const QString antes = QStringLiteral("anterior");
    // Presetting the text tells a helper that writes UltimoSql apart from one that leaves it as it
    // was.
    Global().UltimoSql = antes;

    Registros rs;
    if (helper == u"Inserir")
        QVERIFY(Inserir(QStringLiteral("T_TESTE"), {"NM", "CD"}, {"'D'", "4"}));
    else if (helper == u"Alterar")
        QVERIFY(Alterar(QStringLiteral("T_TESTE"), {"OBS"}, {"'x'"}, QStringLiteral("CD = 1")));
    else if (helper == u"Selecionar")
        QVERIFY(Selecionar(rs, QStringLiteral("T_TESTE"), QStringLiteral("NM"), QStringLiteral("CD = 1"), QString()));
    else if (helper == u"SelecionaValor")
        QCOMPARE(SelecionaValor(QStringLiteral("T_TESTE"), QStringLiteral("NM"), QStringLiteral("CD = 1")).valor().toString(), QStringLiteral("A"));
    else if (helper == u"ProximoCodigo")
        QCOMPARE(ProximoCodigo(QStringLiteral("T_TESTE"), QStringLiteral("CD"), QString()), QStringLiteral("4"));
    else if (helper == u"DataBanco")
        QVERIFY(!DataBanco().isEmpty()); // the server's date is read
    else if (helper == u"HoraBanco")
        QVERIFY(!HoraBanco().isEmpty());

    QCOMPARE(Global().UltimoSql, sql.isEmpty() ? antes : sql);
    // The system log file named for the current day is read, and its contents are printed if the
    // check of its ending fails.
    const QString log = QString::fromLatin1(LerBytes(ArquivoLogSistema(QDate::currentDate())));
    QCOMPARE(EntradasLogConsulta(), registrada ? 1 : 0);
    if (registrada)
        QVERIFY2(log.endsWith(QStringLiteral(" - ") + sql + QStringLiteral("\r\n")), qPrintable(log));
}

// --- date and time literals ----------------------------------------------

void TstSql::dataBanco_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("formato");
    QTest::addColumn<QVariant>("data");
    QTest::addColumn<bool>("somenteValor");
    QTest::addColumn<QString>("esperado");
    // Both inputs name the same day: one as a QDate, the other as day-first text.
    const QVariant maio20(QDate(2024, 5, 20));
    const QVariant texto20(QStringLiteral("20/05/2024"));
    QTest::newRow("sql server") << "SQL SERVER" << "mm/dd/yyyy" << maio20 << false << "'05/20/2024'";
    QTest::newRow("sql server texto dia primeiro") << "SQL SERVER" << "mm/dd/yyyy" << texto20 << false << "'05/20/2024'";
    // Day-first text is reread for SQL Server's month-first format, so day 5 of month 11 becomes
    // 11/05.
    QTest::newRow("sql server dia 5 de novembro") << "SQL SERVER" << "mm/dd/yyyy" << QVariant(QStringLiteral("5/11/2008")) << false
                                                  << "'11/05/2008'";
    // The time in a QDateTime is dropped, and only the date goes into the literal.
    QTest::newRow("sql server data e hora") << "SQL SERVER" << "mm/dd/yyyy" << QVariant(QDateTime(QDate(2024, 5, 20), QTime(23, 59)))
                                            << false << "'05/20/2024'";
    QTest::newRow("sql server so valor com data") << "SQL SERVER" << "mm/dd/yyyy" << maio20 << true << "'05/20/2024'";
    // The database type is matched without regard to case.
    QTest::newRow("sql server minusculo") << "sql server" << "mm/dd/yyyy" << maio20 << false << "'05/20/2024'";
    QTest::newRow("oracle") << "ORACLE" << "dd/mm/yyyy" << maio20 << false << "TO_DATE('20/05/2024','dd/mm/yyyy')";
    QTest::newRow("oracle texto") << "ORACLE" << "dd/mm/yyyy" << texto20 << false << "TO_DATE('20/05/2024','dd/mm/yyyy')";
    // With somenteValor, Oracle and SQLite give the text as it was passed, with no quotes and no
    // conversion. A QDate input on SQL Server or PostgreSQL is still quoted.
    QTest::newRow("oracle so valor") << "ORACLE" << "dd/mm/yyyy" << texto20 << true << "20/05/2024";
    QTest::newRow("postgresql") << "POSTGRESQL" << "yyyy-mm-dd" << maio20 << false << "'2024-05-20'";
    QTest::newRow("postgresql texto") << "POSTGRESQL" << "yyyy-mm-dd" << texto20 << false << "'2024-05-20'";
    QTest::newRow("postgresql texto ano primeiro") << "POSTGRESQL" << "yyyy-mm-dd" << QVariant(QStringLiteral("2024-05-20"))
                                                   << false << "'2024-05-20'";
    QTest::newRow("postgresql so valor com data") << "POSTGRESQL" << "yyyy-mm-dd" << maio20 << true << "'2024-05-20'";
    QTest::newRow("sqlite") << "SQLITE" << "yyyy-mm-dd" << maio20 << false << "'2024-05-20'";
    QTest::newRow("sqlite texto") << "SQLITE" << "yyyy-mm-dd" << texto20 << false << "'2024-05-20'";
    QTest::newRow("sqlite so valor") << "SQLITE" << "yyyy-mm-dd" << texto20 << true << "20/05/2024";
    // A null QDate on SQLite gives an empty text.
    QTest::newRow("sqlite data nula") << "SQLITE" << "yyyy-mm-dd" << QVariant(QMetaType::fromType<QDate>()) << false << "";
}

void TstSql::dataBanco()
{
    QFETCH(QString, tipo);
    QFETCH(QString, formato);
    QFETCH(QVariant, data);
    QFETCH(bool, somenteValor);
    QFETCH(QString, esperado);
    Global().TipoBanco = tipo;
    Global().FormatoData = formato;
    Global().UltimoSql = QStringLiteral("anterior");
    QVariant v = data;
    QCOMPARE(DataBanco(&v, somenteValor), esperado);
    // With a date supplied, DataBanco runs no query, so UltimoSql keeps the text set before the
    // call.
    QCOMPARE(Global().UltimoSql, QStringLiteral("anterior"));
}

// The literal is taken by each database for what it says, and without a
// date the server's own date is used and handed back.
void TstSql::dataBancoNoBanco()
{
    QFETCH(QString, produto);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    QVERIFY(banco.executar(QStringLiteral("CREATE TABLE T_DATA (CD INT, DT DATE)")));

    // The QDate overload and the text passed through a QVariant pointer must both store the
    // intended day.
    QVERIFY(Inserir(QStringLiteral("T_DATA"), {"CD", "DT"}, {"1", DataBanco(QDate(2024, 5, 20))}));
    QVariant texto(QStringLiteral("21/05/2024"));
    QVERIFY(Inserir(QStringLiteral("T_DATA"), {"CD", "DT"}, {"2", DataBanco(&texto)}));
    QCOMPARE(banco.valor(QStringLiteral("SELECT DT FROM T_DATA WHERE CD = 1")).toDate(), QDate(2024, 5, 20));
    QCOMPARE(banco.valor(QStringLiteral("SELECT DT FROM T_DATA WHERE CD = 2")).toDate(), QDate(2024, 5, 21));
    QVariant texto20(QStringLiteral("20/05/2024"));
    // A lookup by a DT equal to the day-first literal finds the first row, CD 1.
    QCOMPARE(ValorNumerico(SelecionaValor(QStringLiteral("T_DATA"), QStringLiteral("CD"), QStringLiteral("DT = ") + DataBanco(&texto20)).valor()), 1.0);

    // PostgreSQL gives the server's CURRENT_DATE. For the other products the expected day is taken
    // from the local clock.
    const QDate hoje = banco.ehPostgres() ? banco.valor(QStringLiteral("SELECT CURRENT_DATE")).toDate() : QDate::currentDate();
    Global().UltimoSql = QStringLiteral("anterior");
    QVariant semData;
    bool ok = false;
    // With no date passed, the server's day is filled into semData, ok is set, and an ISO literal
    // is returned, all without changing UltimoSql.
    const QString literal = DataBanco(&semData, false, &ok);
    QVERIFY(ok);
    QCOMPARE(semData.toDate(), hoje);
    QCOMPARE(literal, QStringLiteral("'") + hoje.toString(Qt::ISODate) + u'\'');
    QCOMPARE(Global().UltimoSql, QStringLiteral("anterior"));
    // Both stored days lie before the server's day, so both rows match.
    QCOMPARE(banco.contar(QStringLiteral("T_DATA"), QStringLiteral("DT < ") + literal), 2);
}

// Oracle's server date goes through a recorded query; when it cannot be
// read the caller is told, and nothing is invented.
void TstSql::dataBancoOracleSemData()
{
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, QStringLiteral("SQLITE"));
    // The database is SQLite while the type says ORACLE. The Oracle query on DUAL cannot run
    // there, which is how the failure is produced.
    Global().TipoBanco = QStringLiteral("ORACLE");
    Global().FormatoData = QStringLiteral("dd/mm/yyyy");
    QVariant semData;
    bool ok = true;
    QCOMPARE(DataBanco(&semData, false, &ok), QString());
    QVERIFY(!ok);
    // The query that failed stays in UltimoSql, while the empty text and ok false tell the caller.
    QCOMPARE(Global().UltimoSql, QStringLiteral("Select TO_CHAR(SYSDATE, 'dd/mm/yyyy') FROM DUAL"));
    QVERIFY(op.dialogos.isEmpty());
}

void TstSql::horaBanco_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QVariant>("hora");
    QTest::addColumn<QString>("esperado");
    const QVariant tarde(QTime(21, 5, 9));
    // Oracle's literal carries the current day, which is computed when the table is built.
    const QString hoje = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    QTest::newRow("sql server") << "SQL SERVER" << tarde << "'21:05:09'";
    QTest::newRow("sql server manha") << "SQL SERVER" << QVariant(QTime(7, 0, 3)) << "'07:00:03'";
    // A type that starts with "SQL SERVER" is still treated as SQL Server, but "DB2X" is not DB2.
    // Both it and MYSQL give an empty text.
    QTest::newRow("sql server com sufixo") << "SQL SERVER 2019" << tarde << "'21:05:09'";
    QTest::newRow("sql server texto") << "sql server" << QVariant(QStringLiteral("21:05:09")) << "'21:05:09'";
    QTest::newRow("oracle") << "ORACLE" << tarde << "TO_DATE('" + hoje + " 21:05:09','dd/mm/yyyy hh24:mI:ss')";
    // DB2 separates the parts with dots.
    QTest::newRow("db2") << "DB2" << tarde << "'21.05.09'";
    QTest::newRow("db2 com sufixo nao e db2") << "DB2X" << tarde << "";
    QTest::newRow("postgresql") << "POSTGRESQL" << tarde << "'21:05:09'";
    QTest::newRow("outro") << "MYSQL" << tarde << "";
}

void TstSql::horaBanco()
{
    QFETCH(QString, tipo);
    QFETCH(QVariant, hora);
    QFETCH(QString, esperado);
    Global().TipoBanco = tipo;
    // Only ORACLE, the one type starting with 'O', gets the day-first format that its TO_DATE mask
    // expects.
    Global().FormatoData = tipo.startsWith(u'O') ? QStringLiteral("dd/mm/yyyy") : QStringLiteral("mm/dd/yyyy");
    QCOMPARE(HoraBanco(hora), esperado);
}

void TstSql::horaBancoAccessUsaHoraLocal()
{
    Global().TipoBanco = QStringLiteral("ACCESS");
    // For ACCESS the time passed is not used, and the current local time is written instead.
    const QString r = HoraBanco(QTime(21, 5, 9));
    QVERIFY2(QRegularExpression(QStringLiteral("^'\\d\\d\\.\\d\\d\\.\\d\\d'$")).match(r).hasMatch(), qPrintable(r));
    const QTime lida = QTime::fromString(r.mid(1, 8), QStringLiteral("hh.mm.ss"));
    // The time read must lie within 5 seconds of now. A gap above 86395 seconds, just under the
    // 86400 of a day, covers a run that crosses midnight.
    QVERIFY(qAbs(lida.secsTo(QTime::currentTime())) < 5 || qAbs(lida.secsTo(QTime::currentTime())) > 86395);
}

void TstSql::horaBancoNoBanco()
{
    QFETCH(QString, produto);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    QVERIFY(banco.executar(QStringLiteral("CREATE TABLE T_HORA (CD INT, HR TIME)")));
    QVERIFY2(Inserir(QStringLiteral("T_HORA"), {"CD", "HR"}, {"1", HoraBanco(QTime(21, 5, 9))}), qPrintable(Err().descricao));
    // The form without arguments only has to produce a literal the database accepts.
    QVERIFY2(Inserir(QStringLiteral("T_HORA"), {"CD", "HR"}, {"2", HoraBanco()}), qPrintable(Err().descricao));
    const QVariant v = banco.valor(QStringLiteral("SELECT HR FROM T_HORA WHERE CD = 1"));
    // A driver may return the column as a QTime or as text, and both are compared in hh:mm:ss
    // form.
    QCOMPARE(v.typeId() == QMetaType::QTime ? v.toTime().toString(QStringLiteral("hh:mm:ss")) : v.toString(), QStringLiteral("21:05:09"));
}

void TstSql::aguardaDeixaJanelaRedesenhar()
{
    OperadorTeste op;
    // The 0.05 wait must let the test operator count at least one processed event.
    Aguarda(0.05);
    QVERIFY(op.eventosProcessados > 0);
}

// --- failures -------------------------------------------------------------

void TstSql::inserirRejeitado_data()
{
    QTest::addColumn<QString>("produto");
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QStringList>("valores");
    for (const QString& p : ProdutosTeste()) {
        auto linha = [&](const char* caso) -> QTestData& { return QTest::newRow(qPrintable(p + u':' + QLatin1String(caso))) << p; };
        linha("tabela inexistente") << "T_NAO_HA" << QStringList{"1", "'x'"};
        // Key 1 is already taken by the row the test inserts before the call.
        linha("chave repetida") << "T_CHAVE" << QStringList{"1", "'x'"};
        // The literal opens a quote and never closes it.
        linha("literal quebrado") << "T_CHAVE" << QStringList{"2", "'x"};
        // SQLite keeps text in a numeric column: nothing to reject there.
        if (p != u"SQLITE")
            linha("texto em coluna numerica") << "T_CHAVE" << QStringList{"'dois'", "'x'"};
    }
}

// No dialog: the caller gets false and the failure to copy into its log.
void TstSql::inserirRejeitado()
{
    QFETCH(QString, produto);
    QFETCH(QString, tabela);
    QFETCH(QStringList, valores);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    QVERIFY(banco.executar(QStringLiteral("CREATE TABLE T_CHAVE (CD INTEGER NOT NULL PRIMARY KEY, NM VARCHAR(10))")));
    QVERIFY(banco.executar(QStringLiteral("INSERT INTO T_CHAVE VALUES (1, 'a')")));

    // The helper returns false with the database's reason in Err(). No dialog or message is shown.
    QVERIFY(!Inserir(tabela, {"CD", "NM"}, valores));
    QCOMPARE(Err().numero, CodigoErro::ComandoRejeitado);
    QVERIFY(!Err().descricao.trimmed().isEmpty());
    QVERIFY(op.dialogos.isEmpty());
    QVERIFY(op.mensagens.isEmpty());
    // The table still has only its first row, so no failed statement wrote anything.
    QCOMPARE(banco.contar(QStringLiteral("T_CHAVE")), 1);
    // The connection is still usable afterwards.
    Err().limpar();
    // After clearing the error, an ordinary insert with key 3 must work on the same connection.
    QVERIFY(Inserir(QStringLiteral("T_CHAVE"), {"CD", "NM"}, {"3", "'c'"}));
    QCOMPARE(banco.contar(QStringLiteral("T_CHAVE")), 2);
}

void TstSql::alterarRejeitado_data()
{
    QTest::addColumn<QString>("produto");
    QTest::addColumn<QStringList>("respostas");
    QTest::addColumn<bool>("corrigir");
    QTest::addColumn<bool>("resultado");
    QTest::addColumn<int>("dialogos");
    for (const QString& p : ProdutosTeste()) {
        auto linha = [&](const char* caso) -> QTestData& { return QTest::newRow(qPrintable(p + u':' + QLatin1String(caso))) << p; };
        // The answers are given to the dialogs in order. "repetir sem corrigir" repeats twice,
        // failing each time, and cancels at the third dialog. "CONEXAO" also ends with false after
        // one dialog.
        linha("cancelar") << QStringList{"CANCELAR"} << false << false << 1;
        linha("parametros de conexao") << QStringList{"CONEXAO"} << false << false << 1;
        linha("repetir sem corrigir") << QStringList{"REPETIR", "REPETIR", "CANCELAR"} << false << false << 3;
        linha("repetir depois de corrigir") << QStringList{"REPETIR"} << true << true << 1;
    }
}

// Alterar asks the operator (cancel and repeat allowed) and runs the same
// statement again when told to.
void TstSql::alterarRejeitado()
{
    QFETCH(QString, produto);
    QFETCH(QStringList, respostas);
    QFETCH(bool, corrigir);
    QFETCH(bool, resultado);
    QFETCH(int, dialogos);
    OperadorComAcao op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    QVERIFY(CriarTabelaTeste(banco, true));
    op.respostas = respostas;
    if (corrigir)
        op.aoAbrirDialogo = [&](const DadosErroDialogo&) { banco.executar(QStringLiteral("ALTER TABLE T_TESTE ADD COLUMN OBS2 VARCHAR(10)")); };

    // OBS2 does not exist when the test starts, so the first UPDATE is rejected.
    QCOMPARE(Alterar(QStringLiteral("T_TESTE"), {"OBS2"}, {"'y'"}, QStringLiteral("CD = 1")), resultado);
    QCOMPARE(op.dialogos.size(), dialogos);
    // Every row expects at least one dialog, so the first one always exists.
    const DadosErroDialogo& d = op.dialogos.first();
    QVERIFY(d.cancelarPermitido);
    QVERIFY(d.repetirPermitido);
    // The detail starts with the database error's number, then " - ".
    QVERIFY2(d.detalhe.startsWith(QStringLiteral("-2147217900 - ")), qPrintable(d.detalhe));
    QVERIFY(d.mensagem.startsWith(QStringLiteral("Código de Erro gerado pelo programa.")));
    QCOMPARE(d.ultimoSql, QStringLiteral("UPDATE T_TESTE SET OBS2 = 'y' Where CD = 1"));
    // After the dialog, no error is left pending for the caller.
    QVERIFY(!Err().existe());
    if (resultado)
        QCOMPARE(banco.valor(QStringLiteral("SELECT OBS2 FROM T_TESTE WHERE CD = 1")).toString(), QStringLiteral("y"));
}

void TstSql::selecionarRejeitado_data()
{
    QTest::addColumn<QString>("produto");
    QTest::addColumn<QStringList>("respostas");
    QTest::addColumn<bool>("corrigir");
    QTest::addColumn<bool>("resultado");
    for (const QString& p : ProdutosTeste()) {
        auto linha = [&](const char* caso) -> QTestData& { return QTest::newRow(qPrintable(p + u':' + QLatin1String(caso))) << p; };
        linha("cancelar") << QStringList{"CANCELAR"} << false << false;
        linha("repetir depois de corrigir") << QStringList{"REPETIR"} << true << true;
    }
}

// Selecionar asks with cancel allowed and repeat not offered; an answer
// "Repetir" still runs the statement again.
void TstSql::selecionarRejeitado()
{
    QFETCH(QString, produto);
    QFETCH(QStringList, respostas);
    QFETCH(bool, corrigir);
    QFETCH(bool, resultado);
    OperadorComAcao op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    QVERIFY(CriarTabelaTeste(banco, true));
    op.respostas = respostas;
    if (corrigir)
        op.aoAbrirDialogo = [&](const DadosErroDialogo&) {
            banco.executar(QStringLiteral("ALTER TABLE T_TESTE ADD COLUMN OBS2 VARCHAR(10)"));
            // Every row gets the value, so after the repeat Selecionar finds all 3 rows.
            banco.executar(QStringLiteral("UPDATE T_TESTE SET OBS2 = 'v'"));
        };

    Registros rs;
    QCOMPARE(Selecionar(rs, QStringLiteral("T_TESTE"), QStringLiteral("OBS2"), QString(), QString()), resultado);
    // Exactly one dialog appears, whether the answer cancels or repeats.
    QCOMPARE(op.dialogos.size(), 1);
    const DadosErroDialogo& d = op.dialogos.first();
    QVERIFY(d.cancelarPermitido);
    QVERIFY(!d.repetirPermitido);
    QVERIFY2(d.detalhe.startsWith(QStringLiteral("-2147217900 - ")), qPrintable(d.detalhe));
    QCOMPARE(d.ultimoSql, QStringLiteral(" Select OBS2 From T_TESTE"));
    // A cancel leaves the record set empty; a repeat after the column was added reads all three
    // rows.
    QCOMPARE(rs.contagem(), resultado ? 3 : 0);
    QVERIFY(!Err().existe());
}

void TstSql::conexaoPerdida_data()
{
    QTest::addColumn<QString>("produto");
    QTest::addColumn<QString>("helper");
    QTest::addColumn<QStringList>("respostas");
    QTest::addColumn<int>("dialogos");
    // With 3 retries, Selecionar sends the statement 4 times before each dialog. A repeat starts a
    // fresh round, making 8. The other helpers try once.
    QTest::addColumn<int>("tentativas"); // statements that reached the query log
    for (const QString& p : ProdutosTeste()) {
        // Several cases share a helper, so the case name and the helper name are passed
        // separately.
        auto linha = [&](const char* caso, const char* helper) -> QTestData& {
            return QTest::newRow(qPrintable(p + u':' + QLatin1String(caso))) << p << QString::fromLatin1(helper);
        };
        linha("Selecionar tenta e desiste", "Selecionar") << QStringList{"CANCELAR"} << 1 << 4;
        linha("Selecionar repetir recomeca as tentativas", "Selecionar") << QStringList{"REPETIR", "CANCELAR"} << 2 << 8;
        linha("Inserir", "Inserir") << QStringList{} << 0 << 1;
        linha("Alterar", "Alterar") << QStringList{"CANCELAR"} << 1 << 1;
        linha("SelecionaValor", "SelecionaValor") << QStringList{} << 0 << 1;
    }
}

// A connection that is gone gives the generic failure. Selecionar waits and
// tries again a bounded number of times, then asks the operator instead of
// hanging; the others report it as any other failure.
void TstSql::conexaoPerdida()
{
    QFETCH(QString, produto);
    QFETCH(QString, helper);
    QFETCH(QStringList, respostas);
    QFETCH(int, dialogos);
    QFETCH(int, tentativas);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    QVERIFY(CriarTabelaTeste(banco, true));
    QVERIFY(LigarLogConsulta(QStringLiteral("1")));
    QVERIFY(DerrubarConexao(banco));
    // 3 retries with a short wait keep the test quick. They also fix the attempt counts expected
    // in conexaoPerdida_data.
    DefinirTentativasFalhaGenerica(3, 0.01);
    op.respostas = respostas;

    if (helper == u"Selecionar") {
        Registros rs;
        QVERIFY(!Selecionar(rs, QStringLiteral("T_TESTE"), QStringLiteral("NM"), QString(), QString()));
        // After giving up, the record set holds no row.
        QVERIFY(rs.eof());
    } else if (helper == u"Inserir") {
        QVERIFY(!Inserir(QStringLiteral("T_TESTE"), {"NM", "CD"}, {"'D'", "4"}));
        QCOMPARE(Err().numero, CodigoErro::FalhaGenerica);
    } else if (helper == u"Alterar") {
        QVERIFY(!Alterar(QStringLiteral("T_TESTE"), {"NM"}, {"'D'"}, QString()));
    } else {
        const ResultadoBusca r = SelecionaValor(QStringLiteral("T_TESTE"), QStringLiteral("NM"), QStringLiteral("CD = 1"));
        QVERIFY(r.falhou());
        QCOMPARE(r.erro().numero, CodigoErro::FalhaGenerica);
    }
    QCOMPARE(op.dialogos.size(), dialogos);
    for (const DadosErroDialogo& d : op.dialogos)
        QVERIFY2(d.detalhe.startsWith(QStringLiteral("-2147467259 - ")), qPrintable(d.detalhe));
    // This count shows how many times each helper sent the statement before stopping.
    QCOMPARE(EntradasLogConsulta(), tentativas);
}

// This creates a QCoreApplication without a GUI and runs every slot of TstSql.
QTEST_GUILESS_MAIN(TstSql)
#include "tst_sql.moc"

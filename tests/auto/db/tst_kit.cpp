// The job kit: records and conditions with typed values give the same
// statements as the literal helpers and store the same data; the line
// transaction; a failed statement inside a line's transaction on every
// product; the case rule; the one-row select and concatenation run for real;
// the SQL Server stand-in.

#include "apoio.h"

#include "db/comandosql.h"
#include "db/erro.h"
#include "db/sql.h"
#include "support/sqlserversimulado.h"

#include <QTest>

namespace {
const Dialeto& D()
{
    return Global().Conexao.dialeto();
}

// Creates T_REG with five columns. The default 'padrao' on OBS tells the tests whether a column
// was left out of an insert (the default shows) or written as NULL or a value.
bool criarTabelaTeste(BancoTeste& banco)
{
    return banco.executar(QStringLiteral("CREATE TABLE T_REG (CD INT NOT NULL PRIMARY KEY, NOME VARCHAR(60), "
                                         "VLR NUMERIC(12,2), DT DATE, OBS VARCHAR(60) DEFAULT 'padrao')"));
}
} // namespace

// Most _data slots call AdicionarProdutos, so those tests run once per database product in
// ProdutosTeste. The rest build their own rows or run once.
class TstKit : public QObject {
    Q_OBJECT

private slots:
    // The record builder feeds the specified helper's rules unchanged: the
    // same text as Inserir over CamposSql/ValoresSql, the same columns left
    // out.
    void registroComoLiterais_data();
    void registroComoLiterais();
    // Typed values stored and read back as the literal statement stores
    // them, quotes and accents included, on every product.
    void valoresVinculados_data() { AdicionarProdutos(); }
    void valoresVinculados();
    void alterarComCondicao_data() { AdicionarProdutos(); }
    void alterarComCondicao();
    void transacao_data() { AdicionarProdutos(); }
    void transacao();
    // SQL Server keeps a transaction alive after a failed statement; the
    // other products must too, or every later write of the line is lost.
    void falhaDentroDaTransacao_data() { AdicionarProdutos(); }
    void falhaDentroDaTransacao();
    // A statement past the command timeout is cancelled on the server and
    // fails as a rejected command; the line's transaction and the
    // connection go on.
    void tempoLimite_data();
    void tempoLimite();
    void regraDeCaixa_data();
    void regraDeCaixa();
    void umaLinhaEConcatenacao_data() { AdicionarProdutos(); }
    void umaLinhaEConcatenacao();
    // What SQLite keeps is what a server would: numbers past the column's
    // type refused, extra decimals rounded as the servers round them.
    void valoresComoNoServidor_data();
    void valoresComoNoServidor();
    // A statement with a value in the wrong place must not run.
    void marcasEValores();
    void simulado();
};

// {DATA} is replaced in the test by DataBanco's text for 2024-05-20, because the date's form
// depends on the dialect. A quote in NOME must come out doubled. A null QString drops the NOME
// column from both lists.
void TstKit::registroComoLiterais_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("todos") << QStringLiteral("a'b") << "Insert Into T_REG(CD,NOME,VLR,DT) Values (7,'a''b',10.5,{DATA})";
    QTest::newRow("texto vazio omitido") << QString() << "Insert Into T_REG(CD,VLR,DT) Values (7,10.5,{DATA})";
}

// Builds one record and inserts it through the record overload, keeping the statement text. It
// checks CamposSql/ValoresSql against the record's own lists. It then inserts again through the
// literal overload and requires the same text, so both paths share one set of omission rules.
void TstKit::registroComoLiterais()
{
    QFETCH(QString, texto);
    QFETCH(QString, esperado);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, QStringLiteral("SQLITE"));
    QVERIFY(criarTabelaTeste(banco));
    RegistroSql r;
    r.inteiro(QStringLiteral("CD"), 7)
        .texto(QStringLiteral("NOME"), texto)
        .decimal(QStringLiteral("VLR"), 10.5)
        .data(QStringLiteral("DT"), QDate(2024, 5, 20))
        .literal(QStringLiteral("OBS"), QStringLiteral("NULL"));
    // "NULL" as a literal in the middle of the record is left out like any
    // other "no value" form, but still appears in ValoresSql.
    QVERIFY(Inserir(QStringLiteral("T_REG"), r));
    const QString comRegistro = Global().UltimoSql;
    QCOMPARE(Global().CamposSql, r.campos());
    QCOMPARE(Global().ValoresSql, r.valoresLiterais());
    // CD is the primary key, so the second insert of CD 7 needs the table emptied first.
    QVERIFY(banco.executar(QStringLiteral("DELETE FROM T_REG")));
    QVERIFY(Inserir(QStringLiteral("T_REG"), r.campos(), r.valoresLiterais()));
    QCOMPARE(Global().UltimoSql, comRegistro);
    QCOMPARE(comRegistro, QString(esperado).replace(QStringLiteral("{DATA}"), DataBanco(QDate(2024, 5, 20))));
    // Reading 'padrao' proves the literal NULL was left out and the column default applied, rather
    // than NULL being stored.
    QCOMPARE(banco.valor(QStringLiteral("SELECT OBS FROM T_REG")).toString(), QStringLiteral("padrao"));
}

// The name mixes a quote, an accent, a backslash-n and SQL-looking text. It must be stored
// exactly, on every product.
void TstKit::valoresVinculados()
{
    QFETCH(QString, produto);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    QVERIFY(criarTabelaTeste(banco));
    const QString nome = QStringLiteral("D'Ávila\\n; DROP TABLE T_REG --");
    // For i = 1..3, VLR is 1235.56, 1236.56 and 1237.56. DT is 2024-02-28 plus i: 2024-02-29 (a
    // leap day), 2024-03-01 and 2024-03-02.
    for (int i = 1; i <= 3; ++i) {
        RegistroSql r;
        r.inteiro(QStringLiteral("CD"), i)
            .texto(QStringLiteral("NOME"), nome + QString::number(i))
            .decimal(QStringLiteral("VLR"), 1234.56 + i)
            .data(QStringLiteral("DT"), QDate(2024, 2, 28).addDays(i));
        QVERIFY2(Inserir(QStringLiteral("T_REG"), r), qPrintable(Err().descricao));
    }
    // Only the last insert's text is kept. It is the i = 3 row, logged in literal form with the
    // quote doubled even though the values were passed typed.
    QCOMPARE(Global().UltimoSql, QStringLiteral("Insert Into T_REG(CD,NOME,VLR,DT) Values (3,'D''Ávila\\n; DROP TABLE T_REG --3',1237.56,")
                                     + DataBanco(QDate(2024, 3, 2)) + u')');
    const auto linhas = banco.linhas(QStringLiteral("SELECT CD, NOME, VLR, DT FROM T_REG ORDER BY CD"));
    QCOMPARE(linhas.size(), 3);
    QCOMPARE(linhas[0][1].toString(), nome + u'1');
    QCOMPARE(linhas[2][2].toDouble(), 1237.56);
    // left(10) keeps only the date part whether the driver returns a plain date or a date with a
    // time.
    QCOMPARE(LerData(linhas[0][3].toString().left(10)), QDate(2024, 2, 29));

    // The same values found again through a bound condition.
    const QVariant cd = SelecionaValor(QStringLiteral("T_REG"), QStringLiteral("CD"),
                                       ComandoSql(QStringLiteral("NOME = ? AND DT = ?"),
                                                  {ValorSql::texto(nome + u'2'), ValorSql::data(QDate(2024, 3, 1))})).valor();
    // ValorNumerico is used because the driver's type for CD varies by product.
    QCOMPARE(ValorNumerico(cd), 2.0);
    QCOMPARE(Global().UltimoSql, QStringLiteral("Select CD From T_REG Where NOME = 'D''Ávila\\n; DROP TABLE T_REG --2' AND DT = ")
                                     + DataBanco(QDate(2024, 3, 1)));
    Registros rs;
    // VLR > 1236 keeps 1236.56 and 1237.56 but not 1235.56, so two rows come back.
    QVERIFY(Selecionar(rs, QStringLiteral("T_REG"), QStringLiteral("CD"),
                       ComandoSql(QStringLiteral("VLR > ?"), {ValorSql::decimal(1236)}), QStringLiteral("CD")));
    QCOMPARE(rs.contagem(), 2);
}

// Two identical rows are set up, and only CD 2 may change. An empty text is written as '' here,
// unlike in an insert where it drops the column. nulo writes an explicit NULL over OBS's 'y'.
void TstKit::alterarComCondicao()
{
    QFETCH(QString, produto);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    QVERIFY(criarTabelaTeste(banco));
    QVERIFY(banco.executar(QStringLiteral("INSERT INTO T_REG (CD, NOME, OBS) VALUES (1, 'x', 'y'), (2, 'x', 'y')")));
    // Alterar writes every column, NULL included, and keeps to its condition.
    QVERIFY(Alterar(QStringLiteral("T_REG"), RegistroSql().texto(QStringLiteral("NOME"), QString()).nulo(QStringLiteral("OBS")),
                    ComandoSql(QStringLiteral("CD = ?"), {ValorSql::inteiro(2)})));
    QCOMPARE(Global().UltimoSql, QStringLiteral("UPDATE T_REG SET NOME = '',OBS = NULL Where CD = 2"));
    const auto linhas = banco.linhas(QStringLiteral("SELECT NOME, OBS FROM T_REG ORDER BY CD"));
    QCOMPARE(linhas[0][0].toString(), QStringLiteral("x"));
    QCOMPARE(linhas[1][0].toString(), QString());
    QVERIFY(linhas[1][1].isNull());
    // Success must come without any dialog being raised to the operator.
    QVERIFY(op.dialogos.isEmpty());
}

// Three scopes. A Transacao destroyed without confirmar rolls back and ends the transaction. A
// rollback must keep an error already set. Only a confirmed scope's row survives.
void TstKit::transacao()
{
    QFETCH(QString, produto);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    QVERIFY(criarTabelaTeste(banco));
    ConexaoBanco& c = Global().Conexao;
    {
        Transacao t(c);
        QVERIFY(t.iniciada());
        QVERIFY(c.emTransacao());
        QVERIFY(Inserir(QStringLiteral("T_REG"), RegistroSql().inteiro(QStringLiteral("CD"), 1)));
        // Leaves scope uncommitted: a line that stopped half-way.
    }
    QVERIFY(!c.emTransacao());
    QCOMPARE(banco.contar(QStringLiteral("T_REG")), 0);
    {
        Transacao t(c);
        QVERIFY(Inserir(QStringLiteral("T_REG"), RegistroSql().inteiro(QStringLiteral("CD"), 2)));
        // The roll back keeps the failure the line is reporting.
        Err().definir(CodigoErro::ComandoRejeitado, QStringLiteral("teste"), QStringLiteral("motivo da linha"));
    }
    // The destructor's rollback ran after Err().definir, and the line's own description must still
    // be there.
    QCOMPARE(Err().descricao, QStringLiteral("motivo da linha"));
    {
        Transacao t(c);
        QVERIFY(Inserir(QStringLiteral("T_REG"), RegistroSql().inteiro(QStringLiteral("CD"), 3)));
        QVERIFY(t.confirmar());
    }
    // CD 1 and CD 2 were rolled back, leaving only the confirmed CD 3.
    QCOMPARE(banco.contar(QStringLiteral("T_REG")), 1);
    QCOMPARE(banco.valor(QStringLiteral("SELECT CD FROM T_REG")).toInt(), 3);
}

// After one insert, a duplicate key and a select on a missing table both fail. The later insert
// and update must still succeed, and the commit must keep every successful write. Neither failure
// may raise a dialog.
void TstKit::falhaDentroDaTransacao()
{
    QFETCH(QString, produto);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    QVERIFY(criarTabelaTeste(banco));
    Transacao t(Global().Conexao);
    QVERIFY(Inserir(QStringLiteral("T_REG"), RegistroSql().inteiro(QStringLiteral("CD"), 1).texto(QStringLiteral("NOME"), QStringLiteral("a"))));
    // A duplicate key and a look-up of a missing table, both reported by
    // their helpers without a dialog, in the middle of the line.
    QVERIFY(!Inserir(QStringLiteral("T_REG"), RegistroSql().inteiro(QStringLiteral("CD"), 1)));
    QCOMPARE(Err().numero, CodigoErro::ComandoRejeitado);
    QVERIFY(SelecionaValor(QStringLiteral("T_INEXISTENTE"), QStringLiteral("X"), QString()).falhou());
    QVERIFY(Inserir(QStringLiteral("T_REG"), RegistroSql().inteiro(QStringLiteral("CD"), 2).texto(QStringLiteral("NOME"), QStringLiteral("b"))));
    QVERIFY(Alterar(QStringLiteral("T_REG"), RegistroSql().texto(QStringLiteral("OBS"), QStringLiteral("ok")),
                    ComandoSql(QStringLiteral("CD = ?"), {ValorSql::inteiro(1)})));
    QVERIFY2(t.confirmar(), qPrintable(Err().descricao));
    // CD 1 got 'ok' from the update. CD 2 never named OBS, so it has the default.
    QCOMPARE(banco.linhas(QStringLiteral("SELECT CD, OBS FROM T_REG ORDER BY CD")),
             (QList<QVariantList>{{1, QStringLiteral("ok")}, {2, QStringLiteral("padrao")}}));
    QVERIFY(op.dialogos.isEmpty());
}

// Rows exist only when POSTGRESQL is under test, since the statements use pg_sleep. With a
// 1-second limit, a 4-second sleep must be cancelled in both the text and the prepared form, and a
// 0.2-second sleep must finish.
void TstKit::tempoLimite_data()
{
    QTest::addColumn<QString>("produto");
    QTest::addColumn<bool>("preparado");
    QTest::addColumn<double>("espera");
    QTest::addColumn<bool>("cancelado");
    // Only the servers cut a statement; SQLite has never had a limit.
    if (!ProdutosTeste().contains(QStringLiteral("POSTGRESQL")))
        return;
    QTest::newRow("texto passa do limite") << QStringLiteral("POSTGRESQL") << false << 4.0 << true;
    QTest::newRow("preparado passa do limite") << QStringLiteral("POSTGRESQL") << true << 4.0 << true;
    QTest::newRow("dentro do limite") << QStringLiteral("POSTGRESQL") << true << 0.2 << false;
}

// Inserts CD 1 inside a transaction before the slow query, so the test can show that a cancel
// leaves that transaction usable. The final count of 2 proves both writes around the cancel were
// kept.
void TstKit::tempoLimite()
{
    QFETCH(QString, produto);
    QFETCH(bool, preparado);
    QFETCH(double, espera);
    QFETCH(bool, cancelado);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    QVERIFY(criarTabelaTeste(banco));
    ConexaoBanco& c = Global().Conexao;
    c.definirTempoLimite(1);
    Transacao t(c);
    QVERIFY(Inserir(QStringLiteral("T_REG"), RegistroSql().inteiro(QStringLiteral("CD"), 1)));
    // Cleared so the checks below see only the error left by the slow query.
    Err().limpar();
    Registros rs;
    const bool ok = preparado
        ? c.consultar(ComandoSql(QStringLiteral("SELECT pg_sleep(?)"), {ValorSql::decimal(espera)}), rs)
        : c.consultar(QStringLiteral("SELECT pg_sleep(%1)").arg(espera), rs);
    QCOMPARE(ok, !cancelado);
    if (cancelado) {
        QCOMPARE(Err().numero, CodigoErro::ComandoRejeitado);
        // The description is the one textoTempoEsgotado builds for the same 1-second limit.
        // falhaGrave staying false means the connection is not treated as lost.
        QCOMPARE(Err().descricao, ConexaoBanco::textoTempoEsgotado(1));
        QVERIFY(!c.falhaGrave());
    }
    QVERIFY(Inserir(QStringLiteral("T_REG"), RegistroSql().inteiro(QStringLiteral("CD"), 2)));
    QVERIFY2(t.confirmar(), qPrintable(Err().descricao));
    QCOMPARE(banco.contar(QStringLiteral("T_REG")), 2);
    // The next statement of the same shape is not cut short by the watch
    // of the cancelled one.
    c.definirTempoLimite(60);
    QVERIFY2(c.consultar(ComandoSql(QStringLiteral("SELECT pg_sleep(?)"), {ValorSql::decimal(1.5)}), rs), qPrintable(Err().descricao));
    QVERIFY(op.dialogos.isEmpty());
}

// Table rows are 1 'MARIA DA SILVA', 2 'Jose' and 3 'A123'. "maria da silva" finds 1 and "JOSE"
// finds 2, so equality ignores case. "diferente jose" drops 2, leaving 1,3. '%da SIL%' finds 1. A
// list a123,jose finds 2,3, and an empty list finds nothing.
void TstKit::regraDeCaixa_data()
{
    QTest::addColumn<QString>("produto");
    QTest::addColumn<QString>("forma");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("esperado"); // codes found, in order
    for (const QString& p : ProdutosTeste()) {
        const QByteArray n = p.toLatin1();
        QTest::newRow(n + " igual") << p << "igual" << "maria da silva" << "1";
        QTest::newRow(n + " igual exato") << p << "igual" << "JOSE" << "2";
        QTest::newRow(n + " diferente") << p << "diferente" << "jose" << "1,3";
        QTest::newRow(n + " como") << p << "como" << "%da SIL%" << "1";
        QTest::newRow(n + " lista") << p << "lista" << "a123,jose" << "2,3";
        QTest::newRow(n + " lista vazia") << p << "lista" << "" << "";
    }
}

// Builds the condition with the dialect helper named by forma, runs it ordered by CD, and joins
// the codes found with commas for comparison.
void TstKit::regraDeCaixa()
{
    QFETCH(QString, produto);
    QFETCH(QString, forma);
    QFETCH(QString, valor);
    QFETCH(QString, esperado);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    QVERIFY(banco.executar(QStringLiteral("CREATE TABLE T_NOME (CD INT, NOME VARCHAR(40))")));
    QVERIFY(banco.executar(QStringLiteral("INSERT INTO T_NOME VALUES (1, 'MARIA DA SILVA'), (2, 'Jose'), (3, 'A123')")));
    ComandoSql condicao;
    if (forma == u"igual")
        condicao = D().textoIgual(QStringLiteral("NOME"), ValorSql::texto(valor));
    else if (forma == u"diferente")
        condicao = D().textoDiferente(QStringLiteral("NOME"), ValorSql::texto(valor));
    else if (forma == u"como")
        condicao = D().textoComo(QStringLiteral("NOME"), ValorSql::texto(valor));
    else {
        QList<ValorSql> valores;
        // SkipEmptyParts turns the "" row into an empty list, which must select nothing and raise
        // no dialog.
        for (const QString& v : valor.split(u',', Qt::SkipEmptyParts))
            valores << ValorSql::texto(v);
        condicao = D().textoEmLista(QStringLiteral("NOME"), valores);
    }
    Registros rs;
    Selecionar(rs, QStringLiteral("T_NOME"), QStringLiteral("CD"), condicao, QStringLiteral("CD"));
    QStringList achados;
    for (; !rs.eof(); rs.proximo())
        achados << QString::number(qint64(ValorNumerico(rs.campo(0))));
    QCOMPARE(achados.join(u','), esperado);
    QVERIFY(op.dialogos.isEmpty());
}

// concatenar joins the column, a CRLF literal and a bound value into one expression. The update
// touches rows 1 and 3 only. SelecionaPrimeiroValor with CD DESC over CD > 0 must return the top
// row, 3.
void TstKit::umaLinhaEConcatenacao()
{
    QFETCH(QString, produto);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    QVERIFY(banco.executar(QStringLiteral("CREATE TABLE T_MSG (CD INT, OBS VARCHAR(200))")));
    QVERIFY(banco.executar(QStringLiteral("INSERT INTO T_MSG VALUES (1, 'Bom dia'), (2, 'x'), (3, NULL)")));
    // A quoted SQL literal passed as an expression part, not a bound value.
    const QString nl = QStringLiteral("'\r\n'");
    QVERIFY(ExecutarSql(ComandoSql(QStringLiteral("UPDATE T_MSG SET OBS = ") + D().concatenar({QStringLiteral("OBS"), nl, QStringLiteral("?")})
                                       + QStringLiteral(" WHERE CD IN (1, 3)"),
                                   {ValorSql::texto(QStringLiteral("Ligar"))})));
    QCOMPARE(banco.valor(QStringLiteral("SELECT OBS FROM T_MSG WHERE CD = 1")).toString(), QStringLiteral("Bom dia\r\nLigar"));
    // A null part makes the whole null, as on SQL Server.
    QVERIFY(banco.valor(QStringLiteral("SELECT OBS FROM T_MSG WHERE CD = 3")).isNull());
    QCOMPARE(ValorNumerico(SelecionaPrimeiroValor(QStringLiteral("T_MSG"), QStringLiteral("CD"),
                                                  ComandoSql(QStringLiteral("CD > ?"), {ValorSql::inteiro(0)}),
                                                  QStringLiteral("CD DESC")).valor()),
             3.0);
}

// QTDE is NUMERIC(15,2), so 13 integer digits fit: 9999999999999 is kept and 1e13 (14 digits) is
// refused. 10.555 becomes 10.56 and -10.555 becomes -10.56. MOTIVO refuses 2.5 and anything past
// 2147483647. PEQ, a SMALLINT, refuses 40000. gravado is unused when aceito is false.
void TstKit::valoresComoNoServidor_data()
{
    QTest::addColumn<QString>("produto");
    QTest::addColumn<QString>("coluna");
    QTest::addColumn<double>("valor");
    QTest::addColumn<bool>("aceito");
    QTest::addColumn<double>("gravado");
    for (const QString& p : ProdutosTeste()) {
        const QByteArray n = p.toLatin1();
        QTest::newRow(n + " 1e308 pontos") << p << "QTDE" << 1e308 << false << 0.0;
        QTest::newRow(n + " 10.555") << p << "QTDE" << 10.555 << true << 10.56;
        QTest::newRow(n + " -10.555") << p << "QTDE" << -10.555 << true << -10.56;
        QTest::newRow(n + " 2 decimais") << p << "QTDE" << 1234.5 << true << 1234.5;
        QTest::newRow(n + " 13 digitos inteiros") << p << "QTDE" << 9999999999999.0 << true << 9999999999999.0;
        QTest::newRow(n + " 14 digitos inteiros") << p << "QTDE" << 1e13 << false << 0.0;
        QTest::newRow(n + " motivo 2.5") << p << "MOTIVO" << 2.5 << false << 0.0;
        QTest::newRow(n + " 99999999999999999") << p << "MOTIVO" << 99999999999999999.0 << false << 0.0;
        QTest::newRow(n + " int no limite") << p << "MOTIVO" << 2147483647.0 << true << 2147483647.0;
        QTest::newRow(n + " int passado") << p << "MOTIVO" << 2147483648.0 << false << 0.0;
        QTest::newRow(n + " smallint passado") << p << "PEQ" << 40000.0 << false << 0.0;
    }
}

// ValorSql::numero picks an integer or decimal type from the value. A refused insert must report
// ComandoRejeitado and store nothing. An accepted one is read back and compared as a double.
void TstKit::valoresComoNoServidor()
{
    QFETCH(QString, produto);
    QFETCH(QString, coluna);
    QFETCH(double, valor);
    QFETCH(bool, aceito);
    QFETCH(double, gravado);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    QVERIFY(banco.executar(QStringLiteral("CREATE TABLE T_NUM (CD INTEGER, QTDE NUMERIC(15,2), MOTIVO INTEGER, PEQ SMALLINT)")));
    RegistroSql r;
    r.inteiro(QStringLiteral("CD"), 1).valorColuna(coluna, ValorSql::numero(valor));
    QCOMPARE(Inserir(QStringLiteral("T_NUM"), r), aceito);
    if (!aceito) {
        QCOMPARE(Err().numero, CodigoErro::ComandoRejeitado);
        QCOMPARE(banco.contar(QStringLiteral("T_NUM")), 0);
        return;
    }
    QCOMPARE(banco.valor(QStringLiteral("SELECT %1 FROM T_NUM").arg(coluna)).toDouble(), gravado);
}

// literal() writes each value in place of its '?', with quotes doubled. textoPreparado keeps '?'
// only for bound values and writes a null value inline as NULL, so only the text is bound. A '?'
// inside that text is not taken as a marker. Joining commands with + keeps each part's values in
// order: 1 and the text give two bound values.
void TstKit::marcasEValores()
{
    const ComandoSql c(QStringLiteral("A = ? AND B = ?"), {ValorSql::texto(QStringLiteral("?'")), ValorSql::nulo()});
    QCOMPARE(c.literal(), QStringLiteral("A = '?''' AND B = NULL"));
    QCOMPARE(c.textoPreparado(), QStringLiteral("A = ? AND B = NULL"));
    QCOMPARE(c.valoresVinculados(), QVariantList{QStringLiteral("?'")});
    const ComandoSql junto = ComandoSql(QStringLiteral("X = ?"), {ValorSql::inteiro(1)}) + ComandoSql(QStringLiteral(" AND ")) + c;
    QCOMPARE(junto.literal(), QStringLiteral("X = 1 AND A = '?''' AND B = NULL"));
    QCOMPARE(junto.valoresVinculados().size(), 2);
    // Numero chooses the type from the value: 12 is integer and 12.5 is decimal. An invalid date
    // becomes NULL.
    QCOMPARE(ValorSql::numero(12).tipo(), ValorSql::Tipo::Inteiro);
    QCOMPARE(ValorSql::numero(12.5).tipo(), ValorSql::Tipo::Decimal);
    QCOMPARE(ValorSql::data(QDate()).textoLiteral(), QStringLiteral("NULL"));
}

// While sim is alive, the connection reports the SqlServer dialect. It answers the select on T_X
// with 42, refuses the insert, and records every statement sent, including BEGIN and ROLLBACK from
// a Transacao left unconfirmed. After sim's scope, the SQLite database must be active again.
void TstKit::simulado()
{
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, QStringLiteral("SQLITE"));
    {
        SqlServerSimulado sim;
        sim.responderValor(QStringLiteral("From T_X Where CD = 5"), 42);
        sim.recusar(QStringLiteral("^Insert Into T_X"));
        QCOMPARE(ValorNumerico(SelecionaValor(QStringLiteral("T_X"), QStringLiteral("V"),
                                              ComandoSql(QStringLiteral("CD = ?"), {ValorSql::inteiro(5)})).valor()),
                 42.0);
        {
            Transacao t(Global().Conexao);
            QVERIFY(!Inserir(QStringLiteral("T_X"), RegistroSql().data(QStringLiteral("DT"), QDate(2024, 5, 20))));
        }
        // Under this dialect the date goes out as '05/20/2024', month first.
        QCOMPARE(sim.comandos, (QStringList{QStringLiteral("Select V From T_X Where CD = 5"), QStringLiteral("BEGIN TRANSACTION"),
                                            QStringLiteral("Insert Into T_X(DT) Values ('05/20/2024')"),
                                            QStringLiteral("ROLLBACK TRANSACTION")}));
        QCOMPARE(Global().Conexao.dialeto().produto(), Produto::SqlServer);
    }
    // The real database is back.
    QCOMPARE(Global().Conexao.dialeto().produto(), Produto::Sqlite);
    QVERIFY(banco.executar(QStringLiteral("CREATE TABLE T_Y (A INT)")));
    QVERIFY(ExecutarSql(QStringLiteral("INSERT INTO T_Y VALUES (1)")));
    QCOMPARE(banco.contar(QStringLiteral("T_Y")), 1);
}

QTEST_GUILESS_MAIN(TstKit)
#include "tst_kit.moc"

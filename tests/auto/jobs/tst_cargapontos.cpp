// Points from sales: each line names a sale and the card shown for it; the
// sale goes to the card's customer and its items not yet credited earn
// points. Refused lines go to LogPontos.txt.

#include "apoiotrabalhos.h"

#include "db/configuracao.h"
#include "db/cp1252.h"
#include "db/estado.h"
#include "db/ini.h"
#include "db/logsistema.h"
#include "jobs/importacao.h"
#include "support/bancoteste.h"
#include "support/operadorteste.h"

#include <QScopeGuard>
#include <QTest>

namespace {

struct Credito {
    int filial;
    int venda;
    int item;
    // Holds two decimals of points. The arredondamento case of 1234567.89 at 0.01 per point gives
    // 12345678900, which does not fit in an int.
    qint64 centesimos;   // QTDE_PONTO_FIDEL × 100
    int envio;
    // Keeps four decimals, so an amount of 0.3333 per point is stored as 3333.
    qint64 valorPorPonto; // VLR_PONTO_IT × 10000
    // Compares every field, including envio and the value per point, so a credit that matches the
    // expected one only by item still fails.
    bool operator==(const Credito& o) const
    {
        return filial == o.filial && venda == o.venda && item == o.item && centesimos == o.centesimos && envio == o.envio
            && valorPorPonto == o.valorPorPonto;
    }
};

// QTest finds this overload through argument-dependent lookup, because it sits in the same
// anonymous namespace as Credito. It uses it to print both sides when a QCOMPARE of credits fails.
// QTest deletes the qstrdup buffer.
char* toString(const Credito& c)
{
    // Scales the fields back down, so a failure message shows readable values such as "pontos
    // 2.47, valor 5".
    return qstrdup(QStringLiteral("{filial %1, venda %2, item %3, pontos %4, envio %5, valor %6}")
                       .arg(c.filial).arg(c.venda).arg(c.item).arg(c.centesimos / 100.0).arg(c.envio).arg(c.valorPorPonto / 10000.0)
                       .toUtf8()
                       .constData());
}

// The fields are branch, CNPJ, card, date, value and coupon, in the order of the log header
// checked in linhaCurta. The date "5/11" has no year, and the datas cases show that it is read as
// 05/11/2008.
const QString LinhaExemplo = QStringLiteral("12#0#777#5/11#0#47");

} // namespace

// The job tests run once per database product. Each test builds its data in m_db, runs the points
// import over one in-memory file, and then reads back the sale's customer, the credits, the log
// file, the panel and the operator dialogs.
class TestCargaPontos : public QObject {
    Q_OBJECT

private:
    BancoTeste m_db;

    // The tests check whether this file exists to tell a run with refused lines from one without.
    QString log() const { return CaminhoLog(m_db, ArquivosLog::Pontos); }

    // An invalid QVariant becomes the SQL literal NULL. This lets campoNuloEncerraOTrabalho store
    // a sale with no customer or no status.
    static QString sqlOuNulo(const QVariant& v) { return v.isValid() ? v.toString() : QStringLiteral("NULL"); }

    bool cliente(qint64 codigo, const QString& cartaoAntigo = QString()) { return InserirCliente(m_db, codigo, cartaoAntigo); }
    // The card's control number is its customer's code.
    bool cartao(qint64 codigo, const QString& numero) { return InserirCartao(m_db, codigo, numero, codigo); }
    // The situacao argument goes into ST_VD and defaults to 0. The tests use 1 for a cancelled
    // sale, as in vendaNaoEncontradaOuCancelada. The sale's coupon is its NR_ECF.
    bool venda(int filial, int codigo, const QString& data, int ecf, const QVariant& cliente, const QVariant& situacao = 0)
    {
        return m_db.executar(QStringLiteral("INSERT INTO PDV_VD (CD_EMP, CD_FILIAL, CD_VD, DT_VD, NR_ECF, CD_CLI, ST_VD) "
                                            "VALUES (1, %1, %2, '%3', %4, %5, %6)")
                                 .arg(filial)
                                 .arg(codigo)
                                 .arg(data)
                                 .arg(ecf)
                                 .arg(sqlOuNulo(cliente), sqlOuNulo(situacao)));
    }
    // The total is passed as text and placed in the SQL unquoted. This keeps decimals such as
    // "1234567.89" or "-10.00" exact instead of routing them through a double.
    bool item(int filial, int venda, int item, int produto, const QString& total)
    {
        return m_db.executar(QStringLiteral("INSERT INTO PDV_VD_IT (CD_EMP, CD_FILIAL, CD_VD, CD_IT, CD_PROD, TOT_IT) "
                                            "VALUES (1, %1, %2, %3, %4, %5)")
                                 .arg(filial)
                                 .arg(venda)
                                 .arg(item)
                                 .arg(produto)
                                 .arg(total));
    }
    // Stores the product's amount per point in QTDE_PONTO_FIDEL of EST_PROD_CPL, scoped to one
    // branch. Only sales from the cut-off date on look this value up.
    bool produtoComPontos(int filial, int produto, const QString& valorPorPonto)
    {
        return m_db.executar(QStringLiteral("INSERT INTO EST_PROD_CPL (CD_EMP, CD_FILIAL, CD_PROD, QTDE_PONTO_FIDEL) VALUES (1, %1, %2, %3)")
                                 .arg(filial)
                                 .arg(produto)
                                 .arg(valorPorPonto));
    }
    // Shows whether the run took the sale over. The tests store customer 1 (or another) on the
    // sale, and after a successful line it holds the card's customer.
    qint64 clienteDaVenda(int filial, int codigo)
    {
        return m_db.valor(QStringLiteral("SELECT CD_CLI FROM PDV_VD WHERE CD_EMP = 1 AND CD_FILIAL = %1 AND CD_VD = %2").arg(filial).arg(codigo))
            .toLongLong();
    }
    // Reads every credit ordered by branch, sale and item, so that the QList comparison does not
    // depend on the order in which rows were inserted.
    QList<Credito> creditos()
    {
        QList<Credito> r;
        for (const QVariantList& l : m_db.linhas(QStringLiteral(
                 "SELECT CD_FILIAL, CD_VD, CD_IT, QTDE_PONTO_FIDEL, ENVIO_FIDEL, VLR_PONTO_IT FROM PDV_VD_IT_FIDELI_CARTAO "
                 "ORDER BY CD_FILIAL, CD_VD, CD_IT")))
            r.append({l[0].toInt(), l[1].toInt(), l[2].toInt(), qRound64(l[3].toDouble() * 100), l[4].toInt(),
                      qRound64(l[5].toDouble() * 10000)});
        return r;
    }

    void rodar(const QStringList& linhas, EstadoExecucao& estado, PainelTeste& painel)
    {
        // Runs the points job with a single input file named pontos.txt in the database's input
        // folder, holding the given lines. The panel and state passed in collect what the
        // assertions read afterwards.
        RodarTrabalho({TipoImportacao::Pontos, PastaEntrada(m_db), {{QStringLiteral("pontos.txt"), linhas}}}, painel, estado);
    }

    // The worked example's data: card 777 of customer 900 (current card
    // only), branch 12's sale 5001 of 05/11/2008, coupon 47, customer 1,
    // items of 12.34 and 0.02.
    bool exemplo()
    {
        // Before the cut-off every item earns one point per 5. Item 1 gives 12.34 ÷ 5 = 2.468,
        // rounded to 2.47 points. Item 2 gives 0.02 ÷ 5 = 0.004, which rounds to 0.00 and so earns
        // no credit row.
        return cliente(900) && cartao(900, QStringLiteral("777")) && venda(12, 5001, QStringLiteral("2008-11-05"), 47, 1)
            && item(12, 5001, 1, 10, QStringLiteral("12.34")) && item(12, 5001, 2, 11, QStringLiteral("0.02"));
    }

private slots:
    // Drops the database after each data row, so every row starts from PrepararBancoTrabalho with
    // no data left by an earlier row.
    void cleanup() { m_db.destruir(); }

    // Runs the test once per database product. The test then fetches the "produto" value.
    void exemploResolvido_data() { AdicionarProdutos(); }
    void exemploResolvido()
    {
        QFETCH(QString, produto);
        QVERIFY(PrepararBancoTrabalho(m_db, produto));
        OperadorTeste op;
        QVERIFY(exemplo());
        PainelTeste painel;
        EstadoExecucao estado;
        rodar({LinhaExemplo}, estado, painel);
        // Sale 5001 was stored with customer 1 and now belongs to card 777's customer, 900.
        QCOMPARE(clienteDaVenda(12, 5001), 900);
        // Only item 1 is credited: 247 hundredths of a point, envio 0, and 5 per point scaled to
        // 50000. Item 2 is absent because its points round to zero.
        QCOMPARE(creditos(), (QList<Credito>{{12, 5001, 1, 247, 0, 50000}}));
        // A fully accepted run leaves no log file and does not flag GerouLog.
        QVERIFY(!QFile::exists(log()));
        QVERIFY(!estado.GerouLog);
        QVERIFY(op.dialogos.isEmpty());
        // The panel's final message confirms the run went through to the end.
        QCOMPARE(painel.infos.last(), QStringLiteral("Processo concluído."));
    }

    // Sales from 29/09/2009 earn by product (no points without a product
    // amount); earlier sales one point per 5 on every item.
    void dataDeCorte_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QList<Credito>>("esperado");
        for (const QString& p : ProdutosTeste()) {
            // Before the cut-off all three items earn 1 point per 5, whatever EST_PROD_CPL holds:
            // 10.00 → 2.00, 7.50 → 1.50 and 3.00 → 0.60, each with 50000 as the value.
            QTest::addRow("%s 28/09/2009 um ponto a cada 5", qPrintable(p))
                << p << QStringLiteral("28/09/2009")
                << QList<Credito>{{12, 7001, 1, 200, 0, 50000}, {12, 7001, 2, 150, 0, 50000}, {12, 7001, 3, 60, 0, 50000}};
            // On the cut-off day only item 1 is credited: 10.00 ÷ 2 = 5.00 points, stored with the
            // product's 2 per point (20000). Item 2's product has a points row only in branch 13,
            // and item 3's product has 0 per point.
            QTest::addRow("%s 29/09/2009 por produto", qPrintable(p))
                << p << QStringLiteral("29/09/2009") << QList<Credito>{{12, 7001, 1, 500, 0, 20000}};
            // The same cut-off case with the date written year first, so both date formats reach
            // the same rule.
            QTest::addRow("%s 2009-09-29 ano primeiro", qPrintable(p))
                << p << QStringLiteral("2009-09-29") << QList<Credito>{{12, 7001, 1, 500, 0, 20000}};
        }
    }

    void dataDeCorte()
    {
        QFETCH(QString, produto);
        QFETCH(QString, data);
        QFETCH(QList<Credito>, esperado);
        QVERIFY(PrepararBancoTrabalho(m_db, produto));
        OperadorTeste op;
        QVERIFY(cliente(321));
        QVERIFY(cartao(321, QStringLiteral("555")));
        // Stores the sale's date in ISO form, whichever format the row uses. The input line itself
        // carries the date exactly as written in the row.
        const QDate d = QDate::fromString(data, data.contains(u'/') ? QStringLiteral("dd/MM/yyyy") : QStringLiteral("yyyy-MM-dd"));
        QVERIFY(venda(12, 7001, d.toString(Qt::ISODate), 3, 1));
        QVERIFY(item(12, 7001, 1, 10, QStringLiteral("10.00"))); // product with 2 per point
        QVERIFY(item(12, 7001, 2, 11, QStringLiteral("7.50")));  // product without EST_PROD_CPL
        QVERIFY(item(12, 7001, 3, 12, QStringLiteral("3.00")));  // product with 0 per point
        QVERIFY(produtoComPontos(12, 10, QStringLiteral("2")));
        QVERIFY(produtoComPontos(12, 12, QStringLiteral("0")));
        // The same product of another branch does not count.
        QVERIFY(produtoComPontos(13, 11, QStringLiteral("1")));
        PainelTeste painel;
        EstadoExecucao estado;
        rodar({QStringLiteral("12#0#555#") + data + QStringLiteral("#0#3")}, estado, painel);
        QCOMPARE(creditos(), esperado);
        QCOMPARE(clienteDaVenda(12, 7001), 321);
        QVERIFY(!QFile::exists(log()));
    }

    // Points = total ÷ amount per point, to two decimals, halves away from
    // zero, on the decimal values (2.01 ÷ 2 is 1.005 and gives 1.01).
    void arredondamento_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("total");
        // An empty amount makes the sale date 2008-01-10 and stores no product row, so 5 per point
        // applies.
        QTest::addColumn<QString>("valorPorPonto"); // empty: a sale before the cut-off (5)
        QTest::addColumn<qint64>("centesimos");     // 0: skipped
        // The expected tail of the INSERT text: points, envio and value per point, written with no
        // trailing zeros.
        QTest::addColumn<QString>("literal");
        for (const QString& p : ProdutosTeste()) {
            const auto caso = [&](const char* nome, const char* total, const char* vpp, qint64 c, const char* literal) {
                QTest::addRow("%s %s", qPrintable(p), nome) << p << QString::fromLatin1(total) << QString::fromLatin1(vpp) << c
                                                            << QString::fromLatin1(literal);
            };
            caso("0.02 por 5 da zero", "0.02", "", 0, "");
            // 0.03 ÷ 5 = 0.006, which rounds up to 0.01 point, so even a tiny total gets a row.
            caso("0.03 por 5", "0.03", "", 1, ",0.01,0,5)");
            caso("12.34 por 5", "12.34", "", 247, ",2.47,0,5)");
            // 2.01 ÷ 2 = 1.005 and 0.25 ÷ 2 = 0.125 both sit exactly on a half. They give 1.01 and
            // 0.13, so the halves must not be computed in binary floating point, where 1.005 could
            // fall just below the half.
            caso("metade 2.01 por 2", "2.01", "2", 101, ",1.01,0,2)");
            caso("metade 0.25 por 2", "0.25", "2", 13, ",0.13,0,2)");
            caso("metade 0.01 por 2", "0.01", "2", 1, ",0.01,0,2)");
            caso("metade 0.05 por 10", "0.05", "10", 1, ",0.01,0,10)");
            // 1.00 ÷ 0.3333 = 3.0003, which rounds to 3.00. The SQL writes the points as "3" and
            // keeps the four decimals of 0.3333.
            caso("quatro casas no valor", "1.00", "0.3333", 300, ",3,0,0.3333)");
            // 100 ÷ 3 = 33.333…, a repeating decimal that is cut to 33.33.
            caso("dizima", "100.00", "3", 3333, ",33.33,0,3)");
            // A negative total gives −5 points, and no row is written for it.
            caso("total negativo", "-10.00", "2", 0, "");
            // 1234567.89 ÷ 0.01 = 123456789 points. The SQL must write this as a plain integer,
            // not in exponent form.
            caso("milhoes", "1234567.89", "0.01", 12345678900, ",123456789,0,0.01)");
        }
    }

    void arredondamento()
    {
        QFETCH(QString, produto);
        QFETCH(QString, total);
        QFETCH(QString, valorPorPonto);
        QFETCH(qint64, centesimos);
        QFETCH(QString, literal);
        QVERIFY(PrepararBancoTrabalho(m_db, produto));
        OperadorTeste op;
        QVERIFY(cliente(321));
        QVERIFY(cartao(321, QStringLiteral("555")));
        const bool antigo = valorPorPonto.isEmpty();
        // An "antigo" row uses a 2008 sale, before the cut-off. Any other row uses 2020 together
        // with the product's amount.
        QVERIFY(venda(12, 1, antigo ? QStringLiteral("2008-01-10") : QStringLiteral("2020-01-10"), 1, 321));
        QVERIFY(item(12, 1, 1, 10, total));
        if (!antigo)
            QVERIFY(produtoComPontos(12, 10, valorPorPonto));
        PainelTeste painel;
        EstadoExecucao estado;
        rodar({antigo ? QStringLiteral("12#0#555#10/01/2008#0#1") : QStringLiteral("12#0#555#10/01/2020#0#1")}, estado, painel);
        const QList<Credito> c = creditos();
        // An expected value of 0 means no credit row at all, not a row with zero points.
        if (centesimos == 0) {
            QVERIFY(c.isEmpty());
        } else {
            QCOMPARE(c.size(), 1);
            QCOMPARE(c[0].centesimos, centesimos);
            // UltimoSql must be the credit INSERT. Its prefix fixes company 1, branch 12, sale 1
            // and item 1, and its suffix fixes how the numbers are formatted.
            QVERIFY2(Global().UltimoSql.startsWith(QStringLiteral("Insert Into PDV_VD_IT_FIDELI_CARTAO(CD_EMP,CD_FILIAL,CD_VD,CD_IT,QTDE_PONTO_FIDEL,ENVIO_FIDEL,VLR_PONTO_IT) Values (1,12,1,1"))
                         && Global().UltimoSql.endsWith(literal),
                     qPrintable(Global().UltimoSql));
        }
        QVERIFY(!QFile::exists(log()));
    }

    void transferencia_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<int>("clienteVenda");
        // An empty occurrence means the sale is taken over and credited. Otherwise the line is
        // refused, and the sale keeps its customer.
        QTest::addColumn<QString>("ocorrencia"); // empty: taken over and credited
        for (const QString& p : ProdutosTeste()) {
            // The data rows set which sale customers are taken over: 2611, 1086295 and the card's
            // own customer 321. Customers 5 and 1234567 are refused.
            QTest::addRow("%s cliente 2611 transferivel", qPrintable(p)) << p << 2611 << QString();
            QTest::addRow("%s cliente 1086295 transferivel", qPrintable(p)) << p << 1086295 << QString();
            QTest::addRow("%s ja do proprio cliente", qPrintable(p)) << p << 321 << QString();
            // In the occurrence, customer codes are zero-padded to six digits (000005, 000321). A
            // seven-digit code such as 1234567 is written whole.
            QTest::addRow("%s de outro cliente", qPrintable(p))
                << p << 5 << QStringLiteral("Venda já vinculada a outro cliente\tCliente Venda: \t000005\t Cliente Arquivo: \t000321");
            QTest::addRow("%s de outro cliente com sete digitos", qPrintable(p))
                << p << 1234567
                << QStringLiteral("Venda já vinculada a outro cliente\tCliente Venda: \t1234567\t Cliente Arquivo: \t000321");
        }
    }

    void transferencia()
    {
        QFETCH(QString, produto);
        QFETCH(int, clienteVenda);
        QFETCH(QString, ocorrencia);
        QVERIFY(PrepararBancoTrabalho(m_db, produto));
        OperadorTeste op;
        QVERIFY(cliente(321));
        QVERIFY(cartao(321, QStringLiteral("555")));
        QVERIFY(venda(12, 1, QStringLiteral("2008-01-10"), 9, clienteVenda));
        QVERIFY(item(12, 1, 1, 10, QStringLiteral("10.00")));
        PainelTeste painel;
        EstadoExecucao estado;
        // The line carries a CNPJ and a value of "10,00". These are only echoed into the log; the
        // sale is found by branch, date and coupon 9.
        rodar({QStringLiteral("12#33000167000101#555#10/01/2008#10,00#9")}, estado, painel);
        if (ocorrencia.isEmpty()) {
            QCOMPARE(clienteDaVenda(12, 1), 321);
            QCOMPARE(creditos().size(), 1);
            QVERIFY(!QFile::exists(log()));
        } else {
            QCOMPARE(clienteDaVenda(12, 1), clienteVenda);
            QVERIFY(creditos().isEmpty());
            // A refused line is logged as its six fields joined by tabs, then the occurrence.
            QCOMPARE(LinhasLog(log()), QStringList{QStringLiteral("12\t33000167000101\t555\t10/01/2008\t10,00\t9\t") + ocorrencia});
            // A refusal sets GerouLogPontos on the execution state.
            QVERIFY(estado.GerouLogPontos);
        }
    }

    // Lines of one group are read ahead together; each still sees what the
    // earlier lines of its group wrote: the sale taken over by line 1 is
    // another customer's for line 3, and line 2 finds its items credited.
    void mesmaVendaNoGrupo_data() { AdicionarProdutos(); }
    void mesmaVendaNoGrupo()
    {
        QFETCH(QString, produto);
        QVERIFY(PrepararBancoTrabalho(m_db, produto));
        OperadorTeste op;
        QVERIFY(cliente(321) && cartao(321, QStringLiteral("555")));
        QVERIFY(cliente(322) && cartao(322, QStringLiteral("666")));
        QVERIFY(venda(12, 1, QStringLiteral("2008-01-10"), 9, 2611));
        // Items of 10.00 and 20.00 on a sale dated before the cut-off earn 2.00 and 4.00 points.
        QVERIFY(item(12, 1, 1, 10, QStringLiteral("10.00")) && item(12, 1, 2, 11, QStringLiteral("20.00")));
        PainelTeste painel;
        EstadoExecucao estado;
        rodar({QStringLiteral("12#33000167000101#555#10/01/2008#10,00#9"), QStringLiteral("12#33000167000101#555#10/01/2008#10,00#9"),
               QStringLiteral("12#33000167000101#666#10/01/2008#10,00#9")},
              estado, painel);
        QCOMPARE(clienteDaVenda(12, 1), 321);
        QCOMPARE(creditos().size(), 2);
        QCOMPARE(LinhasLog(log()), QStringList{QStringLiteral("12\t33000167000101\t666\t10/01/2008\t10,00\t9\t"
                                                              "Venda já vinculada a outro cliente\tCliente Venda: \t000321\t Cliente Arquivo: \t000322")});
        QVERIFY(op.dialogos.isEmpty());
    }

    // On a server a group's lines are read ahead; an empty line runs
    // nothing, so the groups of two end one line before the readings: the
    // sale's second line was read before the first credited it, and that
    // credit was committed before the second line runs. It must still be
    // seen as credited (without the key on the credits, which the server
    // would otherwise fall back on, a second credit would stay).
    void mesmaVendaDepoisDaConfirmacao_data() { AdicionarProdutos(); }
    void mesmaVendaDepoisDaConfirmacao()
    {
        QFETCH(QString, produto);
        QVERIFY(PrepararBancoTrabalho(m_db, produto));
        OperadorTeste op;
        QVERIFY(exemplo());
        QVERIFY(venda(13, 6001, QStringLiteral("2008-11-05"), 48, 1));
        QVERIFY(item(13, 6001, 1, 20, QStringLiteral("10.00")));
        if (m_db.ehPostgres())
            QVERIFY(m_db.executar(QStringLiteral("ALTER TABLE PDV_VD_IT_FIDELI_CARTAO DROP CONSTRAINT PK_PDV_VD_IT_FIDELI_CARTAO")));
        // Commits every two lines. The scope guard restores the default even when a QVERIFY
        // returns early, so later tests are not run with this setting.
        Global().Conexao.definirLinhasPorTransacao(2);
        const auto padrao = qScopeGuard([] { Global().Conexao.definirLinhasPorTransacao(LinhasPorTransacaoPadrao); });
        PainelTeste painel;
        EstadoExecucao estado;
        rodar({QStringLiteral("13#0#777#05/11/2008#0#48"), QString(), LinhaExemplo, LinhaExemplo, LinhaExemplo}, estado, painel);
        QCOMPARE(creditos(), (QList<Credito>{{12, 5001, 1, 247, 0, 50000}, {13, 6001, 1, 200, 0, 50000}}));
        QCOMPARE(clienteDaVenda(12, 5001), 900);
        QVERIFY(!estado.GerouLog);
        QVERIFY(op.dialogos.isEmpty());
    }

    // Loading the same file again credits nothing twice: it only completes
    // what an earlier run left undone.
    void reexecucao_data() { AdicionarProdutos(); }
    void reexecucao()
    {
        QFETCH(QString, produto);
        QVERIFY(PrepararBancoTrabalho(m_db, produto));
        OperadorTeste op;
        QVERIFY(exemplo());
        // Item 3 of 5.00 would earn 1.00 point at 5 per point if it were credited again.
        QVERIFY(item(12, 5001, 3, 12, QStringLiteral("5.00")));
        // Item 3 was credited before, with other values that must stay.
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO PDV_VD_IT_FIDELI_CARTAO (CD_EMP, CD_FILIAL, CD_VD, CD_IT, QTDE_PONTO_FIDEL, "
                                             "ENVIO_FIDEL, VLR_PONTO_IT) VALUES (1, 12, 5001, 3, 9.99, 1, 7)")));
        // Item 3 keeps the earlier row's 9.99 points, envio 1 and value 7 in both rounds. A row
        // already present is left untouched, not recomputed.
        const QList<Credito> esperado{{12, 5001, 1, 247, 0, 50000}, {12, 5001, 3, 999, 1, 70000}};
        // The second round runs the same line on the already credited data. Everything must be the
        // same as after the first round.
        for (int rodada = 0; rodada < 2; ++rodada) {
            PainelTeste painel;
            EstadoExecucao estado;
            rodar({LinhaExemplo}, estado, painel);
            QCOMPARE(creditos(), esperado);
            QCOMPARE(clienteDaVenda(12, 5001), 900);
            QVERIFY(!estado.GerouLog);
        }
        QVERIFY(op.dialogos.isEmpty());
    }

    void datas_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("noLog");
        QTest::addColumn<QString>("ocorrencia");
        for (const QString& p : ProdutosTeste()) {
            // No customer or sale exists here. A valid date goes on to the card lookup and gets
            // "Cliente não encontrado". An invalid date stops at "Data inválida".
            QTest::addRow("%s 31/02/2010", qPrintable(p)) << p << "31/02/2010" << "31/02/2010" << "Data inválida";
            QTest::addRow("%s texto", qPrintable(p)) << p << "ontem" << "ontem" << "Data inválida";
            QTest::addRow("%s vazia", qPrintable(p)) << p << "" << "" << "Data inválida";
            // Four characters are a day and month of 2008, even when wrong.
            QTest::addRow("%s quatro caracteres invalidos", qPrintable(p)) << p << "3011" << "3011/2008" << "Data inválida";
            QTest::addRow("%s 31/2 de 2008", qPrintable(p)) << p << "31/2" << "31/2/2008" << "Data inválida";
            // A valid date is rewritten before the later occurrences.
            QTest::addRow("%s dia e mes", qPrintable(p)) << p << "5/11" << "05/11/2008" << "Cliente não encontrado";
            QTest::addRow("%s ano primeiro", qPrintable(p)) << p << "2010-02-28" << "28/02/2010" << "Cliente não encontrado";
        }
    }

    void datas()
    {
        QFETCH(QString, produto);
        QFETCH(QString, campo);
        QFETCH(QString, noLog);
        QFETCH(QString, ocorrencia);
        QVERIFY(PrepararBancoTrabalho(m_db, produto));
        OperadorTeste op;
        PainelTeste painel;
        EstadoExecucao estado;
        // Card 999 matches no customer, so every line ends up in the log. The date column shows
        // how the date field was turned into the logged text.
        rodar({QStringLiteral("12#0#999#") + campo + QStringLiteral("#0#47")}, estado, painel);
        QCOMPARE(LinhasLog(log()), QStringList{QStringLiteral("12\t0\t999\t") + noLog + QStringLiteral("\t0\t47\t") + ocorrencia});
    }

    // RC_CLI's old card number first, then the current cards; a card field
    // without digits never matches an empty stored number.
    void buscasDoCartao_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("cartao");
        QTest::addColumn<int>("cliente"); // 0: "Cliente não encontrado"
        for (const QString& p : ProdutosTeste()) {
            // Customer 100 has 111 as its old card, and customer 200 has it as its current card.
            // The old number is looked up first, so the sale goes to 100.
            QTest::addRow("%s antigo vence o atual", qPrintable(p)) << p << "111" << 100;
            QTest::addRow("%s so o atual", qPrintable(p)) << p << "222" << 300;
            // Only the digits of the card field are compared, so "2.2-2" is looked up as 222.
            QTest::addRow("%s digitos do campo", qPrintable(p)) << p << "2.2-2" << 300;
            QTest::addRow("%s desconhecido", qPrintable(p)) << p << "333" << 0;
            // Customer 400 has an empty old card and an empty current card. A field that gives no
            // digits must still not match either one.
            QTest::addRow("%s sem digitos", qPrintable(p)) << p << "SEM CARTAO" << 0;
            QTest::addRow("%s vazio", qPrintable(p)) << p << "" << 0;
        }
    }

    void buscasDoCartao()
    {
        QFETCH(QString, produto);
        QFETCH(QString, cartao);
        QFETCH(int, cliente);
        QVERIFY(PrepararBancoTrabalho(m_db, produto));
        OperadorTeste op;
        QVERIFY(this->cliente(100, QStringLiteral("111")));
        QVERIFY(this->cliente(200));
        QVERIFY(this->cartao(200, QStringLiteral("111")));
        QVERIFY(this->cliente(300));
        QVERIFY(this->cartao(300, QStringLiteral("222")));
        // Stores an empty old card number, so the empty-field rows have a stored empty value they
        // could wrongly match.
        QVERIFY(this->cliente(400, QStringLiteral("")));
        QVERIFY(this->cartao(400, QStringLiteral("")));
        QVERIFY(venda(12, 1, QStringLiteral("2008-01-10"), 9, 1));
        QVERIFY(item(12, 1, 1, 10, QStringLiteral("10.00")));
        PainelTeste painel;
        EstadoExecucao estado;
        rodar({QStringLiteral("12#0#") + cartao + QStringLiteral("#10/01/2008#0#9")}, estado, painel);
        // When no customer is found, the sale keeps customer 1, and the line is logged with the
        // card field as written.
        if (cliente == 0) {
            QCOMPARE(clienteDaVenda(12, 1), 1);
            QCOMPARE(LinhasLog(log()),
                     QStringList{QStringLiteral("12\t0\t") + cartao + QStringLiteral("\t10/01/2008\t0\t9\tCliente não encontrado")});
        } else {
            QCOMPARE(clienteDaVenda(12, 1), cliente);
            QVERIFY(!QFile::exists(log()));
        }
    }

    void vendaNaoEncontradaOuCancelada_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("linha");
        QTest::addColumn<QString>("ocorrencia"); // empty: credited
        for (const QString& p : ProdutosTeste()) {
            QTest::addRow("%s encontrada", qPrintable(p)) << p << "12#0#555#10/01/2008#0#9" << "";
            // The branch field is trimmed and the coupon is read as a number, so " 12 " and "009"
            // find branch 12, coupon 9.
            QTest::addRow("%s cupom com zeros e filial com brancos", qPrintable(p)) << p << " 12 #0#555#10/01/2008#0#009" << "";
            QTest::addRow("%s outro cupom", qPrintable(p)) << p << "12#0#555#10/01/2008#0#8" << "Venda não encontrada";
            QTest::addRow("%s outra filial", qPrintable(p)) << p << "13#0#555#10/01/2008#0#9" << "Venda não encontrada";
            QTest::addRow("%s outra data", qPrintable(p)) << p << "12#0#555#11/01/2008#0#9" << "Venda não encontrada";
            // A branch that is not a number finds no sale. It is not reported as a separate error.
            QTest::addRow("%s filial nao numerica", qPrintable(p)) << p << "X#0#555#10/01/2008#0#9" << "Venda não encontrada";
            // Coupon 10 is sale 2, stored with status 1. It exists but is refused as cancelled.
            QTest::addRow("%s cancelada", qPrintable(p)) << p << "12#0#555#10/01/2008#0#10" << "Venda cancelada";
        }
    }

    void vendaNaoEncontradaOuCancelada()
    {
        QFETCH(QString, produto);
        QFETCH(QString, linha);
        QFETCH(QString, ocorrencia);
        QVERIFY(PrepararBancoTrabalho(m_db, produto));
        OperadorTeste op;
        QVERIFY(cliente(321));
        QVERIFY(cartao(321, QStringLiteral("555")));
        QVERIFY(venda(12, 1, QStringLiteral("2008-01-10"), 9, 1));
        // Sale 2 is the cancelled sale: same branch and date as sale 1, coupon 10, status 1.
        QVERIFY(venda(12, 2, QStringLiteral("2008-01-10"), 10, 1, 1));
        QVERIFY(item(12, 1, 1, 10, QStringLiteral("10.00")));
        QVERIFY(item(12, 2, 1, 10, QStringLiteral("10.00")));
        PainelTeste painel;
        EstadoExecucao estado;
        rodar({linha}, estado, painel);
        if (ocorrencia.isEmpty()) {
            QCOMPARE(creditos().size(), 1);
            QCOMPARE(clienteDaVenda(12, 1), 321);
            QVERIFY(!QFile::exists(log()));
        } else {
            // A refused line neither credits nor moves either sale to customer 321.
            QVERIFY(creditos().isEmpty());
            QCOMPARE(clienteDaVenda(12, 1), 1);
            QCOMPARE(clienteDaVenda(12, 2), 1);
            const QStringList l = LinhasLog(log());
            QCOMPARE(l.size(), 1);
            // Only the end of the log line is checked here, because the echoed fields vary with
            // each data row.
            QVERIFY2(l[0].endsWith(u'\t' + ocorrencia), qPrintable(l[0]));
        }
        QVERIFY(op.dialogos.isEmpty());
    }

    void linhaCurta_data() { AdicionarProdutos(); }
    void linhaCurta()
    {
        QFETCH(QString, produto);
        QVERIFY(PrepararBancoTrabalho(m_db, produto));
        OperadorTeste op;
        QVERIFY(exemplo());
        PainelTeste painel;
        EstadoExecucao estado;
        // The first line has five fields. The second line is empty, and the third holds only
        // blanks. The example line comes fourth.
        rodar({QStringLiteral("12#0#777#5/11#0"), QString(), QStringLiteral("  \t"), LinhaExemplo}, estado, painel);
        // The log starts with a header row and ends each line with CRLF. The short line's missing
        // coupon is logged as an empty column, and its date stays "5/11" as written.
        QCOMPARE(LerBytes(log()), QByteArray("Filial\tcnpj\tcartao\tData\tvalor\tcupom\tOcorrencia\r\n"
                                             "12\t0\t777\t5/11\t0\t\tQuantidade de Dados insufici\xeante\r\n"));
        QCOMPARE(creditos().size(), 1);
        QCOMPARE(painel.linhas.mid(0, 2), (QStringList{"Linha: 01", "Linha: 04"}));
    }

    // A null status or customer on the sale is a failure the job cannot
    // absorb: error 94, and the job ends there.
    void campoNuloEncerraOTrabalho_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QVariant>("cliente");
        QTest::addColumn<QVariant>("situacao");
        QTest::addColumn<bool>("falha");
        for (const QString& p : ProdutosTeste()) {
            // Sale 6000 has a null ST_VD. In the next row it has a null CD_CLI with status 0.
            QTest::addRow("%s situacao nula", qPrintable(p)) << p << QVariant(1) << QVariant() << true;
            QTest::addRow("%s cliente nulo", qPrintable(p)) << p << QVariant() << QVariant(0) << true;
            // A cancelled sale is refused before its customer is read.
            QTest::addRow("%s cancelada com cliente nulo", qPrintable(p)) << p << QVariant() << QVariant(1) << false;
        }
    }

    void campoNuloEncerraOTrabalho()
    {
        QFETCH(QString, produto);
        QFETCH(QVariant, cliente);
        QFETCH(QVariant, situacao);
        QFETCH(bool, falha);
        QVERIFY(PrepararBancoTrabalho(m_db, produto));
        OperadorTeste op;
        QVERIFY(exemplo());
        QVERIFY(venda(12, 6000, QStringLiteral("2008-11-06"), 48, cliente, situacao));
        QVERIFY(venda(12, 7000, QStringLiteral("2008-11-07"), 49, 1));
        QVERIFY(item(12, 7000, 1, 10, QStringLiteral("5.00")));
        PainelTeste painel;
        EstadoExecucao estado;
        rodar({LinhaExemplo, QStringLiteral("12#0#777#6/11#0#48"), QStringLiteral("12#0#777#7/11#0#49")}, estado, painel);
        QCOMPARE(clienteDaVenda(12, 5001), 900);
        if (falha) {
            QCOMPARE(op.dialogos.size(), 1);
            // The dialog allows cancel but not repeat, and it reports error 94 in its detail.
            QVERIFY(op.dialogos[0].mensagem.contains(QStringLiteral("Campo no banco de dados se encontra nulo.")));
            QVERIFY(op.dialogos[0].detalhe.startsWith(QStringLiteral("94 - ")));
            QVERIFY(op.dialogos[0].cancelarPermitido);
            QVERIFY(!op.dialogos[0].repetirPermitido);
            // The line after it is not reached, and the bar stays where the
            // run stopped.
            QCOMPARE(clienteDaVenda(12, 7000), 1);
            QCOMPARE(creditos(), (QList<Credito>{{12, 5001, 1, 247, 0, 50000}}));
            QVERIFY(!painel.infos.contains(QStringLiteral("Processo concluído.")));
            // The progress value stays at 1, the line completed before the failure.
            QCOMPARE(painel.valor, 1);
            QVERIFY(!QFile::exists(log()));
        } else {
            QVERIFY(op.dialogos.isEmpty());
            // The cancelled sale's date is logged rewritten as 06/11/2008, while its other fields
            // stay as written.
            QCOMPARE(LinhasLog(log()), QStringList{QStringLiteral("12\t0\t777\t06/11/2008\t0\t48\tVenda cancelada")});
            QCOMPARE(clienteDaVenda(12, 7000), 900);
            QCOMPARE(creditos(), (QList<Credito>{{12, 5001, 1, 247, 0, 50000}, {12, 7000, 1, 100, 0, 50000}}));
            QCOMPARE(painel.infos.last(), QStringLiteral("Processo concluído."));
        }
    }

    void falhaNaConsultaDosItens_data() { AdicionarProdutos(); }
    void falhaNaConsultaDosItens()
    {
        QFETCH(QString, produto);
        QVERIFY(PrepararBancoTrabalho(m_db, produto));
        OperadorTeste op;
        QVERIFY(exemplo());
        // Without the credits table, the item query fails on the first line.
        QVERIFY(m_db.executar(QStringLiteral("DROP TABLE PDV_VD_IT_FIDELI_CARTAO")));
        PainelTeste painel;
        EstadoExecucao estado;
        rodar({LinhaExemplo, LinhaExemplo}, estado, painel);
        // One dialog for two lines: the first failure ends the run, so the second line never
        // queries.
        QCOMPARE(op.dialogos.size(), 1);
        // The dialog carries the failing statement. It reads items joined with EST_PROD_CPL for
        // the amount per point.
        QVERIFY2(op.dialogos[0].ultimoSql.startsWith(QStringLiteral(
                     "SELECT A.CD_EMP, A.CD_FILIAL, A.CD_IT, A.TOT_IT, P.QTDE_PONTO_FIDEL FROM PDV_VD_IT A LEFT JOIN EST_PROD_CPL P")),
                 qPrintable(op.dialogos[0].ultimoSql));
        QVERIFY(op.dialogos[0].detalhe.startsWith(QStringLiteral("-2147217900 - ")));
        // The line is one transaction: the run stops, and the take-over of
        // the sale goes back with the rest of the line, so a resume finds the
        // line whole or absent.
        QCOMPARE(clienteDaVenda(12, 5001), 1);
        QVERIFY(!painel.infos.contains(QStringLiteral("Processo concluído.")));
        QVERIFY(!QFile::exists(log()));
    }

    // The item statement runs on the connection itself: the query log sees
    // the helpers' statements but not that one. On a server the sale is
    // read ahead with the group's other lines, in a statement the log sees
    // like the helper's own.
    void consultaDosItensForaDoLogDeConsultas_data() { AdicionarProdutos(); }
    void consultaDosItensForaDoLogDeConsultas()
    {
        QFETCH(QString, produto);
        QVERIFY(PrepararBancoTrabalho(m_db, produto));
        OperadorTeste op;
        QVERIFY(exemplo());
        // Turns on the query log in the INI, then turns it off again after the run so that later
        // tests do not write it.
        QVERIFY(GravarIni(Ini::SecaoOutros, Ini::GerarLogConsulta, QStringLiteral("1"), m_db.arquivoIni()));
        PainelTeste painel;
        EstadoExecucao estado;
        rodar({LinhaExemplo}, estado, painel);
        GravarIni(Ini::SecaoOutros, Ini::GerarLogConsulta, QStringLiteral("0"), m_db.arquivoIni());
        // Reads today's system log as CP1252 text. This is the file where logged statements are
        // expected.
        const QString texto = DecodificarCp1252(LerBytes(ArquivoLogSistema(QDate::currentDate())));
        // On PostgreSQL the sale lookup is a batched statement over a VALUES list. On other
        // products it is a plain SELECT on PDV_VD.
        QVERIFY2(texto.contains(m_db.ehPostgres() ? QStringLiteral("V.CD_VD, V.CD_CLI, V.ST_VD FROM (VALUES ")
                                                  : QStringLiteral("Select CD_VD, CD_CLI, ST_VD From PDV_VD")),
                 qPrintable(texto));
        QVERIFY(texto.contains(QStringLiteral("Insert Into PDV_VD_IT_FIDELI_CARTAO")));
        // The item query is the one selecting from "PDV_VD_IT A". It must be absent while the
        // helpers' statements are present.
        QVERIFY(!texto.contains(QStringLiteral("PDV_VD_IT A")));
        QCOMPARE(creditos().size(), 1);
    }

    // An item the database refuses ends that line with an occurrence and
    // leaves the sale's later items for another run.
    void insercaoRecusada_data() { AdicionarProdutos(); }
    void insercaoRecusada()
    {
        QFETCH(QString, produto);
        QVERIFY(PrepararBancoTrabalho(m_db, produto));
        OperadorTeste op;
        QVERIFY(exemplo());
        QVERIFY(item(12, 5001, 3, 12, QStringLiteral("5.00")));
        // A trigger makes the database refuse any credit for item 2 of the sale.
        QVERIFY(RecusarGravacao(m_db, QStringLiteral("TG_RECUSA"), QStringLiteral("PDV_VD_IT_FIDELI_CARTAO"),
                                QStringLiteral("NEW.CD_IT = 2")));
        // Item 2 of 0.02 earns nothing and is skipped: make it earn.
        QVERIFY(m_db.executar(QStringLiteral("UPDATE PDV_VD_IT SET TOT_IT = 1.00 WHERE CD_IT = 2")));
        {
            PainelTeste painel;
            EstadoExecucao estado;
            rodar({LinhaExemplo}, estado, painel);
            // Item 1 is credited before item 2 is refused. The refusal then ends the line, so item
            // 3 gets nothing in this run.
            QCOMPARE(creditos(), (QList<Credito>{{12, 5001, 1, 247, 0, 50000}}));
            // The refusal is a logged occurrence rather than an operator dialog, and the run still
            // reaches "Processo concluído.".
            QCOMPARE(LinhasLog(log()), QStringList{QStringLiteral("12\t0\t777\t05/11/2008\t0\t47\tErro ao Gravar pontos da venda")});
            QCOMPARE(painel.infos.last(), QStringLiteral("Processo concluído."));
        }
        QVERIFY(AceitarGravacao(m_db, QStringLiteral("TG_RECUSA"), QStringLiteral("PDV_VD_IT_FIDELI_CARTAO")));
        PainelTeste painel;
        EstadoExecucao estado;
        rodar({LinhaExemplo}, estado, painel);
        // The second run adds item 2 (1.00 ÷ 5 = 0.20, giving 20) and item 3 (5.00 ÷ 5 = 1.00,
        // giving 100). It leaves item 1's earlier row as it was.
        QCOMPARE(creditos(), (QList<Credito>{{12, 5001, 1, 247, 0, 50000}, {12, 5001, 2, 20, 0, 50000}, {12, 5001, 3, 100, 0, 50000}}));
        // No log file exists after the clean second run, even though the first run wrote one.
        QVERIFY(!QFile::exists(log()));
        QVERIFY(op.dialogos.isEmpty());
    }

    // The lines of one group: on a server their sales and the sales' items
    // are read ahead in one statement each, and every line must still get
    // what its own look-ups would: a sale before the cut-off date and one
    // credited by product (an item of a product without points left out),
    // the same sale twice (the second finds its items credited by the
    // first), and a sale that does not exist.
    void vendasDoGrupo_data() { AdicionarProdutos(); }
    void vendasDoGrupo()
    {
        QFETCH(QString, produto);
        QVERIFY(PrepararBancoTrabalho(m_db, produto));
        OperadorTeste op;
        QVERIFY(exemplo());
        // Sale 6001 is dated after the cut-off. Item 1's product earns 2 per point, while item 2's
        // product has no EST_PROD_CPL row.
        QVERIFY(venda(13, 6001, QStringLiteral("2010-05-11"), 48, 1));
        QVERIFY(item(13, 6001, 1, 20, QStringLiteral("10.00")));
        QVERIFY(item(13, 6001, 2, 21, QStringLiteral("30.00")));
        QVERIFY(produtoComPontos(13, 20, QStringLiteral("2")));
        PainelTeste painel;
        EstadoExecucao estado;
        rodar({LinhaExemplo, QStringLiteral("13#0#777#11/05/2010#0#48"), QStringLiteral("12#0#777#06/11/2008#0#47"), LinhaExemplo},
              estado, painel);
        // Sale 6001 gets only item 1: 10.00 ÷ 2 = 5.00 points at 2 per point (20000). Sale 5001 is
        // credited once even though it appears on two lines.
        QCOMPARE(creditos(), (QList<Credito>{{12, 5001, 1, 247, 0, 50000}, {13, 6001, 1, 500, 0, 20000}}));
        QCOMPARE(LinhasLog(log()), QStringList{QStringLiteral("12\t0\t777\t06/11/2008\t0\t47\tVenda não encontrada")});
        QCOMPARE(clienteDaVenda(12, 5001), 900);
        QCOMPARE(clienteDaVenda(13, 6001), 900);
        QVERIFY(op.dialogos.isEmpty());
    }

    void alteracaoRecusada_data() { AdicionarProdutos(); }
    void alteracaoRecusada()
    {
        QFETCH(QString, produto);
        QVERIFY(PrepararBancoTrabalho(m_db, produto));
        OperadorTeste op;
        QVERIFY(exemplo());
        // A trigger refuses any UPDATE of PDV_VD that changes CD_CLI, so the take-over of every
        // sale fails.
        QVERIFY(RecusarGravacao(m_db, QStringLiteral("TG_RECUSA"), QStringLiteral("PDV_VD"), QStringLiteral("NEW.CD_CLI <> OLD.CD_CLI"),
                                QStringLiteral("UPDATE")));
        PainelTeste painel;
        EstadoExecucao estado;
        rodar({LinhaExemplo, QStringLiteral("12#0#777#5/11#0#48")}, estado, painel);
        // The update helper asks the operator (who may repeat) and, on
        // cancel, the line is logged and the run goes on.
        QCOMPARE(op.dialogos.size(), 1);
        QVERIFY(op.dialogos[0].repetirPermitido);
        QCOMPARE(LinhasLog(log()), (QStringList{QStringLiteral("12\t0\t777\t05/11/2008\t0\t47\tErro ao alterar o cliente da venda"),
                                                QStringLiteral("12\t0\t777\t05/11/2008\t0\t48\tVenda não encontrada")}));
        // A line whose take-over fails credits none of its items.
        QVERIFY(creditos().isEmpty());
        QCOMPARE(clienteDaVenda(12, 5001), 1);
        QCOMPARE(painel.infos.last(), QStringLiteral("Processo concluído."));
    }

    // On a server the takeover waits for the group's commit: when the
    // database refuses it there, only the line whose sale it was gets the
    // occurrence; the group's other line keeps its takeover and credit.
    void alteracaoRecusadaNoGrupo_data() { AdicionarProdutos(); }
    void alteracaoRecusadaNoGrupo()
    {
        QFETCH(QString, produto);
        QVERIFY(PrepararBancoTrabalho(m_db, produto));
        OperadorTeste op;
        QVERIFY(exemplo());
        QVERIFY(venda(13, 6001, QStringLiteral("2008-11-05"), 48, 2611));
        QVERIFY(item(13, 6001, 1, 20, QStringLiteral("10.00")));
        // The refusal is limited to sale 5001. The other line of the same group, sale 6001, is not
        // affected.
        QVERIFY(RecusarGravacao(m_db, QStringLiteral("TG_RECUSA"), QStringLiteral("PDV_VD"),
                                QStringLiteral("NEW.CD_CLI <> OLD.CD_CLI AND NEW.CD_VD = 5001"), QStringLiteral("UPDATE")));
        PainelTeste painel;
        EstadoExecucao estado;
        rodar({LinhaExemplo, QStringLiteral("13#0#777#05/11/2008#0#48")}, estado, painel);
        QCOMPARE(LinhasLog(log()), QStringList{QStringLiteral("12\t0\t777\t05/11/2008\t0\t47\tErro ao alterar o cliente da venda")});
        QCOMPARE(clienteDaVenda(12, 5001), 1);
        // Sale 6001 moves from 2611 to 900 and is credited 10.00 ÷ 5 = 2.00 points, despite
        // sharing a commit group with the failed line.
        QCOMPARE(clienteDaVenda(13, 6001), 900);
        QCOMPARE(creditos(), (QList<Credito>{{13, 6001, 1, 200, 0, 50000}}));
        QCOMPARE(painel.infos.last(), QStringLiteral("Processo concluído."));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestCargaPontos)
#include "tst_cargapontos.moc"

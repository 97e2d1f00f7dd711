// The two points imports under the SQL Server dialect, on a scripted
// database: every statement they send is compared with the reference file
// kept beside this test, and read by the T-SQL grammar. A slip in the SQL
// Server dialect fails here, though no SQL Server runs.

#include "apoiotrabalhos.h"

#include "db/conexao.h"
#include "db/estado.h"
#include "jobs/execucao.h"
#include "jobs/importacao.h"
#include "support/bancoteste.h"
#include "support/operadorteste.h"
#include "support/ourosql.h"
#include "support/trabalhosqlserver.h"

#include <QTest>

class TestOuroPontos : public QObject {
    Q_OBJECT

private:
    BancoTeste m_db;


    // The lines as the file of one run of `tipo` on the scripted server;
    // `comandos` gets what it sent.
    void rodar(TipoImportacao tipo, const QStringList& linhas, const RoteiroSqlServer& roteiro, QStringList& comandos,
               bool simular = false)
    {
        OpcoesImportacao opcoes;
        opcoes.simular = simular;
        PainelTeste painel;
        comandos = RodarNoSqlServer({tipo, PastaEntrada(m_db), {{QStringLiteral("entrada.txt"), linhas}}, opcoes}, roteiro, painel);
        QVERIFY(painel.infos.contains(TextoProcessoConcluido()));
    }

    static void conferir(const QString& nome, const QStringList& comandos)
    {
        QVERIFY(CompararOuro(nome, comandos));
        const QStringList falhas = VerificarTsql(ComandosSemTransacao(comandos));
        QVERIFY2(falhas.isEmpty(), qPrintable(falhas.join(QStringLiteral("\n"))));
    }

private slots:
    void init()
    {
        QVERIFY2(m_db.criar(QStringLiteral("SQLITE"), false), qPrintable(m_db.erro()));
        Global().CodigoUsuario = 7;
        Global().CodigoEmpresa = 1;
    }
    void cleanup() { m_db.destruir(); }

    void pontosAvulsos()
    {
        OperadorTeste op;
        QStringList comandos;
        rodar(TipoImportacao::PontosAvulso,
              {QStringLiteral("555#1#25#2024-05-20#20#"), QStringLiteral("000#9#-3,5#20/05/2024#7"),
               QStringLiteral("999#8#1#2024-05-20#1"), QStringLiteral("555#1#1#31/02/2024#1"), QStringLiteral("555#O'Brien")},
              [](SqlServerSimulado& sim) {
                  // The cards and control numbers read ahead for the group,
                  // in one statement: 555 is found, the others are nobody's
                  // card, and the control number 9 is customer 400's.
                  sim.responder(QStringLiteral("AS NUMERO, CAST\\(NULL AS BIGINT\\) AS CONTROLE"),
                                {QStringLiteral("KIVO_N"), QStringLiteral("NUMERO"), QStringLiteral("CONTROLE"), QStringLiteral("CD_CLI")},
                                {{1, QStringLiteral("555"), QVariant(), 321}, {2, QVariant(), 9, 400}});
                  sim.responderValor(QStringLiteral("From RC_CLI_FIDELI_CARTAO Where NR_CARTAO = '555'"), 321);
                  sim.responderValor(QStringLiteral("NR_CONTROLE_CARTAO = 9"), 400);
                  // Customer 400's credit is refused, in the group's
                  // statement and then alone.
                  sim.recusar(QStringLiteral("QTDE_PONTOS.*\\(1,400,"));
              },
              comandos);
        conferir(QStringLiteral("pontos-avulsos"), comandos);
    }

    void pontosDeVendas()
    {
        OperadorTeste op;
        QStringList comandos;
        rodar(TipoImportacao::Pontos,
              {QStringLiteral("12#0#777#5/11#0#47"), QStringLiteral("12#0#123#5/11/2008#0#47"), QStringLiteral("12#0#777#05/11/2010#0#48")},
              [](SqlServerSimulado& sim) {
                  // Read ahead for the group: the cards (both tables in one
                  // statement), the sales (line 3's is not found: its
                  // occurrence without a statement of its own) and the
                  // sale's items.
                  sim.responder(QStringLiteral("AS NUMERO, CAST\\(NULL AS BIGINT\\) AS CONTROLE"),
                                {QStringLiteral("KIVO_N"), QStringLiteral("NUMERO"), QStringLiteral("CONTROLE"), QStringLiteral("CD_CLI")},
                                {{0, QStringLiteral("777"), QVariant(), 2611}});
                  sim.responder(QStringLiteral("INNER JOIN PDV_VD V ON"),
                                {QStringLiteral("KIVO_N"), QStringLiteral("CD_VD"), QStringLiteral("CD_CLI"), QStringLiteral("ST_VD")},
                                {{0, 5001, 1, 0}, {1, 5001, 1, 0}});
                  sim.responder(QStringLiteral("K.KIVO_N, A.CD_EMP"),
                                {QStringLiteral("KIVO_N"), QStringLiteral("CD_EMP"), QStringLiteral("CD_FILIAL"), QStringLiteral("CD_IT"),
                                 QStringLiteral("TOT_IT"), QStringLiteral("QTDE_PONTO_FIDEL")},
                                {{0, 1, 12, 1, 12.34, QVariant()}, {0, 1, 12, 2, 0.01, QVariant()}, {1, 1, 12, 1, 12.34, QVariant()},
                                 {1, 1, 12, 2, 0.01, QVariant()}});
                  sim.responderValor(QStringLiteral("From RC_CLI Where NR_CARTAO_ANTIGO = '777'"), 2611);
                  sim.responder(QStringLiteral("From PDV_VD Where DT_VD = '11/05/2008'"),
                                {QStringLiteral("CD_VD"), QStringLiteral("CD_CLI"), QStringLiteral("ST_VD")}, {{5001, 1, 0}});
                  sim.responder(QStringLiteral("FROM PDV_VD_IT A LEFT JOIN EST_PROD_CPL P"),
                                {QStringLiteral("CD_EMP"), QStringLiteral("CD_FILIAL"), QStringLiteral("CD_IT"), QStringLiteral("TOT_IT"),
                                 QStringLiteral("QTDE_PONTO_FIDEL")},
                                {{1, 12, 1, 12.34, QVariant()}, {1, 12, 2, 0.01, QVariant()}});
              },
              comandos);
        conferir(QStringLiteral("pontos-vendas"), comandos);
    }

    // A simulation sends what the import sends, and every transaction it
    // opens (two lines each here) ends in a rollback: not one commit.
    void pontosAvulsosSimulados()
    {
        OperadorTeste op;
        QStringList comandos;
        Global().Conexao.definirLinhasPorTransacao(2);
        rodar(TipoImportacao::PontosAvulso,
              {QStringLiteral("555#1#25#2024-05-20#20#"), QStringLiteral("000#9#-3,5#20/05/2024#7"),
               QStringLiteral("999#8#1#2024-05-20#1"), QStringLiteral("555#1#1#31/02/2024#1"), QStringLiteral("555#O'Brien")},
              [](SqlServerSimulado& sim) {
                  sim.responderValor(QStringLiteral("From RC_CLI_FIDELI_CARTAO Where NR_CARTAO = '555'"), 321);
                  sim.responderValor(QStringLiteral("NR_CONTROLE_CARTAO = 9"), 400);
                  // Refused in the group's statement and then alone.
                  sim.recusar(QStringLiteral("QTDE_PONTOS.*\\(1,400,"));
              },
              comandos, true);
        Global().Conexao.definirLinhasPorTransacao(LinhasPorTransacaoPadrao);
        conferir(QStringLiteral("pontos-avulsos-simulacao"), comandos);
        QVERIFY(!comandos.contains(QStringLiteral("COMMIT TRANSACTION")));
        QCOMPARE(comandos.count(QStringLiteral("BEGIN TRANSACTION")), comandos.count(QStringLiteral("ROLLBACK TRANSACTION")));
        QVERIFY(comandos.count(QStringLiteral("ROLLBACK TRANSACTION")) >= 3);
        QCOMPARE(comandos.constLast(), QStringLiteral("ROLLBACK TRANSACTION"));
        QVERIFY(!Global().Conexao.ensaio());
    }
};

QTEST_GUILESS_MAIN(TestOuroPontos)
#include "tst_ouropontos.moc"

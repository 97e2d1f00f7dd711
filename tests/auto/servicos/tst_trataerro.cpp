// TrataErro: what the operator is shown for each failure number, what each
// answer means to the caller, the roll-back flag, and the end of the
// program on "Abortar" or on a failure of the handler itself.
#include "support/bancoteste.h"
#include "support/operadorteste.h"

#include "db/erro.h"
#include "db/estado.h"
#include "services/trataerro.h"

#include <QRegularExpression>
#include <QTest>
#include <functional>
#include <new>
#include <stdexcept>

namespace {

// Records what the world looked like while the dialog was open.
class OperadorObservador : public OperadorTeste {
public:
    // Each snapshot field starts at a value the tests check against, so a dialog that never opened
    // leaves the field unchanged and makes those checks fail.
    bool ocupadoNoDialogo = true;
    bool erroPendenteNoDialogo = true;
    QString respostaNoDialogo;
    // Runs inside the dialog, before the answer is given. The tests use it to count rows
    // mid-dialog or to throw from within the handler.
    std::function<void()> noDialogo;

    // Takes the snapshot first, then runs the hook, then defers to the base class. If the hook
    // throws, the base call is never reached, which is why falhaGeral expects no recorded dialog.
    QString dialogoErro(const DadosErroDialogo& dados) override
    {
        ocupadoNoDialogo = ocupado;
        erroPendenteNoDialogo = Err().existe();
        respostaNoDialogo = Global().RespostaErro;
        if (noDialogo)
            noDialogo();
        return OperadorTeste::dialogoErro(dados);
    }
};

// A macro rather than a function because QVERIFY2 must return from the calling test slot. On
// failure it prints the database's own error text.
#define CRIAR_BANCO(banco, produto) \
    QVERIFY2((banco).criar((produto), false), qPrintable((banco).erro()))

} // namespace

// Qt Test runs each private slot as a test. A slot named X_data feeds rows to slot X, and each row
// is read back with QFETCH.
class TstTrataErro : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void mensagem_data();
    void mensagem();
    void erro438NaoMostraNada();
    void respostas_data();
    void respostas();
    void botoesPermitidos_data();
    void botoesPermitidos();
    // The rows come from AdicionarProdutos, so the test slot reads a column named produto.
    void abortarEncerra_data() { AdicionarProdutos(); }
    void abortarEncerra();
    void desfazer_data();
    void desfazer();
    void falhaGeral_data() { AdicionarProdutos(); }
    void falhaGeral();
    void falhaGeralMostraONumeroDaNovaFalha_data();
    void falhaGeralMostraONumeroDaNovaFalha();
};

// Runs after every row. It clears the pending error and the last SQL so that one row cannot leak a
// stale error or query into the next.
void TstTrataErro::cleanup()
{
    Err().limpar();
    Global().UltimoSql.clear();
}

void TstTrataErro::mensagem_data()
{
    QTest::addColumn<int>("numero");
    QTest::addColumn<QString>("descricao");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("detalhe");
    // The dialog text is fixed for each failure number, while the provider's description appears
    // only in the detail, as "number - description". For example, 94 with "Uso inválido de Null"
    // gives "94 - Uso inválido de Null".
    QTest::newRow("comando rejeitado") << -2147217900 << "ERROR: relation \"rc_clii\" does not exist"
                                       << "Código de Erro gerado pelo programa.\r\nCampo para pesquisa em branco\r\n"
                                          "Caso não deseja efetuar pesquisa clique em cancelar\r\n"
                                          "Clique no botão Detalhes para maiores informações."
                                       << "-2147217900 - ERROR: relation \"rc_clii\" does not exist";
    QTest::newRow("campo nulo") << 94 << "Uso inválido de Null"
                                << "Código de Erro gerado pelo programa.\r\nCampo no banco de dados se encontra nulo.\r\n"
                                   "Clique no botão Detalhes para maiores informações."
                                << "94 - Uso inválido de Null";
    QTest::newRow("arquivo invalido") << 481 << "Figura inválida"
                                      << "Código de Erro gerado pelo programa.\r\nArquivo Inválido, Verifique!!!\r\n"
                                         "Clique no botão Detalhes para maiores informações."
                                      << "481 - Figura inválida";
    // A number with no text of its own, like 5 here or -2147467259 below, falls to the generic
    // "Erro não interpretado" text, with the leading spaces kept.
    QTest::newRow("numero nao listado") << 5 << "Chamada de procedimento inválida"
                                        << " Erro não interpretado.\r\n  Clique no botão Detalhes para maiores informações."
                                        << "5 - Chamada de procedimento inválida";
    QTest::newRow("falha generica") << -2147467259 << "connection lost"
                                    << " Erro não interpretado.\r\n  Clique no botão Detalhes para maiores informações."
                                    << "-2147467259 - connection lost";
}

void TstTrataErro::mensagem()
{
    QFETCH(int, numero);
    QFETCH(QString, descricao);
    QFETCH(QString, mensagem);
    QFETCH(QString, detalhe);
    OperadorObservador op;
    // Handed to the dialog verbatim, leading space included.
    Global().UltimoSql = QStringLiteral(" Select NM_CLI From RC_CLII");
    // The error's source becomes the dialog title.
    Err().definir(numero, QStringLiteral("Microsoft OLE DB Provider for ODBC Drivers"), descricao);

    // The arguments are cancel allowed, retry allowed and roll back. Without a Repetir answer the
    // handler returns false.
    QVERIFY(!TrataErro(true, false, false));
    QCOMPARE(op.dialogos.size(), 1);
    const DadosErroDialogo& d = op.dialogos.first();
    QCOMPARE(d.mensagem, mensagem);
    QCOMPARE(d.detalhe, detalhe);
    QCOMPARE(d.titulo, QStringLiteral("Microsoft OLE DB Provider for ODBC Drivers"));
    QCOMPARE(d.ultimoSql, QStringLiteral(" Select NM_CLI From RC_CLII"));
    // The pending error is copied and cleared before the dialog opens.
    QVERIFY(!op.erroPendenteNoDialogo);
    QVERIFY(!Err().existe());
    // The failure reaches the operator only through the dialog, never through a separate message
    // box.
    QVERIFY(op.mensagens.isEmpty());
}

void TstTrataErro::erro438NaoMostraNada()
{
    OperadorObservador op;
    // The hourglass is set first so the test can show that this number leaves the cursor as it
    // found it.
    MouseOcupado();
    Err().definir(CodigoErro::MembroInexistente, QStringLiteral("VBA"), QStringLiteral("Object doesn't support this property"));
    QVERIFY(!TrataErro(true, true, false));
    QVERIFY(op.dialogos.isEmpty());
    QVERIFY(op.mensagens.isEmpty());
    QVERIFY(op.ocupado); // nothing touched
}

void TstTrataErro::respostas_data()
{
    QTest::addColumn<QString>("resposta");
    QTest::addColumn<bool>("resultado");
    QTest::addColumn<bool>("ocupadoDepois");
    // Only REPETIR returns true and keeps the hourglass. Every other answer, known or not, returns
    // false and restores the arrow.
    QTest::newRow("repetir") << "REPETIR" << true << true;
    QTest::newRow("cancelar") << "CANCELAR" << false << false;
    QTest::newRow("parametros de conexao") << "CONEXAO" << false << false;
    QTest::newRow("desconhecida") << "OUTRA" << false << false;
}

// Repetir: true, and the hourglass stays on for the step that runs again.
// Everything else but Abortar: false.
void TstTrataErro::respostas()
{
    QFETCH(QString, resposta);
    QFETCH(bool, resultado);
    QFETCH(bool, ocupadoDepois);
    OperadorObservador op;
    op.respostas = {resposta};
    MouseOcupado();
    // The stale REPETIR proves that the handler resets the answer before the dialog opens, as
    // checked below.
    Global().RespostaErro = QStringLiteral("REPETIR"); // left over from an earlier error
    Err().definir(CodigoErro::ComandoRejeitado, QStringLiteral("QODBC"), QStringLiteral("syntax error"));

    QCOMPARE(TrataErro(true, true, false), resultado);
    QVERIFY(!op.ocupadoNoDialogo);                                   // arrow while the dialog is open
    QCOMPARE(op.respostaNoDialogo, QStringLiteral("CANCELAR"));      // an answer never chosen reads as cancel
    QCOMPARE(op.ocupado, ocupadoDepois);
    // After returning, the global holds exactly what the operator chose.
    QCOMPARE(Global().RespostaErro, resposta);
    QVERIFY(op.eventosProcessados >= 2);                             // before and after the dialog
    QVERIFY(!Err().existe());
}

void TstTrataErro::botoesPermitidos_data()
{
    QTest::addColumn<bool>("cancelar");
    QTest::addColumn<bool>("repetir");
    QTest::newRow("so cancelar") << true << false;
    QTest::newRow("so repetir") << false << true;
    QTest::newRow("os dois") << true << true;
}

void TstTrataErro::botoesPermitidos()
{
    QFETCH(bool, cancelar);
    QFETCH(bool, repetir);
    OperadorObservador op;
    // Number 5 has no text of its own. Any pending error produces the dialog, so only the button
    // flags vary here.
    Err().definir(5, QStringLiteral("x"), QStringLiteral("y"));
    // The return value is ignored; this test only inspects which buttons the dialog offered.
    TrataErro(cancelar, repetir, false);
    QCOMPARE(op.dialogos.size(), 1);
    QCOMPARE(op.dialogos[0].cancelarPermitido, cancelar);
    QCOMPARE(op.dialogos[0].repetirPermitido, repetir);
}

// "Abortar" ends the program at once; the connection is released.
void TstTrataErro::abortarEncerra()
{
    QFETCH(QString, produto);
    OperadorObservador op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    // The connection is open beforehand, so its closing below can only come from the abort path.
    QVERIFY(Global().Conexao.estaAberta());
    op.respostas = {QStringLiteral("ABORTAR")};
    Err().definir(CodigoErro::ComandoRejeitado, QStringLiteral("QODBC"), QStringLiteral("syntax error"));

    // The assignment gives the macro an expression to evaluate. It never completes, because
    // TrataErro throws EncerramentoSolicitado instead of returning.
    bool voltou = true;
    QVERIFY_THROWS_EXCEPTION(EncerramentoSolicitado, voltou = TrataErro(true, true, false));
    Q_UNUSED(voltou)
    QVERIFY(!Global().Conexao.estaAberta());
    QCOMPARE(op.dialogos.size(), 1);
}

void TstTrataErro::desfazer_data()
{
    QTest::addColumn<QString>("produto");
    QTest::addColumn<bool>("desfazer");
    // Each product gets two rows, one with the roll-back flag and one without.
    for (const QString& p : ProdutosTeste()) {
        QTest::newRow(qPrintable(p + QStringLiteral(":desfaz"))) << p << true;
        QTest::newRow(qPrintable(p + QStringLiteral(":nao desfaz"))) << p << false;
    }
}

// The roll-back flag undoes the connection's open transaction before the
// dialog opens; without it the transaction is left to the caller.
void TstTrataErro::desfazer()
{
    QFETCH(QString, produto);
    QFETCH(bool, desfazer);
    OperadorObservador op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    // The table is created before the transaction starts, so a roll-back removes only the inserted
    // row and not the table.
    QVERIFY(banco.executar(QStringLiteral("CREATE TABLE T_TRANS (CD INT)")));
    QVERIFY(Global().Conexao.iniciarTransacao());
    QVERIFY(Global().Conexao.executar(QStringLiteral("INSERT INTO T_TRANS VALUES (1)")));
    // Starts at -1 so that a dialog that never opened fails both the 0 and the 1 comparison.
    int linhasNoDialogo = -1;
    op.noDialogo = [&] { linhasNoDialogo = banco.contar(QStringLiteral("T_TRANS")); };
    Err().definir(CodigoErro::ComandoRejeitado, QStringLiteral("QODBC"), QStringLiteral("syntax error"));

    QVERIFY(!TrataErro(true, false, desfazer));
    // With the flag, the row is already gone while the dialog is showing (0). Without it, the row
    // is still there (1).
    QCOMPARE(linhasNoDialogo, desfazer ? 0 : 1);
    QCOMPARE(Global().Conexao.emTransacao(), !desfazer);
    // When the handler left the transaction open, the test rolls it back itself, so the final
    // count is 0 in both rows.
    if (!desfazer)
        QVERIFY(Global().Conexao.desfazerTransacao());
    QCOMPARE(banco.contar(QStringLiteral("T_TRANS")), 0);
}

// A failure inside the handler itself: "Falha Geral" with the new failure,
// then the end of the program, without a second attempt at the dialog.
void TstTrataErro::falhaGeral()
{
    QFETCH(QString, produto);
    OperadorObservador op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    // The exception's message becomes the description in the Falha Geral text.
    op.noDialogo = [] { throw std::runtime_error("janela indisponível"); };
    MouseOcupado();
    Err().definir(CodigoErro::ComandoRejeitado, QStringLiteral("QODBC"), QStringLiteral("syntax error"));

    bool voltou = true;
    QVERIFY_THROWS_EXCEPTION(EncerramentoSolicitado, voltou = TrataErro(true, true, false));
    Q_UNUSED(voltou)
    QCOMPARE(op.mensagens.size(), 1);
    QCOMPARE(op.mensagens[0].tipo, TipoMensagem::FalhaGeral);
    QCOMPARE(op.mensagens[0].titulo, QStringLiteral("Falha Geral"));
    // Only the "number - message" shape is checked here; the number itself is pinned in
    // falhaGeralMostraONumeroDaNovaFalha.
    QVERIFY2(QRegularExpression(QStringLiteral("^-?\\d+ - janela indisponível$")).match(op.mensagens[0].texto).hasMatch(),
             qPrintable(op.mensagens[0].texto));
    // The hourglass is cleared before the program ends.
    QVERIFY(!op.ocupado);
    QCOMPARE(op.dialogos.size(), 0); // the dialog never got to answer
    // The connection is released just as it is on Abortar.
    QVERIFY(!Global().Conexao.estaAberta());
}

void TstTrataErro::falhaGeralMostraONumeroDaNovaFalha_data()
{
    QTest::addColumn<int>("caso");
    QTest::addColumn<QString>("esperado");
    // The routine records its own error through Err before throwing, and that recorded text wins
    // over the exception's "falhou".
    QTest::newRow("rotina que deixou seu numero") << 0 << "75 - disco indisponível";
    // std::bad_alloc is reported with the out-of-memory text, not with an exception message.
    QTest::newRow("memoria esgotada") << 1 << "7 - Memória insuficiente";
    // A plain exception with nothing recorded gets a number assigned by the handler and keeps its
    // own message as the description.
    QTest::newRow("falha sem numero proprio") << 2 << "51 - janela indisponível";
}

// The box names the failure that broke the handler, never a fixed -1 nor
// the number of the failure that was being handled.
void TstTrataErro::falhaGeralMostraONumeroDaNovaFalha()
{
    QFETCH(int, caso);
    QFETCH(QString, esperado);
    OperadorObservador op;
    // caso is captured by value because the lambda runs later, inside the handler.
    op.noDialogo = [caso] {
        switch (caso) {
        case 0:
            Err().definir(CodigoErro::FalhaArquivo, QStringLiteral("janela"), QStringLiteral("disco indisponível"));
            throw std::runtime_error("falhou");
        case 1:
            throw std::bad_alloc();
        default:
            throw std::runtime_error("janela indisponível");
        }
    };
    // None of the expected texts contains "syntax error", which shows that the failure being
    // handled is never the one reported.
    Err().definir(CodigoErro::ComandoRejeitado, QStringLiteral("QODBC"), QStringLiteral("syntax error"));

    bool voltou = true;
    QVERIFY_THROWS_EXCEPTION(EncerramentoSolicitado, voltou = TrataErro(true, true, false));
    Q_UNUSED(voltou)
    QCOMPARE(op.mensagens.size(), 1);
    QCOMPARE(op.mensagens[0].tipo, TipoMensagem::FalhaGeral);
    QCOMPARE(op.mensagens[0].texto, esperado);
}

// Builds a main without a GUI application. The moc include below is needed because a Q_OBJECT
// class is declared in this source file.
QTEST_GUILESS_MAIN(TstTrataErro)
#include "tst_trataerro.moc"

// The error dialog: its buttons, the collapsed and expanded heights, the
// answers it hands back to TrataErro, "S&ql", the blinking icon, and the
// whole path from a pending failure through TrataErro to the answer.

#include "apoiojanelas.h"

#include "db/erro.h"
#include "db/estado.h"
#include "services/janelas/glb_err_sist.h"
#include "services/trataerro.h"
#include "shell/operadorjanelas.h"
#include "support/operadorteste.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {
// Finds a button of the dialog by objectName; null if none has that name.
QPushButton* botao(GLB_ERR_SIST& d, const char* nome)
{
    return d.findChild<QPushButton*>(QString::fromLatin1(nome));
}
// Same lookup for the read-only text boxes lblErro and txtErro.
QPlainTextEdit* caixa(GLB_ERR_SIST& d, const char* nome)
{
    return d.findChild<QPlainTextEdit*>(QString::fromLatin1(nome));
}
} // namespace

class TestGlbErrSist : public QObject {
    Q_OBJECT
private slots:
    void botoes_data();
    void botoes();
    void abreRecolhidoEDetalhesAlterna();
    void respostas_data();
    void respostas();
    void abortarEncerraNaHora();
    void sqlMostraUltimoComando();
    void iconePisca();
    void focoInicialEmCancelar();
    void focoEmCancelarACadaAtivacao();
    void trataErroMostraEDevolve_data();
    void trataErroMostraEDevolve();
    void erro438NaoMostraNada();
};

void TestGlbErrSist::botoes_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("dica");
    QTest::addColumn<QRect>("lugar"); // pixels, 15 twips each
    // Each row gives the caption with its '&' mnemonic, the tooltip and the geometry in pixels: at
    // 15 twips a pixel, x 2 is 30 twips and width 56 is 840. Par.Conexão shares the tooltip of
    // Detalhes.
    QTest::newRow("BTN_SQL") << "BTN_SQL" << "S&ql" << "Visualizar consulta banco de dados" << QRect(2, 143, 56, 24);
    QTest::newRow("btnRepetir") << "btnRepetir" << "Repe&tir" << "Repetir tarefa" << QRect(61, 143, 60, 24);
    QTest::newRow("btnCancelar") << "btnCancelar" << "&Cancelar" << "Cancelar Tarefa" << QRect(125, 143, 62, 24);
    QTest::newRow("btnAbortar") << "btnAbortar" << "A&bortar" << "Encerrar sistema" << QRect(190, 143, 64, 24);
    QTest::newRow("btnDetalhes") << "btnDetalhes" << "D&etalhes" << "Detalhes do erro" << QRect(258, 143, 64, 24);
    QTest::newRow("btnParamConexao") << "btnParamConexao" << "P&ar.Conexão" << "Detalhes do erro" << QRect(326, 143, 70, 24);
}

void TestGlbErrSist::botoes()
{
    QFETCH(QString, nome);
    QFETCH(QString, texto);
    QFETCH(QString, dica);
    QFETCH(QRect, lugar);
    GLB_ERR_SIST d;
    QPushButton* b = botao(d, qPrintable(nome));
    // Checked before any use, since a missing button would make the calls below fail outside
    // QVERIFY.
    QVERIFY(b);
    QCOMPARE(b->text(), texto);
    QCOMPARE(b->toolTip(), dica);
    QCOMPARE(b->geometry(), lugar);
    QVERIFY(b->isEnabled());
    // Nothing of it is cut by the window's edge, and its caption fits it,
    // the longer captions of "Detalhes" included.
    QVERIFY(d.rect().contains(b->geometry()));
    QStringList legendas{texto};
    if (nome == u"btnDetalhes")
        legendas << QStringLiteral("&Detalhes >>") << QStringLiteral("&Detalhes <<");
    // Each caption is taken by value because remove changes it; the '&' is dropped as it is not
    // drawn, and 4 pixels are left for the margins.
    for (QString legenda : legendas)
        QVERIFY2(b->fontMetrics().horizontalAdvance(legenda.remove(u'&')) + 4 <= b->width(), qPrintable(legenda));
}

void TestGlbErrSist::abreRecolhidoEDetalhesAlterna()
{
    GLB_ERR_SIST d;
    QPlainTextEdit* detalhe = caixa(d, "txtErro");
    // Collapsed height is 3075 twips, 205 pixels; txtErro is disabled and lies below the bottom
    // edge, so it cannot be seen or focused.
    QCOMPARE(d.alturaTwips(), 3075);
    QVERIFY(!detalhe->isEnabled());
    QVERIFY(detalhe->geometry().top() >= d.height()); // below the bottom edge

    QPushButton* detalhes = botao(d, "btnDetalhes");
    // Each click toggles the height: expanded is 5145 twips, 343 pixels, and the caption's arrows
    // point back the other way. The third click shows the toggle repeats.
    detalhes->click();
    QCOMPARE(d.alturaTwips(), 5145);
    QVERIFY(detalhe->isEnabled());
    QVERIFY(d.rect().contains(detalhe->geometry()));
    QCOMPARE(detalhes->text(), QStringLiteral("&Detalhes <<"));

    detalhes->click();
    QCOMPARE(d.alturaTwips(), 3075);
    QVERIFY(!detalhe->isEnabled());
    QCOMPARE(detalhes->text(), QStringLiteral("&Detalhes >>"));

    detalhes->click();
    QCOMPARE(d.alturaTwips(), 5145);
    QCOMPARE(detalhes->text(), QStringLiteral("&Detalhes <<"));
}

void TestGlbErrSist::respostas_data()
{
    QTest::addColumn<QString>("acao");
    QTest::addColumn<QString>("resposta");
    // Each action maps to the answer read back with resposta(); the close box and Esc both count
    // as CANCELAR.
    QTest::newRow("Repetir") << "btnRepetir" << "REPETIR";
    QTest::newRow("Cancelar") << "btnCancelar" << "CANCELAR";
    QTest::newRow("Par.Conexao") << "btnParamConexao" << "CONEXAO";
    QTest::newRow("caixa de fechar") << "fechar" << "CANCELAR";
    QTest::newRow("Esc") << "esc" << "CANCELAR";
}

void TestGlbErrSist::respostas()
{
    QFETCH(QString, acao);
    QFETCH(QString, resposta);
    OperadorJanelas operador;
    // A real window operator is installed and the hourglass turned on, to prove that hiding the
    // dialog restores the arrow. The operator is local, so the global pointer is cleared before
    // returning.
    DefinirOperador(&operador);
    MouseOcupado();

    GLB_ERR_SIST d;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    if (acao == u"fechar")
        d.close();
    else if (acao == u"esc")
        QTest::keyClick(&d, Qt::Key_Escape);
    else
        botao(d, qPrintable(acao))->click();

    QCOMPARE(d.resposta(), resposta);
    QVERIFY(d.isHidden());
    // Unloading the dialog puts the arrow back.
    QVERIFY(!QApplication::overrideCursor());
    DefinirOperador(nullptr);
}

void TestGlbErrSist::abortarEncerraNaHora()
{
    OperadorTeste operador;
    GLB_ERR_SIST d;
    d.show();
    bool encerrou = false;
    // Abortar throws EncerramentoSolicitado out of the click; resposta() already reads ABORTAR
    // when it is caught.
    try {
        botao(d, "btnAbortar")->click();
    } catch (const EncerramentoSolicitado&) {
        encerrou = true;
    }
    QVERIFY(encerrou);
    QCOMPARE(d.resposta(), QStringLiteral("ABORTAR"));
}

void TestGlbErrSist::sqlMostraUltimoComando()
{
    DadosErroDialogo dados;
    dados.mensagem = QStringLiteral(" Erro não interpretado.\r\n  Clique no botão Detalhes para maiores informações.");
    dados.ultimoSql = QStringLiteral(" Select CD_USU From GLB_USU Where NM_USU LIKE 'D''A%'");
    GLB_ERR_SIST d;
    d.preparar(dados);
    // The message box turns "\r\n" into "\n". BTN_SQL then replaces its text with the last
    // statement exactly as given, doubled apostrophe included.
    QCOMPARE(caixa(d, "lblErro")->toPlainText(), QStringLiteral(" Erro não interpretado.\n  Clique no botão Detalhes para maiores informações."));
    botao(d, "BTN_SQL")->click();
    QCOMPARE(caixa(d, "lblErro")->toPlainText(), dados.ultimoSql);

    // Before any statement was built the message box is simply emptied.
    GLB_ERR_SIST vazio;
    // With no statement recorded, BTN_SQL leaves the message box empty.
    dados.ultimoSql.clear();
    vazio.preparar(dados);
    botao(vazio, "BTN_SQL")->click();
    QCOMPARE(caixa(vazio, "lblErro")->toPlainText(), QString());
}

void TestGlbErrSist::iconePisca()
{
    GLB_ERR_SIST d;
    auto* icone = d.findChild<QLabel*>(QStringLiteral("imgFigura"));
    QVERIFY(icone);
    // The icon has a picture and is shown at first; it must then hide and reappear, each within 2
    // seconds.
    QVERIFY(!icone->pixmap().isNull());
    d.show();
    QVERIFY(!icone->isHidden());
    QTRY_VERIFY_WITH_TIMEOUT(icone->isHidden(), 2000);
    QTRY_VERIFY_WITH_TIMEOUT(!icone->isHidden(), 2000);
}

void TestGlbErrSist::focoInicialEmCancelar()
{
    GLB_ERR_SIST d;
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    // QTRY waits because the focus may settle on Cancelar only after activation has been
    // processed.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(botao(d, "btnCancelar")));
}

// The operator leaves the dialog for another window and comes back: the
// focus is on "Cancelar" again, not where it was left.
void TestGlbErrSist::focoEmCancelarACadaAtivacao()
{
    GLB_ERR_SIST d;
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(botao(d, "btnCancelar")));
    // Repeated twice to show the focus returns to Cancelar on each activation, not only the first.
    // Each other window is destroyed at the end of its pass.
    for (int vez = 0; vez < 2; ++vez) {
        botao(d, "btnDetalhes")->setFocus();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(botao(d, "btnDetalhes")));
        QWidget outra;
        outra.setGeometry(0, 0, 100, 100);
        outra.show();
        outra.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&outra));
        QVERIFY(!d.isActiveWindow());
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(botao(d, "btnCancelar")));
    }
}

// Each row pairs a pending error number with the button to click, the message text expected and
// whether TrataErro reports a retry; only Repetir does.
void TestGlbErrSist::trataErroMostraEDevolve_data()
{
    QTest::addColumn<int>("numero");
    QTest::addColumn<QString>("clicar");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<bool>("repete");
    const QString nl = QStringLiteral("\r\n");
    QTest::newRow("comando rejeitado, Repetir")
        << -2147217900 << "btnRepetir"
        << QStringLiteral("Código de Erro gerado pelo programa.") + nl + QStringLiteral("Campo para pesquisa em branco") + nl
            + QStringLiteral("Caso não deseja efetuar pesquisa clique em cancelar") + nl
            + QStringLiteral("Clique no botão Detalhes para maiores informações.")
        << true;
    QTest::newRow("nulo, Cancelar") << 94 << "btnCancelar"
                                    << QStringLiteral("Código de Erro gerado pelo programa.") + nl
            + QStringLiteral("Campo no banco de dados se encontra nulo.") + nl + QStringLiteral("Clique no botão Detalhes para maiores informações.")
                                    << false;
    QTest::newRow("nao interpretado, Par.Conexao")
        << 5 << "btnParamConexao"
        << QStringLiteral(" Erro não interpretado.") + nl + QStringLiteral("  Clique no botão Detalhes para maiores informações.") << false;
    QTest::newRow("arquivo invalido, fechar") << 481 << "fechar"
                                              << QStringLiteral("Código de Erro gerado pelo programa.") + nl
            + QStringLiteral("Arquivo Inválido, Verifique!!!") + nl + QStringLiteral("Clique no botão Detalhes para maiores informações.")
                                              << false;
}

void TestGlbErrSist::trataErroMostraEDevolve()
{
    QFETCH(int, numero);
    QFETCH(QString, clicar);
    QFETCH(QString, mensagem);
    QFETCH(bool, repete);

    OperadorJanelas operador;
    DefinirOperador(&operador);
    // The last statement and the pending error are recorded before TrataErro, which reads them to
    // fill the dialog.
    Global().UltimoSql = QStringLiteral("UPDATE RC_CLI SET NM_CLI = 'X'");
    Err().definir(numero, QStringLiteral("Microsoft OLE DB Provider for SQL Server"), QStringLiteral("Sintaxe incorreta perto de 'X'."));

    QString titulo, texto, detalhe;
    // The texts are read before the click, since clicking hides the dialog; the flag read after
    // TrataErro shows the callback ran.
    auto respondeu = QuandoModal<GLB_ERR_SIST>([&](GLB_ERR_SIST* d) {
        titulo = d->windowTitle();
        texto = d->textoMensagem();
        detalhe = d->findChild<QPlainTextEdit*>(QStringLiteral("txtErro"))->toPlainText();
        if (clicar == u"fechar")
            d->close();
        else
            d->findChild<QPushButton*>(clicar)->click();
    });
    // TrataErro waits on the modal dialog and returns true only for Repetir.
    const bool resultado = TrataErro(true, true, false);

    QVERIFY(*respondeu);
    QCOMPARE(resultado, repete);
    QCOMPARE(titulo, QStringLiteral("Microsoft OLE DB Provider for SQL Server"));
    QCOMPARE(texto, mensagem);
    // The detail box joins the number and the description as "number - description".
    QCOMPARE(detalhe, QString::number(numero) + QStringLiteral(" - Sintaxe incorreta perto de 'X'."));
    // Handling the error clears it, whichever answer was given.
    QVERIFY(!Err().existe());
    // "Repetir" leaves the hourglass on for the step that runs again.
    QCOMPARE(operador.ocupado(), repete);
    // Puts the arrow back, since Repetir leaves the hourglass on, and clears the operator before
    // it goes out of scope.
    MouseNormal();
    DefinirOperador(nullptr);
}

void TestGlbErrSist::erro438NaoMostraNada()
{
    OperadorJanelas operador;
    DefinirOperador(&operador);
    Err().definir(438, QStringLiteral("VBA"), QStringLiteral("O objeto não aceita esta propriedade ou método"));
    // Error 438 must show no window: a watcher waits 300 ms for any modal, and waiting 400 ms
    // afterwards lets it time out before its flag is read.
    auto apareceu = QuandoModal<QWidget>([](QWidget* w) { w->close(); }, 300);
    QVERIFY(!TrataErro(true, true, false));
    QTest::qWait(400);
    QVERIFY(!*apareceu);
    DefinirOperador(nullptr);
}

QTEST_MAIN(TestGlbErrSist)
#include "tst_glb_err_sist.moc"

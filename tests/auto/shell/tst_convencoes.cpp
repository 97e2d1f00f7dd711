// The conventions every window shares: the key filters, the focus mark,
// centring, focus only where it can go, and the GUI operator's message
// boxes and busy pointer.

#include "apoiojanelas.h"

#include "shell/convencoes.h"
#include "shell/operadorjanelas.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

// Lets TipoMensagem go into the data columns of mensagens_data.
Q_DECLARE_METATYPE(TipoMensagem)

namespace {
// A small form with three fields and a button, the form's key handling on.
struct Formulario {
    QWidget janela;
    QLineEdit* primeiro;
    QLineEdit* numerico;
    QLineEdit* ultimo;
    QPushButton* botao;
    TratadorTeclas* teclas;

    Formulario()
    {
        auto* l = new QVBoxLayout(&janela);
        primeiro = new QLineEdit(&janela);
        numerico = new QLineEdit(&janela);
        ultimo = new QLineEdit(&janela);
        botao = new QPushButton(QStringLiteral("OK"), &janela);
        // Layout order is also the default tab order (primeiro, numerico, ultimo, botao), which
        // Enter follows.
        for (QWidget* w : {static_cast<QWidget*>(primeiro), static_cast<QWidget*>(numerico), static_cast<QWidget*>(ultimo),
                           static_cast<QWidget*>(botao)})
            l->addWidget(w);
        teclas = new TratadorTeclas(&janela);
        teclas->soNumeros(numerico, true);
        teclas->marcarAoFocar(primeiro);
        teclas->marcarAoFocar(numerico);
        janela.show();
        janela.activateWindow();
    }
};

// The focus mark paints the Base role, so that colour is the one compared.
QColor fundo(const QWidget* w)
{
    return w->palette().color(QPalette::Base);
}
} // namespace

class TestConvencoes : public QObject {
    Q_OBJECT
private slots:
    void soNumeros_data();
    void soNumeros();
    void trataTecla_data();
    void trataTecla();
    void formularioMaiusculasEEnter();
    void campoNumericoSoAceitaDigitos();
    void marcaCampoFicaAmarelo();
    void focaControleSoOndePode();
    void centralizaForm();
    void mensagens_data();
    void mensagens();
    void ponteiroOcupadoEhEstadoDaAplicacao();
};

// The raw codes are 8 Backspace, 44 comma, 46 point and 13 Enter. Backspace always passes. Comma
// and point pass only when the flag is false. Letters, Enter, the minus sign and the non-ASCII
// digit U+0663 are refused. A refused key becomes 0.
void TestConvencoes::soNumeros_data()
{
    QTest::addColumn<int>("tecla");
    QTest::addColumn<bool>("naoAceitaVirgulaOuPonto");
    QTest::addColumn<bool>("aceita");
    QTest::newRow("digito") << int('7') << true << true;
    QTest::newRow("zero") << int('0') << false << true;
    QTest::newRow("backspace, sem virgula") << 8 << true << true;
    QTest::newRow("backspace, com virgula") << 8 << false << true;
    QTest::newRow("virgula recusada") << 44 << true << false;
    QTest::newRow("virgula aceita") << 44 << false << true;
    QTest::newRow("ponto recusado") << 46 << true << false;
    QTest::newRow("ponto aceito") << 46 << false << true;
    QTest::newRow("letra, sem virgula") << int('a') << true << false;
    QTest::newRow("letra, com virgula") << int('A') << false << false;
    QTest::newRow("Enter") << 13 << false << false;
    QTest::newRow("sinal") << int('-') << false << false;
    QTest::newRow("digito arabe-indico") << 0x0663 << false << false;
}

void TestConvencoes::soNumeros()
{
    QFETCH(int, tecla);
    QFETCH(bool, naoAceitaVirgulaOuPonto);
    QFETCH(bool, aceita);
    int k = tecla;
    SoNumeros(k, naoAceitaVirgulaOuPonto);
    QCOMPARE(k, aceita ? tecla : 0);
}

// Letters are upper-cased, Latin-1 ones included (0xE7 ç gives 0xC7 Ç), unless lower case is asked
// for. Keys without case stay as they are, and Enter becomes 0.
void TestConvencoes::trataTecla_data()
{
    QTest::addColumn<int>("tecla");
    QTest::addColumn<bool>("minusculas");
    QTest::addColumn<int>("resultado");
    QTest::newRow("a maiusculo") << int('a') << false << int('A');
    QTest::newRow("c cedilha") << 0xE7 << false << 0xC7;
    QTest::newRow("a com til") << 0xE3 << false << 0xC3;
    QTest::newRow("digito fica") << int('5') << false << int('5');
    QTest::newRow("ja maiusculo") << int('Z') << false << int('Z');
    QTest::newRow("minusculas pedidas") << int('Q') << true << int('q');
    QTest::newRow("sem caixa") << int('#') << false << int('#');
    QTest::newRow("Enter se perde") << 13 << false << 0;
}

void TestConvencoes::trataTecla()
{
    QFETCH(int, tecla);
    QFETCH(bool, minusculas);
    QFETCH(int, resultado);
    int k = tecla;
    TrataTecla(k, minusculas);
    QCOMPARE(k, resultado);
}

void TestConvencoes::formularioMaiusculasEEnter()
{
    Formulario f;
    // Focus changes and key delivery are checked, so the window must really be active before going
    // on.
    QVERIFY(QTest::qWaitForWindowActive(&f.janela));
    f.primeiro->setFocus();
    Digitar(f.primeiro, QStringLiteral("abç1"));
    QCOMPARE(f.primeiro->text(), QStringLiteral("ABÇ1"));

    QTest::keyClick(f.primeiro, Qt::Key_Return);
    // QTRY_ retries because the move to the next field may be delivered after keyClick returns.
    // The text check after it shows that Enter added nothing.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.numerico));
    QCOMPARE(f.primeiro->text(), QStringLiteral("ABÇ1"));

    // Enter on a check box moves on without ticking it.
    auto* caixa = new QCheckBox(QStringLiteral("Caixa"), &f.janela);
    f.janela.layout()->addWidget(caixa);
    // The check box is added after construction, so it is put under the handler here, and the tab
    // order puts the button after it for Enter to reach.
    f.teclas->acompanhar(caixa);
    QWidget::setTabOrder(caixa, f.botao);
    caixa->show();
    caixa->setFocus();
    QTest::keyClick(caixa, Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.botao));
    QVERIFY(!caixa->isChecked());

    // Enter on a button presses it instead of moving on.
    int pressionado = 0;
    QObject::connect(f.botao, &QPushButton::clicked, [&] { ++pressionado; });
    f.botao->setFocus();
    QTest::keyClick(f.botao, Qt::Key_Return);
    // Lets any queued handling run before checking that the button was pressed once and kept the
    // focus.
    QApplication::processEvents();
    QCOMPARE(pressionado, 1);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.botao));
}

void TestConvencoes::campoNumericoSoAceitaDigitos()
{
    Formulario f;
    QVERIFY(QTest::qWaitForWindowActive(&f.janela));
    f.numerico->setFocus();
    // The comma, the point and both letters are refused, so only "123" remains; Backspace still
    // erases.
    Digitar(f.numerico, QStringLiteral("1a,2.b3"));
    QCOMPARE(f.numerico->text(), QStringLiteral("123"));
    QTest::keyClick(f.numerico, Qt::Key_Backspace);
    QCOMPARE(f.numerico->text(), QStringLiteral("12"));
    QTest::keyClick(f.numerico, Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.ultimo));
    QCOMPARE(f.numerico->text(), QStringLiteral("12"));
}

void TestConvencoes::marcaCampoFicaAmarelo()
{
    Formulario f;
    QVERIFY(QTest::qWaitForWindowActive(&f.janela));
    const QColor original = fundo(f.ultimo);
    // Without this check, the later comparison of ultimo with its original colour would prove
    // nothing.
    QVERIFY(original != CorMarcaCampo());

    f.numerico->setText(QStringLiteral("4321"));
    f.primeiro->setFocus();
    // The mark is (255, 255, 128). primeiro is empty, so nothing gets selected; numerico below has
    // its whole text selected on focus.
    QTRY_COMPARE(fundo(f.primeiro), QColor(255, 255, 128));
    QVERIFY(!f.primeiro->hasSelectedText());

    f.numerico->setFocus();
    QTRY_VERIFY(f.numerico->hasFocus());
    QCOMPARE(f.numerico->selectedText(), QStringLiteral("4321"));
    QCOMPARE(fundo(f.numerico), CorMarcaCampo());

    // Nothing restores the colour; a field not marked keeps its own.
    f.ultimo->setFocus();
    QTRY_VERIFY(f.ultimo->hasFocus());
    QCOMPARE(fundo(f.primeiro), CorMarcaCampo());
    QCOMPARE(fundo(f.numerico), CorMarcaCampo());
    QCOMPARE(fundo(f.ultimo), original);
}

void TestConvencoes::focaControleSoOndePode()
{
    Formulario f;
    QVERIFY(QTest::qWaitForWindowActive(&f.janela));
    f.primeiro->setFocus();
    f.numerico->setEnabled(false);
    // FocaControle refuses a disabled control, a hidden one and null, and leaves the focus where
    // it was; it succeeds on the visible, enabled button.
    QVERIFY(!FocaControle(f.numerico));
    f.ultimo->hide();
    QVERIFY(!FocaControle(f.ultimo));
    QVERIFY(!FocaControle(nullptr));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.primeiro));
    QVERIFY(FocaControle(f.botao));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.botao));
}

void TestConvencoes::centralizaForm()
{
    const QRect tela = QGuiApplication::primaryScreen()->geometry();
    QWidget janela;
    janela.resize(300, 200);
    janela.move(0, 0);
    CentralizaForm(&janela);
    // x must match exactly, while y may be off by one pixel.
    QCOMPARE(janela.frameGeometry().center().x(), tela.center().x());
    QVERIFY(qAbs(janela.frameGeometry().center().y() - tela.center().y()) <= 1);

    // A maximized window keeps its position even after a resize, so centring leaves it alone.
    QWidget maximizada;
    maximizada.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&maximizada));
    const QPoint antes = maximizada.pos();
    maximizada.resize(200, 100); // a stale size must not move it either
    maximizada.setWindowState(Qt::WindowMaximized);
    CentralizaForm(&maximizada);
    QCOMPARE(maximizada.pos(), antes);
}

void TestConvencoes::mensagens_data()
{
    QTest::addColumn<TipoMensagem>("tipo");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<int>("icone");
    QTest::newRow("inconsistencia") << TipoMensagem::Inconsistencia << QStringLiteral("Inconsistência de Dados") << int(QMessageBox::Critical);
    QTest::newRow("advertencia") << TipoMensagem::Advertencia << QStringLiteral("Advertência") << int(QMessageBox::Warning);
    QTest::newRow("informacao") << TipoMensagem::Informacao << QStringLiteral("Informação") << int(QMessageBox::Information);
    QTest::newRow("falha geral") << TipoMensagem::FalhaGeral << QStringLiteral("Falha Geral") << int(QMessageBox::Critical);
}

void TestConvencoes::mensagens()
{
    QFETCH(TipoMensagem, tipo);
    QFETCH(QString, titulo);
    QFETCH(int, icone);

    OperadorJanelas operador;
    DefinirOperador(&operador);
    QString tituloVisto, textoVisto;
    int iconeVisto = -1;
    int botoes = 0;
    // Armed before the message, because showing it blocks in exec() until the timer clicks Ok.
    auto respondeu = QuandoModal<QMessageBox>([&](QMessageBox* caixa) {
        tituloVisto = caixa->windowTitle();
        textoVisto = caixa->text();
        iconeVisto = int(caixa->icon());
        botoes = int(caixa->buttons().size());
        caixa->button(QMessageBox::Ok)->click();
    });
    switch (tipo) {
    case TipoMensagem::Inconsistencia: MsgInconsistencia(QStringLiteral("Linha 1\r\nLinha 2")); break;
    case TipoMensagem::Advertencia: MsgAdvertencia(QStringLiteral("Linha 1\r\nLinha 2")); break;
    case TipoMensagem::Informacao: MsgInformacao(QStringLiteral("Linha 1\r\nLinha 2")); break;
    default: Operador().mostrarMensagem(tipo, QStringLiteral("Linha 1\r\nLinha 2"), TituloMensagem(tipo)); break;
    }
    // Reset before the checks: a failing check returns early and would leave the global pointing
    // at this local operator.
    DefinirOperador(nullptr);
    QVERIFY(*respondeu);
    QCOMPARE(tituloVisto, titulo);
    QCOMPARE(iconeVisto, icone);
    // The \r\n in the message is shown as \n, and each box offers exactly one button.
    QCOMPARE(textoVisto, QStringLiteral("Linha 1\nLinha 2"));
    QCOMPARE(botoes, 1);
}

void TestConvencoes::ponteiroOcupadoEhEstadoDaAplicacao()
{
    OperadorJanelas operador;
    DefinirOperador(&operador);
    QVERIFY(!QApplication::overrideCursor());
    // Two MouseOcupado calls are undone by one MouseNormal, so the busy pointer is an on/off state
    // rather than a count. An extra MouseNormal leaves no cursor set.
    MouseOcupado();
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    MouseOcupado();
    MouseNormal();
    QVERIFY(!QApplication::overrideCursor());
    MouseNormal();
    QVERIFY(!QApplication::overrideCursor());
    DefinirOperador(nullptr);
}

QTEST_MAIN(TestConvencoes)
#include "tst_convencoes.moc"

/*
 * Shows an error message beside a blinking critical icon, with a row of six buttons. Repetir,
 * Cancelar and Par.Conexão store "REPETIR", "CANCELAR" or "CONEXAO" and accept, while Abortar
 * stores "ABORTAR" and calls EncerrarAplicacao(1). perguntar builds the dialog, runs preparar,
 * executes it modally and returns that word. Detalhes switches the height between AlturaRecolhida
 * and AlturaExpandida, which are counted in twips with the 27-px frame included; Sql replaces the
 * message with the last statement.
 */
#include "services/janelas/glb_err_sist.h"

#include "shell/convencoes.h"

#include <QApplication>
#include <QEvent>
#include <QFontInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

namespace {
// The window's own caption and borders, which the design's heights include
// and Qt's client sizes do not (27 pixels).
constexpr int MolduraVerticalTwips = 405;
constexpr int LarguraTwips = 5955;

int px(int twips)
{
    // For example, px(5955) = 397, the fixed width.
    return twips / GLB_ERR_SIST::TwipsPorPixel;
}

QString paraExibir(QString texto)
{
    // CRLF becomes one newline, so each line break shows only once.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return texto;
}
} // namespace

GLB_ERR_SIST::GLB_ERR_SIST(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("GLB_ERR_SIST"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    setModal(true);

    const QIcon icone = style()->standardIcon(QStyle::SP_MessageBoxCritical);

    m_lblErro = new QPlainTextEdit(this);
    m_lblErro->setObjectName(QStringLiteral("lblErro"));
    m_lblErro->setGeometry(px(600), px(120), px(5295), px(1950));
    m_lblErro->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_lblErro->setReadOnly(true);

    m_imgFigura = new QLabel(this);
    m_imgFigura->setObjectName(QStringLiteral("imgFigura"));
    m_imgFigura->setGeometry(px(30), px(330), px(480), px(480));
    m_imgFigura->setPixmap(icone.pixmap(32, 32));

    // The design's "MS Sans Serif" 8.25 where it exists; a narrow face of
    // the same size elsewhere, so that every caption fits its button.
    QFont fonteBotoes;
    fonteBotoes.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans Condensed"),
                             QStringLiteral("Liberation Sans Narrow"), QStringLiteral("Arial Narrow"), QStringLiteral("Arial")});
    fonteBotoes.setPointSizeF(8.25);
    // Checks the family the font actually resolved to. The smaller size is used whenever "MS Sans
    // Serif" is not available.
    if (QFontInfo(fonteBotoes).family() != u"MS Sans Serif")
        fonteBotoes.setPointSizeF(7.5); // the same height as the bitmap face
    const auto botao = [&](const char* nome, const QString& texto, const QString& dica, int x, int largura) {
        auto* b = new QPushButton(texto, this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setToolTip(dica);
        // All six buttons share one row at y = 143 and are 24 px high.
        b->setGeometry(px(x), px(2145), px(largura), px(360));
        b->setFont(fonteBotoes);
        b->setAutoDefault(false);
        b->setStyleSheet(QStringLiteral("QPushButton { background-color: #ECE9D8; border: 1px solid #808080; padding: 0px; }"
                                        "QPushButton:focus { border: 1px solid #000000; }"
                                        "QPushButton:pressed { background-color: #D8D2BD; }"));
        return b;
    };
    m_btnSql = botao("BTN_SQL", QStringLiteral("S&ql"), QStringLiteral("Visualizar consulta banco de dados"), 30, 840);
    m_btnRepetir = botao("btnRepetir", QStringLiteral("Repe&tir"), QStringLiteral("Repetir tarefa"), 915, 900);
    m_btnCancelar = botao("btnCancelar", QStringLiteral("&Cancelar"), QStringLiteral("Cancelar Tarefa"), 1875, 930);
    m_btnAbortar = botao("btnAbortar", QStringLiteral("A&bortar"), QStringLiteral("Encerrar sistema"), 2850, 960);
    m_btnDetalhes = botao("btnDetalhes", QStringLiteral("D&etalhes"), QStringLiteral("Detalhes do erro"), 3870, 960);
    m_btnParamConexao = botao("btnParamConexao", QStringLiteral("P&ar.Conexão"), QStringLiteral("Detalhes do erro"), 4890, 1050);

    m_txtErro = new QPlainTextEdit(this);
    m_txtErro->setObjectName(QStringLiteral("txtErro"));
    m_txtErro->setGeometry(px(30), px(2760), px(5850), px(1905));
    m_txtErro->setReadOnly(true);
    m_txtErro->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette paleta = m_txtErro->palette();
    // &H00C0FFFF on &H00FF0000: blue on light yellow, also while disabled.
    for (const auto grupo : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // The colours are set for every group, so the disabled details box keeps them while
        // collapsed.
        paleta.setColor(grupo, QPalette::Base, QColor(255, 255, 192));
        paleta.setColor(grupo, QPalette::Text, QColor(0, 0, 255));
    }
    m_txtErro->setPalette(paleta);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(500);
    // Flipping visibility every 500 ms makes the icon blink until done stops the timer.
    connect(m_timer1, &QTimer::timeout, this, [this] { m_imgFigura->setVisible(m_imgFigura->isHidden()); });
    m_timer1->start();

    connect(m_btnSql, &QPushButton::clicked, this, &GLB_ERR_SIST::mostrarSql);
    connect(m_btnRepetir, &QPushButton::clicked, this, &GLB_ERR_SIST::repetir);
    connect(m_btnCancelar, &QPushButton::clicked, this, &GLB_ERR_SIST::cancelar);
    connect(m_btnAbortar, &QPushButton::clicked, this, &GLB_ERR_SIST::abortar);
    connect(m_btnDetalhes, &QPushButton::clicked, this, &GLB_ERR_SIST::detalhes);
    connect(m_btnParamConexao, &QPushButton::clicked, this, &GLB_ERR_SIST::paramConexao);

    // Load: collapsed, message emptied, centred.
    setFixedWidth(px(LarguraTwips));
    definirAltura(AlturaRecolhida);
    // The details box stays disabled while collapsed; detalhes enables it when expanding.
    m_txtErro->setEnabled(false);
    definirMensagem(QString());
    CentralizaForm(this);
}

void GLB_ERR_SIST::preparar(const DadosErroDialogo& dados)
{
    // preparar only enables these two buttons and never disables them.
    if (dados.cancelarPermitido)
        m_btnCancelar->setEnabled(true);
    if (dados.repetirPermitido)
        m_btnRepetir->setEnabled(true);
    setWindowTitle(dados.titulo);
    definirMensagem(dados.mensagem);
    m_txtErro->setPlainText(dados.detalhe);
    m_ultimoSql = dados.ultimoSql;
    setWindowIcon(QIcon(m_imgFigura->pixmap()));
    // Default answer: closing with Esc or the close button goes through done without changing it.
    m_resposta = QStringLiteral("CANCELAR");
}

int GLB_ERR_SIST::alturaTwips() const
{
    // Adds the 405-twip frame back. For example, a 200-px client height gives 3405.
    return height() * TwipsPorPixel + MolduraVerticalTwips;
}

void GLB_ERR_SIST::definirAltura(int twips)
{
    // For example, 3405 gives 200 px. alturaTwips returns exactly the value set only when twips
    // minus 405 is a multiple of 15; otherwise it comes out lower by the remainder.
    setFixedHeight(px(twips - MolduraVerticalTwips));
}

void GLB_ERR_SIST::definirMensagem(const QString& texto)
{
    m_mensagem = texto;
    m_lblErro->setPlainText(paraExibir(texto));
}

void GLB_ERR_SIST::mostrarSql()
{
    // The SQL also replaces m_mensagem, not only the text shown.
    definirMensagem(m_ultimoSql);
}

void GLB_ERR_SIST::repetir()
{
    m_resposta = QStringLiteral("REPETIR");
    accept();
}

void GLB_ERR_SIST::cancelar()
{
    m_resposta = QStringLiteral("CANCELAR");
    accept();
}

void GLB_ERR_SIST::paramConexao()
{
    m_resposta = QStringLiteral("CONEXAO");
    accept();
}

void GLB_ERR_SIST::abortar()
{
    m_resposta = QStringLiteral("ABORTAR");
    // The answer is stored before EncerrarAplicacao runs, without calling accept.
    EncerrarAplicacao(1);
}

void GLB_ERR_SIST::detalhes()
{
    // The current height decides the direction of the toggle, so there is no separate expanded
    // flag.
    if (alturaTwips() >= AlturaExpandida) {
        m_txtErro->setEnabled(false);
        definirAltura(AlturaRecolhida);
        m_btnDetalhes->setText(QStringLiteral("&Detalhes >>"));
    } else {
        m_txtErro->setEnabled(true);
        definirAltura(AlturaExpandida);
        m_btnDetalhes->setText(QStringLiteral("&Detalhes <<"));
    }
}

void GLB_ERR_SIST::showEvent(QShowEvent* evento)
{
    QDialog::showEvent(evento);
    if (!m_ativado) {
        m_ativado = true;
        CentralizaForm(this);
        // On the first show, Enter lands on Cancelar.
        FocaControle(m_btnCancelar);
    }
}

void GLB_ERR_SIST::changeEvent(QEvent* evento)
{
    QDialog::changeEvent(evento);
    // Every activation, not only the first: an operator who went to another
    // window and came back still finds "Cancelar" under Enter.
    if (evento->type() == QEvent::ActivationChange && isActiveWindow())
        FocaControle(m_btnCancelar);
}

void GLB_ERR_SIST::done(int resultado)
{
    // Accept and reject both end here, so every close stops the blinking and restores the cursor.
    m_timer1->stop();
    MouseNormal();
    QDialog::done(resultado);
}

QString GLB_ERR_SIST::perguntar(const DadosErroDialogo& dados, QWidget* parent)
{
    // The dialog lives on the stack. Its answer is read before it is destroyed on return.
    GLB_ERR_SIST dialogo(parent);
    dialogo.preparar(dados);
    dialogo.exec();
    return dialogo.resposta();
}

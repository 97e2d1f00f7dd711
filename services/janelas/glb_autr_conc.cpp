/*
 * Asks for a user code and password to authorize a procedure, in a modal, frameless box.
 * IniciaVariaveis must run before the box is shown, since showEvent puts m_dados.DsProcd into the
 * description label; perguntar does both and runs it. Ok passes m_dados and both texts to
 * conferirAutorizacao, and only an authorized result sets m_retorno true and accepts. Esc and
 * Cancela end through reject, which sets it false and clears the password.
 */
#include "services/janelas/glb_autr_conc.h"

#include "services/permissao.h"
#include "shell/convencoes.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {
constexpr int Largura = 360;
constexpr int Altura = 196;
constexpr int AlturaTitulo = 26;
} // namespace

GLB_AUTR_CONC::GLB_AUTR_CONC(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("GLB_AUTR_CONC"));
    setWindowTitle(QStringLiteral("Autorizações de Procedimentos"));
    // A box without a border: the caption is drawn inside it.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    setFixedSize(Largura, Altura);

    QFont negrito = font();
    negrito.setBold(true);

    // Sits over the gradient strip that paintEvent draws in the top AlturaTitulo pixels, since the
    // frameless window has no system caption.
    m_lblTitulo = new QLabel(windowTitle(), this);
    m_lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    m_lblTitulo->setGeometry(10, 0, Largura - 20, AlturaTitulo);
    m_lblTitulo->setFont(negrito);
    m_lblTitulo->setStyleSheet(QStringLiteral("color: white; background: transparent;"));

    m_lblDsProcd = new QLabel(this);
    m_lblDsProcd->setObjectName(QStringLiteral("LBL_DS_PROCD"));
    m_lblDsProcd->setGeometry(14, AlturaTitulo + 8, Largura - 28, 44);
    m_lblDsProcd->setWordWrap(true);
    m_lblDsProcd->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_lblDsProcd->setFont(negrito);
    m_lblDsProcd->setStyleSheet(QStringLiteral("color: rgb(0,0,128); background: transparent;"));

    auto* rotuloUsuario = new QLabel(QStringLiteral("Usuário:"), this);
    rotuloUsuario->setGeometry(14, 92, 80, 22);
    m_mskCdUsu = new QLineEdit(this);
    m_mskCdUsu->setObjectName(QStringLiteral("MSK_CD_USU"));
    m_mskCdUsu->setGeometry(100, 92, 70, 22);
    m_mskCdUsu->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Nine digits at most, so the text always fits the qlonglong that completarCodigo reads.
    m_mskCdUsu->setMaxLength(9);
    // A masked field: digits only, pasted text included.
    m_mskCdUsu->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_mskCdUsu));

    auto* rotuloSenha = new QLabel(QStringLiteral("Senha:"), this);
    rotuloSenha->setGeometry(14, 122, 80, 22);
    m_txtSenha = new QLineEdit(this);
    m_txtSenha->setObjectName(QStringLiteral("TXT_SENHA"));
    m_txtSenha->setGeometry(100, 122, 140, 22);
    m_txtSenha->setEchoMode(QLineEdit::Password);
    m_txtSenha->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));

    for (QLabel* l : {rotuloUsuario, rotuloSenha})
        l->setStyleSheet(QStringLiteral("background: transparent;"));

    m_cmdOk = new QPushButton(QStringLiteral("&Ok"), this);
    m_cmdOk->setObjectName(QStringLiteral("CMD_OK"));
    m_cmdOk->setGeometry(Largura - 190, Altura - 40, 84, 28);
    // Without auto-default, no button becomes the default on focus, which leaves Enter to
    // teclaEspecial.
    m_cmdOk->setAutoDefault(false);
    m_cmdCancelar = new QPushButton(QStringLiteral("&Cancela"), this);
    m_cmdCancelar->setObjectName(QStringLiteral("CMD_CANCELAR"));
    m_cmdCancelar->setGeometry(Largura - 98, Altura - 40, 84, 28);
    m_cmdCancelar->setAutoDefault(false);

    setTabOrder(m_mskCdUsu, m_txtSenha);
    setTabOrder(m_txtSenha, m_cmdOk);
    setTabOrder(m_cmdOk, m_cmdCancelar);

    connect(m_cmdOk, &QPushButton::clicked, this, &GLB_AUTR_CONC::confirmar);
    connect(m_cmdCancelar, &QPushButton::clicked, this, &GLB_AUTR_CONC::cancelar);

    // The window sees every key first, but only Esc and Enter are its own:
    // what is typed stays as typed.
    m_teclas = new TratadorTeclas(this);
    m_teclas->definirPrevisao(false);
    m_teclas->definirEspecial([this](QWidget* controle, QKeyEvent* evento) { return teclaEspecial(controle, evento); });
    m_teclas->marcarAoFocar(m_mskCdUsu);
    m_teclas->marcarAoFocar(m_txtSenha);
    // Lets eventFilter see the user box lose focus, which is when completarCodigo pads the code.
    m_mskCdUsu->installEventFilter(this);

    // Load.
    CentralizaForm(this);
    m_retorno = false;
}

void GLB_AUTR_CONC::IniciaVariaveis(const DadosAutorizacao& dados)
{
    // For ProcedimentoDescontoVendedor, a zero seller or a zero discount rate is only reported:
    // the data are kept and the dialog still opens.
    if (dados.CdProcd == ProcedimentoDescontoVendedor) {
        if (dados.CD_VEND == 0)
            MsgInformacao(mensagemSemVendedor());
        if (dados.TX_DESC == 0)
            MsgInformacao(mensagemSemTaxaDesconto());
    }
    m_dados = dados;
}

bool GLB_AUTR_CONC::perguntar(const DadosAutorizacao& dados, QWidget* parent)
{
    GLB_AUTR_CONC dialogo(parent);
    dialogo.IniciaVariaveis(dados);
    // The dialog lives on the stack, so its answer is read after exec returns and before it is
    // destroyed.
    dialogo.exec();
    return dialogo.RetornoAutorizacao();
}

void GLB_AUTR_CONC::showEvent(QShowEvent* evento)
{
    QDialog::showEvent(evento);
    // Centering and the first focus happen on the first show only; the description is refreshed on
    // every show.
    if (!m_ativado) {
        m_ativado = true;
        CentralizaForm(this);
        FocaControle(m_mskCdUsu);
    }
    m_lblDsProcd->setText(m_dados.DsProcd);
}

void GLB_AUTR_CONC::paintEvent(QPaintEvent* evento)
{
    QPainter p(this);
    QLinearGradient titulo(0, 0, width(), 0);
    titulo.setColorAt(0.0, QColor(24, 92, 150));
    titulo.setColorAt(1.0, QColor(70, 140, 200));
    p.fillRect(QRect(0, 0, width(), AlturaTitulo), titulo);
    p.fillRect(QRect(0, AlturaTitulo, width(), height() - AlturaTitulo), QColor(228, 236, 245));
    p.setPen(QColor(24, 92, 150));
    // Adjusting by -1 keeps the right and bottom border lines inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    QDialog::paintEvent(evento);
}

bool GLB_AUTR_CONC::teclaEspecial(QWidget* controle, QKeyEvent* evento)
{
    if (evento->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    if (evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter) {
        // On a button Enter presses it; anywhere else it moves on.
        if (auto* botao = qobject_cast<QPushButton*>(controle)) {
            botao->click();
            return true;
        }
        int tecla = Tecla::Enter;
        // TrataTecla receives Enter as if it were typed, and returning true keeps the key from
        // reaching the control.
        TrataTecla(tecla, false);
        return true;
    }
    // Every other key returns false and reaches the control unchanged.
    return false;
}

bool GLB_AUTR_CONC::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == m_mskCdUsu && evento->type() == QEvent::FocusOut)
        completarCodigo();
    // The base filter still runs, so the focus change itself goes through.
    return QDialog::eventFilter(objeto, evento);
}

void GLB_AUTR_CONC::completarCodigo()
{
    // 7 is written 007, as the codes appear everywhere else.
    const QString texto = m_mskCdUsu->text().trimmed();
    bool numero = !texto.isEmpty();
    // An empty or unreadable text stays as it is. The width of three is a minimum, so 1234 stays
    // 1234.
    const qlonglong codigo = numero ? texto.toLongLong(&numero) : 0;
    if (numero)
        m_mskCdUsu->setText(QStringLiteral("%1").arg(codigo, 3, 10, QLatin1Char('0')));
}

void GLB_AUTR_CONC::confirmar()
{
    const ResultadoAutorizacao resultado = conferirAutorizacao(m_dados, m_mskCdUsu->text(), m_txtSenha->text());
    if (resultado == ResultadoAutorizacao::Autorizada) {
        m_retorno = true;
        // Clearing the password before accept leaves it in no widget once the request is
        // authorized.
        m_txtSenha->clear();
        accept();
        return;
    }
    const TipoMensagem tipo = tipoMensagemAutorizacao(resultado);
    Operador().mostrarMensagem(tipo, mensagemAutorizacao(resultado), TituloMensagem(tipo));
    // Errors about the user send focus to the user box, and a wrong password sends it to the
    // password box; the rest leave focus where it was. Autorizada already returned above and is
    // listed only so the switch covers every value.
    switch (resultado) {
    case ResultadoAutorizacao::UsuarioNaoInformado:
    case ResultadoAutorizacao::UsuarioNaoCadastrado:
    case ResultadoAutorizacao::NaoAutorizado:
        FocaControle(m_mskCdUsu);
        break;
    case ResultadoAutorizacao::SenhaInvalida:
        FocaControle(m_txtSenha);
        break;
    case ResultadoAutorizacao::NaoEhFuncionario:
    case ResultadoAutorizacao::NaoGravada:
    case ResultadoAutorizacao::Autorizada:
        break;
    }
}

void GLB_AUTR_CONC::cancelar()
{
    reject();
}

void GLB_AUTR_CONC::reject()
{
    // Esc and Cancela both come through here, so either one answers no and clears the password.
    m_retorno = false;
    m_txtSenha->clear();
    QDialog::reject();
}

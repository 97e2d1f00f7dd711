/*
 * Builds the login dialog, runs the load step in its constructor and turns the operator's answer
 * into one of two outcomes: the program ends, or the dialog is accepted. The constructor opens the
 * connection and clears the confirmed flag. "OK" checks the code and password and, on success,
 * unloads the dialog before accepting it. "Cancelar", the close box and an unconfirmed unload all
 * end the application. The "..." button fills the user code from an operator search.
 */
#include "shell/glb_login.h"

#include "db/configuracao.h"
#include "db/estado.h"
#include "db/operador.h"
#include "services/consulta.h"
#include "services/janelas/glb_consulta.h"
#include "services/login.h"
#include "shell/convencoes.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>

QString GLB_LOGIN::TextoVersao()
{
    const VersaoAplicacao v = Versao();
    return QStringLiteral("Versão %1.%2.%3").arg(v.maior).arg(v.menor).arg(v.revisao);
}

GLB_LOGIN::GLB_LOGIN(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("GLB_LOGIN"));
    setWindowTitle(QStringLiteral("Formulário de login"));
    // A fixed-size dialog with a title bar and close box only, so the painted layout below can use
    // absolute geometry inside 360 x 200.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    setModal(true);
    setFixedSize(360, 200);

    QFont titulo = font();
    titulo.setPointSize(titulo.pointSize() + 5);
    titulo.setBold(true);
    auto* nomeSistema = new QLabel(QStringLiteral("Importa conveniado"), this);
    nomeSistema->setGeometry(20, 12, 320, 30);
    nomeSistema->setFont(titulo);
    // Transparent so the painted gradient band shows behind the white title, which sits at y 12 to
    // 42, inside the dark top band.
    nomeSistema->setStyleSheet(QStringLiteral("color: white; background: transparent;"));

    auto* rotuloUsuario = new QLabel(QStringLiteral("Código Usuário"), this);
    rotuloUsuario->setGeometry(20, 62, 110, 22);
    m_txtUsuario = new QLineEdit(this);
    m_txtUsuario->setObjectName(QStringLiteral("txt_Usuario"));
    m_txtUsuario->setGeometry(135, 62, 90, 22);
    m_txtUsuario->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_txtUsuario->setToolTip(QStringLiteral("Usuario"));
    // Pasting through the context menu is held to digits as typing is.
    m_txtUsuario->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_txtUsuario));

    m_cmdPesqUsu = new QPushButton(QStringLiteral("..."), this);
    m_cmdPesqUsu->setObjectName(QStringLiteral("CMD_PESQ_USU"));
    m_cmdPesqUsu->setGeometry(230, 61, 30, 24);

    auto* rotuloSenha = new QLabel(QStringLiteral("Senha:"), this);
    rotuloSenha->setGeometry(20, 94, 110, 22);
    m_txtSenha = new QLineEdit(this);
    m_txtSenha->setObjectName(QStringLiteral("TXT_SENHA"));
    m_txtSenha->setGeometry(135, 94, 125, 22);
    m_txtSenha->setEchoMode(QLineEdit::Password);
    m_txtSenha->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    m_txtSenha->setToolTip(QStringLiteral("Senha"));

    m_cmdConf = new QPushButton(QStringLiteral("&OK"), this);
    m_cmdConf->setObjectName(QStringLiteral("CMD_CONF"));
    m_cmdConf->setGeometry(135, 132, 80, 28);
    m_cmdCancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cmdCancel->setGeometry(225, 132, 80, 28);

    m_lblVersion = new QLabel(this);
    m_lblVersion->setObjectName(QStringLiteral("lblVersion"));
    m_lblVersion->setGeometry(20, 172, 320, 20);
    m_lblVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_lblVersion->setStyleSheet(QStringLiteral("color: rgb(40,40,40); background: transparent;"));

    // Without a transparent background these labels would paint the default window colour over the
    // gradient.
    for (QLabel* l : {rotuloUsuario, rotuloSenha})
        l->setStyleSheet(QStringLiteral("background: transparent;"));

    // Enter moves to the next field through TratadorTeclas, so this chain is the order the
    // operator walks: code, password, OK, Cancelar, search.
    setTabOrder(m_txtUsuario, m_txtSenha);
    setTabOrder(m_txtSenha, m_cmdConf);
    setTabOrder(m_cmdConf, m_cmdCancel);
    setTabOrder(m_cmdCancel, m_cmdPesqUsu);

    connect(m_cmdConf, &QPushButton::clicked, this, &GLB_LOGIN::confirmar);
    connect(m_cmdCancel, &QPushButton::clicked, this, &GLB_LOGIN::cancelar);
    connect(m_cmdPesqUsu, &QPushButton::clicked, this, &GLB_LOGIN::pesquisarUsuario);

    // Every key passes the window first: capitals, Enter to the next field;
    // the user code then takes digits and backspace only.
    m_teclas = new TratadorTeclas(this);
    m_teclas->soNumeros(m_txtUsuario, true);
    m_teclas->marcarAoFocar(m_txtUsuario);
    m_teclas->marcarAoFocar(m_txtSenha);

    // Load.
    m_lblVersion->setText(TextoVersao());
    CentralizaForm(this);
    // Opens the shared connection that ConferirUsuario uses; descarregar closes it again once the
    // dialog leaves.
    Conectar(Global().Conexao);
    // Starts unconfirmed, so any exit before an accepted check ends the program in descarregar.
    Global().LoginConfirmado = false;
    m_txtUsuario->clear();
    m_txtSenha->clear();
}

void GLB_LOGIN::paintEvent(QPaintEvent* evento)
{
    QPainter p(this);
    // The colour stops at 0.25 and 0.26 make a hard edge: with a height of 200 the blue band
    // covers about the top 50 px, and the pale area fills the rest.
    QLinearGradient fundo(0, 0, 0, height());
    fundo.setColorAt(0.0, QColor(24, 92, 150));
    fundo.setColorAt(0.25, QColor(70, 140, 200));
    fundo.setColorAt(0.26, QColor(228, 236, 245));
    fundo.setColorAt(1.0, QColor(200, 214, 232));
    p.fillRect(rect(), fundo);
    // Drawn before the base paint so the child controls are painted over the background.
    QDialog::paintEvent(evento);
}

void GLB_LOGIN::confirmar()
{
    // Drops a second press of "OK" while a check is still running, because the window keeps
    // processing events during the wait.
    if (m_conferindo)
        return;
    m_conferindo = true;
    const ResultadoLogin resultado = ConferirUsuario(m_txtUsuario->text(), m_txtSenha->text());
    m_conferindo = false;
    // Refusals keep the dialog open and move focus to the field to correct: a missing or
    // unauthorised code goes to the user field, and a wrong password goes to the password field.
    switch (resultado) {
    case ResultadoLogin::CodigoNaoInformado:
    case ResultadoLogin::NaoAutorizado:
        MsgInconsistencia(MensagemLogin(resultado));
        FocaControle(m_txtUsuario);
        return;
    case ResultadoLogin::SenhaInvalida:
        MsgInconsistencia(MensagemLogin(resultado));
        FocaControle(m_txtSenha);
        return;
    case ResultadoLogin::Aceito:
        break;
    }
    // Runs the unload before done(), so the connection is closed and the once-only flag is set; a
    // later close or reject then does nothing more.
    descarregar();
    done(QDialog::Accepted);
    // ConcluirLogin runs after the dialog is accepted. When it returns false the operator only
    // gets an information message, and the login stays accepted.
    if (!ConcluirLogin())
        MsgInformacao(MensagemFilialSemGrupo());
}

void GLB_LOGIN::cancelar()
{
    // Forces the flag to false so the exit path is the same whatever an earlier check left behind.
    Global().LoginConfirmado = false;
    EncerrarAplicacao(0);
}

void GLB_LOGIN::descarregar()
{
    // Guards against running twice when confirmar, closeEvent and reject reach this one after
    // another.
    if (m_descarregado)
        return;
    m_descarregado = true;
    if (!Global().LoginConfirmado)
        EncerrarAplicacao(0);
    // Reopened by the login check right after.
    Global().Conexao.fechar();
}

void GLB_LOGIN::closeEvent(QCloseEvent* evento)
{
    descarregar();
    QDialog::closeEvent(evento);
}

void GLB_LOGIN::keyPressEvent(QKeyEvent* evento)
{
    // Esc is not a way out of the login: only "Cancelar" and the close box.
    if (evento->key() == Qt::Key_Escape) {
        evento->accept();
        return;
    }
    QDialog::keyPressEvent(evento);
}

void GLB_LOGIN::reject()
{
    // The close box leaves the login unconfirmed: the program ends.
    descarregar();
    QDialog::reject();
}

void GLB_LOGIN::pesquisarUsuario()
{
    EstadoPesquisa& p = Pesquisa();
    p.limparCampos();
    p.CamposPesq[0] = {QStringLiteral("Nome Operador"), QStringLiteral("NM_USU"), QStringLiteral("LIKE")};
    {
        // The scope destroys the search dialog before its result is read from the shared search
        // state.
        GLB_CONSULTA consulta(this);
        consulta.InicializaVariaveis_Pesq(QStringLiteral("Consulta Operadores"), QStringLiteral("> Código(10),< Operador(35)"),
                                          QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("CD_USU, NM_USU"), QString(), 0,
                                          QStringLiteral("GLB_USU"));
        consulta.exec();
    }
    if (!p.RetornoPesq1.isEmpty()) {
        bool numero = false;
        const qlonglong codigo = p.RetornoPesq1.trimmed().toLongLong(&numero);
        // A numeric result is padded to at least three digits, so "7" becomes "007" and "1234"
        // stays "1234"; anything else is copied unchanged.
        m_txtUsuario->setText(numero ? QStringLiteral("%1").arg(codigo, 3, 10, QLatin1Char('0')) : p.RetornoPesq1);
    }
}

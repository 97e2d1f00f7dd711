// kivo-capturar-janelas PASTA [PASTA_ARQUIVOS]: draws the windows an
// operator meets (login, main window after a run over PASTA_ARQUIVOS, error
// dialog, user search, supervisor's authorization, a simulation of the
// example member file) against a fresh
// demonstration database and writes them as PNG files into PASTA, each
// under a plain title bar carrying the window's own title (the borderless
// authorization box as it is). The occurrence logs go to $KIVO_APP_DIR when
// it is set.

#include "app/criar-demo/demo.h"
#include "db/configuracao.h"
#include "db/erro.h"
#include "db/ini.h"
#include "db/estado.h"
#include "services/janelas/glb_autr_conc.h"
#include "services/janelas/glb_consulta.h"
#include "services/janelas/glb_err_sist.h"
#include "services/trataerro.h"
#include "shell/frm_imp_conveniado.h"
#include "shell/glb_login.h"
#include "shell/operadorjanelas.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

namespace {

// Messages go to the terminal: nothing may wait for a click here.
class OperadorCaptura : public InterfaceOperador {
public:
    void mostrarMensagem(TipoMensagem, const QString& texto, const QString& titulo) override
    {
        QTextStream(stderr) << "[" << titulo << "] " << texto << Qt::endl;
    }
    QString dialogoErro(const DadosErroDialogo& dados) override
    {
        QTextStream(stderr) << "[erro] " << dados.mensagem << Qt::endl;
        return QStringLiteral("CANCELAR");
    }
    void ponteiroOcupado(bool) override {}
    void processarEventos() override { QCoreApplication::processEvents(); }
    // The question of the guard on mass dismissal is drawn as the window
    // shows it, then answered "Não".
    bool perguntar(const QString& texto) override
    {
        if (arquivoPergunta.isEmpty())
            return false;
        QTimer::singleShot(200, [this] {
            auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!caixa) {
                perguntaGravada = false;
                return;
            }
            perguntaGravada = salvarPergunta(caixa);
            for (QAbstractButton* b : caixa->buttons())
                if (caixa->buttonRole(b) == QMessageBox::NoRole)
                    b->click();
        });
        return OperadorJanelas().perguntar(texto);
    }
    std::function<bool(QWidget*)> salvarPergunta;
    QString arquivoPergunta;
    bool perguntaGravada = false;
};

void digitar(QWidget* controle, const QString& texto)
{
    controle->setFocus();
    for (const QChar c : texto) {
        const int tecla = c.unicode() < 128 ? c.toUpper().unicode() : Qt::Key_unknown;
        QKeyEvent pressiona(QEvent::KeyPress, tecla, Qt::NoModifier, QString(c));
        QApplication::sendEvent(controle, &pressiona);
        QKeyEvent solta(QEvent::KeyRelease, tecla, Qt::NoModifier, QString(c));
        QApplication::sendEvent(controle, &solta);
    }
}

bool salvar(QWidget* janela, const QString& arquivo, bool comBarra = true)
{
    janela->repaint();
    QCoreApplication::processEvents();
    const QPixmap conteudo = janela->grab();
    if (!comBarra) {
        const bool ok = conteudo.save(arquivo);
        QTextStream(stdout) << (ok ? "gravado " : "FALHOU ") << arquivo << " (" << conteudo.width() << "x" << conteudo.height() << ")" << Qt::endl;
        return ok;
    }
    const int barra = 26;
    QPixmap quadro(conteudo.width() + 2, conteudo.height() + barra + 1);
    quadro.fill(QColor(0, 60, 140));
    QPainter p(&quadro);
    QLinearGradient fundo(0, 0, quadro.width(), 0);
    fundo.setColorAt(0, QColor(0, 60, 140));
    fundo.setColorAt(1, QColor(60, 130, 210));
    p.fillRect(QRect(0, 0, quadro.width(), barra), fundo);
    QFont fonte = janela->font();
    fonte.setBold(true);
    p.setFont(fonte);
    p.setPen(Qt::white);
    p.drawText(QRect(8, 0, quadro.width() - 40, barra), Qt::AlignVCenter | Qt::AlignLeft, janela->windowTitle());
    const QRect fechar(quadro.width() - 24, 4, 18, 18);
    p.fillRect(fechar, QColor(200, 60, 50));
    p.drawText(fechar, Qt::AlignCenter, QStringLiteral("x"));
    p.drawPixmap(1, barra, conteudo);
    p.end();
    const bool ok = quadro.save(arquivo);
    QTextStream(stdout) << (ok ? "gravado " : "FALHOU ") << arquivo << " (" << quadro.width() << "x" << quadro.height() << ")" << Qt::endl;
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "uso: kivo-capturar-janelas PASTA [PASTA_EXEMPLOS]" << Qt::endl;
        return 2;
    }
    const QString destino = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QString exemplos = argc > 2 ? QDir(QString::fromLocal8Bit(argv[2])).absolutePath() : QString();
    QDir().mkpath(destino);

    QTemporaryDir pasta;
    QString erro;
    if (!CriarBancoDemo(pasta.path(), &erro)) {
        QTextStream(stderr) << erro << Qt::endl;
        return 1;
    }
    qputenv("KIVO_DIR", pasta.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("KIVO_APP_DIR"))
        qputenv("KIVO_APP_DIR", pasta.path().toLocal8Bit());

    OperadorCaptura operador;
    DefinirOperador(&operador);
    bool ok = true;

    // The login, as the load shows it, code and password typed.
    FRM_IMP_CONVENIADO janela;
    QTimer::singleShot(200, [&] {
        auto* login = qobject_cast<GLB_LOGIN*>(QApplication::activeModalWidget());
        if (!login) {
            ok = false;
            return;
        }
        digitar(login->findChild<QLineEdit*>(QStringLiteral("txt_Usuario")), QStringLiteral("007"));
        digitar(login->findChild<QLineEdit*>(QStringLiteral("TXT_SENHA")), QStringLiteral("1234"));
        ok = salvar(login, destino + QStringLiteral("/login.png")) && ok;
        login->findChild<QPushButton*>(QStringLiteral("CMD_CONF"))->click();
    });
    janela.carregar();
    if (!Global().LoginConfirmado)
        return 1;

    // The main window after a loose points run over the example file.
    janela.show();
    if (!exemplos.isEmpty() && janela.definirPasta(exemplos)) {
        auto* arquivos = janela.findChild<QListWidget*>(QStringLiteral("File1"));
        const auto achados = arquivos->findItems(QStringLiteral("pontos-avulso.txt"), Qt::MatchExactly);
        if (!achados.isEmpty()) {
            achados.first()->setSelected(true);
            arquivos->scrollToItem(achados.first());
            janela.findChild<QCheckBox*>(QStringLiteral("ChkCargapontosAvulso"))->click();
            janela.importar();
        }
    }
    // The run's result panel closed: the window as the operator goes on.
    janela.fecharResumo();
    ok = salvar(&janela, destino + QStringLiteral("/principal.png")) && ok;

    // The example member file with "Desativar convêniado se não encontrar",
    // by the administrator: first "Simular" (with "Corrigir vinculo"), what
    // the import would do and the members it would dismiss; then the import
    // itself. The file leaves out one of the agreement's active members,
    // under the default limit: with "Limite Desativacao=5" the window asks
    // before dismissing.
    if (!exemplos.isEmpty()) {
        auto* arquivos = janela.findChild<QListWidget*>(QStringLiteral("File1"));
        const auto achados = arquivos->findItems(QStringLiteral("conveniados.txt"), Qt::MatchExactly);
        if (!achados.isEmpty()) {
            arquivos->clearSelection();
            achados.first()->setSelected(true);
            janela.findChild<QCheckBox*>(QStringLiteral("ChkCargapontosAvulso"))->click();
            janela.findChild<QCheckBox*>(QStringLiteral("ChkDesat"))->setChecked(true);
            const qint32 usuario = Global().CodigoUsuario;
            Global().CodigoUsuario = Demo::UsuarioAdministrador;
            auto* corrigir = janela.findChild<QCheckBox*>(QStringLiteral("CHK_CORRIGE_VINC"));
            corrigir->setChecked(true);
            janela.simular();
            ok = salvar(&janela, destino + QStringLiteral("/simulacao.png")) && ok;
            janela.fecharResumo();
            corrigir->setChecked(false);
            GravarIni(Ini::SecaoOutros, Ini::LimiteDesativacao, QStringLiteral("5"), Global().ArquivoIni);
            operador.arquivoPergunta = destino + QStringLiteral("/desativacao.png");
            operador.salvarPergunta = [&](QWidget* caixa) { return salvar(caixa, operador.arquivoPergunta); };
            janela.importar();
            Global().CodigoUsuario = usuario;
            if (!operador.perguntaGravada) {
                QTextStream(stderr) << "a importação de conveniados.txt não perguntou pela desativação" << Qt::endl;
                ok = false;
            }
            operador.arquivoPergunta.clear();
        }
    }

    // The error dialog for a statement the database refused, details open.
    {
        GLB_ERR_SIST dialogo;
        DadosErroDialogo dados;
        dados.titulo = QStringLiteral("Microsoft OLE DB Provider for SQL Server");
        dados.mensagem = ClassificarErro(CodigoErro::ComandoRejeitado);
        dados.detalhe = DetalheErro(CodigoErro::ComandoRejeitado, QStringLiteral("Nome de objeto 'RC_CLI_FIDELI_CARTAO' inválido."));
        dados.ultimoSql = QStringLiteral(" Select CD_CLI From RC_CLI_FIDELI_CARTAO Where NR_CARTAO = '6392730000001234019'");
        dados.cancelarPermitido = true;
        dialogo.preparar(dados);
        dialogo.show();
        dialogo.detalhes();
        ok = salvar(&dialogo, destino + QStringLiteral("/erro.png")) && ok;
        dialogo.cancelar();
    }

    // The login's user search after "joa".
    {
        EstadoPesquisa& p = Pesquisa();
        p.limparCampos();
        p.CamposPesq[0] = {QStringLiteral("Nome Operador"), QStringLiteral("NM_USU"), QStringLiteral("LIKE")};
        GLB_CONSULTA consulta;
        consulta.InicializaVariaveis_Pesq(QStringLiteral("Consulta Operadores"), QStringLiteral("> Código(10),< Operador(35)"),
                                          QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("CD_USU, NM_USU"), QString(), 0,
                                          QStringLiteral("GLB_USU"));
        consulta.show();
        auto* procura = consulta.findChild<QLineEdit*>(QStringLiteral("txt_Procura"));
        digitar(procura, QStringLiteral("jo"));
        consulta.pesquisar();
        ok = salvar(&consulta, destino + QStringLiteral("/consulta.png")) && ok;
        consulta.reject();
    }

    // The supervisor's authorization of the deactivation of absent members,
    // code typed and the focus gone on to the password.
    {
        GLB_AUTR_CONC autorizacao;
        DadosAutorizacao dados;
        dados.CdProcd = 252;
        dados.DsProcd = QStringLiteral("IMPORTAÇÃO - DESATIVAR O CONVENIADO CASO NÃO SEJA LOCALIZADO NO SISTEMA");
        dados.NmForm = QStringLiteral("FRM_IMP_CONVENIADO");
        dados.Acao = 6;
        autorizacao.IniciaVariaveis(dados);
        autorizacao.show();
        QCoreApplication::processEvents();
        digitar(autorizacao.findChild<QLineEdit*>(QStringLiteral("MSK_CD_USU")), QString::number(Demo::UsuarioSupervisor));
        digitar(autorizacao.findChild<QLineEdit*>(QStringLiteral("TXT_SENHA")), Demo::SenhaOperador);
        ok = salvar(&autorizacao, destino + QStringLiteral("/autorizacao.png"), false) && ok;
        autorizacao.reject();
    }

    DefinirOperador(nullptr);
    Global().Conexao.fechar();
    return ok ? 0 : 1;
}

// The main window: the load sequence with the login (cancelled and closed
// too), the option interlocks, the dispatch, a kind of import not yet
// available, the layout help, the summary that names the logs, the lock
// during a run, the inconsistency panel, the folder and file lists and the
// status bar.

#include "apoiojanelas.h"

#include "app/criar-demo/demo.h"
#include "db/conexao.h"
#include "db/configuracao.h"
#include "db/estado.h"
#include "jobs/desativacao.h"
#include "db/logsistema.h"
#include "db/sql.h"
#include "services/janelas/glb_consulta.h"
#include "shell/frm_imp_conveniado.h"
#include "shell/glb_login.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

// Drives the member-import main window through Qt Test the way an operator would, then checks its
// widgets, the operator's messages and database rows. Most slots build the window with abrir(),
// which needs no database and installs a fake job factory: it records each requested kind in
// m_pedidos and each job's options in m_opcoesVistas, and when m_logar is set it marks that kind's
// log through marcarLog. Other slots call carregar() against a test or demonstration database,
// with the modal login answered by a handler registered beforehand. cleanup() destroys the shared
// window before the operator stub. The metatype declaration lets TipoImportacao serve as a data
// column read with QFETCH.
Q_DECLARE_METATYPE(TipoImportacao)

namespace {
// Every checkable option of the window, in the order that marcados() and desabilitados() report
// them. travas reorders its expected lists to this order, so a data row may name boxes in any
// order. A box left out of this list is never seen by the interlock checks.
const QStringList Marcaveis = {QStringLiteral("ChkCargaFideli"),
                               QStringLiteral("ChkCargaFideliParcial"),
                               QStringLiteral("ChkMsgConveniado"),
                               QStringLiteral("ChkCargapontos"),
                               QStringLiteral("ChkCargapontosAvulso"),
                               QStringLiteral("CHK_CORRIGE_VINC"),
                               QStringLiteral("CHK_SOBREPOR"),
                               QStringLiteral("Opt_Fidelidade"),
                               QStringLiteral("Opt_Matricula"),
                               QStringLiteral("ChkImportarCartaoTerceiros"),
                               QStringLiteral("ChkDesat"),
                               QStringLiteral("chkValidaCartaoExiste")};

// A job that only does what the test tells it to.
class TrabalhoFalso : public TrabalhoImportacao {
public:
    using Acao = std::function<void(const OpcoesImportacao&, EstadoExecucao&, PainelImportacao&)>;
    // Keeps whatever callback the test hands in. With an empty callback, executar does nothing.
    explicit TrabalhoFalso(Acao acao) : m_acao(std::move(acao)) {}
    // The window calls this with the run's options, state and panel. The callback may write to all
    // three, which is how tests imitate what a job leaves behind.
    void executar(const OpcoesImportacao& o, EstadoExecucao& e, PainelImportacao& p) override
    {
        if (m_acao)
            m_acao(o, e, p);
    }

private:
    Acao m_acao;
};

// A run that writes one occurrence to the log of its kind.
void marcarLog(TipoImportacao tipo, EstadoExecucao& e)
{
    // GerouLog is set for every kind, together with exactly one per-kind flag. Fidelidade and
    // FidelidadeParcial share the loyalty flag.
    e.GerouLog = true;
    switch (tipo) {
    case TipoImportacao::Conveniados: e.GerouLogConvenio = true; break;
    case TipoImportacao::Fidelidade:
    case TipoImportacao::FidelidadeParcial: e.GerouLogFidelidade = true; break;
    case TipoImportacao::Pontos: e.GerouLogPontos = true; break;
    case TipoImportacao::PontosAvulso: e.GerouLogPontosAvulso = true; break;
    case TipoImportacao::Mensagens: e.GerouLogMensagem = true; break;
    }
}
} // namespace

// In Qt Test, the private slots are the test cases, run in the order they are declared. Each
// *_data slot feeds rows to the slot of the same name, and cleanup() runs after each case.
class TestFrmImpConveniado : public QObject {
    Q_OBJECT

private:
    // Collects the messages, questions and offered actions raised while it exists. Tests read
    // mensagens, perguntas and acoesOferecidas, and they set respostasPerguntas and respostasAcao
    // before the step that asks.
    std::unique_ptr<OperadorTesteJanelas> m_operador;
    // Set only by abrir(). Slots that load from a database use a local window instead, so w(), c()
    // and b() are usable only after abrir().
    std::unique_ptr<FRM_IMP_CONVENIADO> m_janela;
    QList<TipoImportacao> m_pedidos;       // kinds the dispatcher asked for
    QList<OpcoesImportacao> m_opcoesVistas; // what each job was handed
    bool m_logar = false;                   // jobs write an occurrence

    FRM_IMP_CONVENIADO& w() { return *m_janela; }
    template <class T>
    T* c(const QString& nome) { return m_janela->findChild<T*>(nome); }
    // QAbstractButton covers check boxes, radio buttons and push buttons, so this one helper reads
    // the checked and enabled state of any of them.
    QAbstractButton* b(const QString& nome) { return c<QAbstractButton>(nome); }
    // Turns each recorded message into "title: text", the form the tests compare, for example
    // "Informação: " followed by the text.
    QStringList mensagens() const
    {
        QStringList r;
        for (const auto& m : m_operador->mensagens)
            r << m.titulo + QStringLiteral(": ") + m.texto;
        return r;
    }

    // The window without its load (no database), shown, with fake jobs.
    void abrir()
    {
        // A fresh operator for each window, so message counts start at zero in every slot that
        // opens one.
        m_operador = std::make_unique<OperadorTesteJanelas>();
        m_janela = std::make_unique<FRM_IMP_CONVENIADO>();
        // The factory below appends to these lists, so they are emptied for each new window.
        m_pedidos.clear();
        m_opcoesVistas.clear();
        // Replaces the window's job factory. A press of Importar asks it for a job of the chosen
        // kind. Each fake job records the options it was given, sets the info line that despacho
        // expects and, when m_logar is on, marks the log of its kind.
        m_janela->definirFabrica([this](TipoImportacao tipo) -> std::unique_ptr<TrabalhoImportacao> {
            m_pedidos << tipo;
            // tipo is captured by value, so each job marks the log of the kind it was built for,
            // not of a later request.
            return std::make_unique<TrabalhoFalso>([this, tipo](const OpcoesImportacao& o, EstadoExecucao& e, PainelImportacao& p) {
                m_opcoesVistas << o;
                p.definirInfo(QStringLiteral("Processo concluído."));
                if (m_logar)
                    marcarLog(tipo, e);
            });
        });
        // QTest mouse clicks need a visible window, so it is shown and activated first. If it
        // never becomes active, the wait records a failure.
        m_janela->show();
        m_janela->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_janela.get()));
    }

    void clicar(const QString& nome)
    {
        QAbstractButton* botao = b(nome);
        // A missing button records a failure that names it and leaves the helper, instead of
        // dereferencing null.
        QVERIFY2(botao, qPrintable(nome));
        // On the box itself, where a person aims.
        QTest::mouseClick(botao, Qt::LeftButton, Qt::NoModifier, QPoint(8, botao->height() / 2));
    }

    // Names of the checked options, in Marcaveis order.
    QStringList marcados()
    {
        QStringList r;
        for (const QString& n : Marcaveis)
            if (b(n)->isChecked())
                r << n;
        return r;
    }
    // Names of the disabled options, in Marcaveis order.
    QStringList desabilitados()
    {
        QStringList r;
        for (const QString& n : Marcaveis)
            if (!b(n)->isEnabled())
                r << n;
        return r;
    }

    // Answers the login from inside the load: code and password typed.
    std::shared_ptr<bool> responderLogin(const QString& codigo, const QString& senha, std::function<void(GLB_LOGIN*)> antes = {})
    {
        // The handler must be registered before the caller runs carregar(); the returned flag is
        // checked afterwards to prove the login appeared. antes runs first, while the dialog is
        // up, so it can sample what the load had already done by then.
        return QuandoModal<GLB_LOGIN>([=](GLB_LOGIN* login) {
            if (antes)
                antes(login);
            auto* usuario = login->findChild<QLineEdit*>(QStringLiteral("txt_Usuario"));
            auto* campoSenha = login->findChild<QLineEdit*>(QStringLiteral("TXT_SENHA"));
            // Each field gets focus before typing, so Digitar's keys land in the intended field.
            usuario->setFocus();
            Digitar(usuario, codigo);
            campoSenha->setFocus();
            Digitar(campoSenha, senha);
            // Confirms with the typed code and password, which lets carregar() continue past the
            // login.
            login->findChild<QPushButton*>(QStringLiteral("CMD_CONF"))->click();
        });
    }

private slots:
    // Runs after every test slot. The window is destroyed before the operator, and m_logar goes
    // back to false so the next slot's fake jobs log nothing.
    void cleanup()
    {
        m_janela.reset();
        m_operador.reset();
        m_logar = false;
    }

    // One row per product, from AdicionarProdutos, each supplying the "produto" column that inicio
    // fetches.
    void inicio_data() { AdicionarProdutos(); }
    void inicio()
    {
        QFETCH(QString, produto);
        m_operador = std::make_unique<OperadorTesteJanelas>();
        BancoTeste banco;
        // Builds a fresh database for the product. If that fails, its error text becomes the
        // failure message.
        QVERIFY2(banco.criar(produto), qPrintable(banco.erro()));
        QVERIFY(PrepararUsuarios(banco));
        // Puts the globals in states different from what the load should set: company 9, no
        // database version and timeout 0. The values sampled at the login then show what
        // carregar() changed: timeout 500, version "15" and company 1.
        Global().CodigoEmpresa = 9;
        Global().VersaoBanco.clear();
        Global().Conexao.definirTempoLimite(0);

        FRM_IMP_CONVENIADO janela;
        int tempoNoLogin = -1;
        QString versaoNoLogin, tituloLogin;
        int empresaNoLogin = 0;
        // The antes callback samples the globals and the dialog title while the login is on
        // screen, which is partway through carregar().
        auto respondeu = responderLogin(QStringLiteral("7"), QStringLiteral("1234"), [&](GLB_LOGIN* login) {
            // What the load has done by the time the login shows.
            tempoNoLogin = Global().Conexao.tempoLimite();
            versaoNoLogin = Global().VersaoBanco;
            empresaNoLogin = Global().CodigoEmpresa;
            tituloLogin = login->windowTitle();
        });
        // carregar() blocks in the modal login until the handler confirms with code 7 and password
        // 1234.
        janela.carregar();
        QVERIFY(*respondeu);
        QCOMPARE(tempoNoLogin, 500);
        QCOMPARE(versaoNoLogin, QStringLiteral("15"));
        QCOMPARE(empresaNoLogin, 1);
        QCOMPARE(tituloLogin, QStringLiteral("Formulário de login"));
        // A normal load raises no message box.
        QVERIFY(m_operador->mensagens.isEmpty());

        QCOMPARE(janela.windowTitle(), QStringLiteral("Importa conveniado"));
        QCOMPARE(janela.size(), QSize(1128, 609));
        auto* banner = janela.findChild<QLabel*>(QStringLiteral("pnlBanner"));
        // The banner must carry exactly the text built by TextoBarraStatus, with the user's name
        // and the database version laid out in fields with the spacing shown.
        QCOMPARE(banner->text(), TextoBarraStatus());
        QVERIFY(banner->text().contains(QStringLiteral("| Usuário....: Joao da Silva      |")));
        QVERIFY(banner->text().contains(QStringLiteral("| Versão BD: 15           |")));
        // After a load, the run-information labels start blank and the progress bar starts at 0.
        for (const char* rotulo : {"LBL_INF", "LBL_OCORRENCIA_ARQUIVOS", "LBL_OCORRENCIA_ARQUIVOS2"})
            QVERIFY(janela.findChild<QLabel*>(QString::fromLatin1(rotulo))->text().isEmpty());
        QCOMPARE(janela.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))->value(), 0);
        // The inconsistency panel stays hidden until something asks for it.
        QVERIFY(janela.findChild<QGroupBox*>(QStringLiteral("Frame4"))->isHidden());
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        // Once the window is shown at its fixed size, no label or button text may be clipped.
        // TextosCortados lists any that are.
        QCOMPARE(TextosCortados(&janela), QStringList());
    }

    void inicioNoBancoDemo()
    {
        m_operador = std::make_unique<OperadorTesteJanelas>();
        QTemporaryDir pasta;
        QString erro;
        // Creates the demonstration database in a temporary folder.
        QVERIFY2(CriarBancoDemo(pasta.path(), &erro), qPrintable(erro));
        const QByteArray kivoDir = qgetenv("KIVO_DIR");
        // Points KIVO_DIR at that folder and closes the global connection, so carregar() opens the
        // new database instead of keeping a connection left by an earlier slot.
        qputenv("KIVO_DIR", pasta.path().toLocal8Bit());
        Global().Conexao.fechar();

        FRM_IMP_CONVENIADO janela;
        QStringList achados;
        // The handlers are nested. Pressing the login's search button opens a lookup dialog, which
        // the inner handler answers before the password is typed.
        auto respondeu = QuandoModal<GLB_LOGIN>([&](GLB_LOGIN* login) {
            // The operator looks the code up first.
            QuandoModal<GLB_CONSULTA>([&](GLB_CONSULTA* consulta) {
                auto* procura = consulta->findChild<QLineEdit*>(QStringLiteral("txt_Procura"));
                procura->setFocus();
                // A search for "joa" is expected to return two rows, each code then name, in the
                // order asserted below.
                Digitar(procura, QStringLiteral("joa"));
                QTest::keyClick(procura, Qt::Key_Return);
                auto* grade = consulta->findChild<QTableWidget*>(QStringLiteral("Grid1"));
                for (int l = 0; l < grade->rowCount(); ++l)
                    achados << grade->item(l, 0)->text() + u' ' + grade->item(l, 1)->text();
                // Double-clicks the second row (index 1). The test expects that row's code,
                // Demo::UsuarioOperador, to become the login user, so only the password is typed.
                CliqueDuplo(grade->viewport(), grade->visualRect(grade->model()->index(1, 1)).center());
            });
            login->findChild<QPushButton*>(QStringLiteral("CMD_PESQ_USU"))->click();
            auto* senha = login->findChild<QLineEdit*>(QStringLiteral("TXT_SENHA"));
            senha->setFocus();
            Digitar(senha, QStringLiteral("1234"));
            login->findChild<QPushButton*>(QStringLiteral("CMD_CONF"))->click();
        });
        janela.carregar();
        // Restores the earlier KIVO_DIR right after the load.
        qputenv("KIVO_DIR", kivoDir);
        QVERIFY(*respondeu);
        QCOMPARE(achados, (QStringList{QStringLiteral("42 JOANA PEREIRA"), QStringLiteral("7 JOAO DA SILVA")}));
        QCOMPARE(Global().CodigoUsuario, qint32(Demo::UsuarioOperador));
        QVERIFY(m_operador->mensagens.isEmpty());
        QVERIFY(janela.findChild<QLabel*>(QStringLiteral("pnlBanner"))->text().contains(QStringLiteral("Joao da Silva")));
        // Closes the demonstration connection, so later slots do not keep using a database whose
        // temporary folder is removed when this slot ends.
        Global().Conexao.fechar();
    }

    // "Simular" on the example member file, on the demonstration database:
    // the counts and the members that would be dismissed are shown, and
    // nothing of it is in the database or in the import's log.
    void simularNoBancoDemo()
    {
        m_operador = std::make_unique<OperadorTesteJanelas>();
        QTemporaryDir pasta;
        QString erro;
        QVERIFY2(CriarBancoDemo(pasta.path(), &erro), qPrintable(erro));
        const QByteArray kivoDir = qgetenv("KIVO_DIR");
        qputenv("KIVO_DIR", pasta.path().toLocal8Bit());
        Global().Conexao.fechar();
        // The operator holds the right to dismiss (procedure 252).
        const PermissaoDesativacao permissao = PermissaoDesativarAusentes();
        // Saves the permission hook, then replaces it with one that always grants, so the
        // dismissal preview does not depend on the demo user's rights.
        PermissaoDesativarAusentes() = [] { return true; };
        // Restaurar puts KIVO_DIR, the permission hook and the connection back in its destructor.
        // That way they are restored even when a QVERIFY or QCOMPARE leaves the slot early.
        struct Restaurar {
            QByteArray kivoDir;
            PermissaoDesativacao permissao;
            ~Restaurar()
            {
                qputenv("KIVO_DIR", kivoDir);
                PermissaoDesativarAusentes() = permissao;
                Global().Conexao.fechar();
            }
        } restaurar{kivoDir, permissao};

        FRM_IMP_CONVENIADO janela;
        auto respondeu = responderLogin(QStringLiteral("7"), QStringLiteral("1234"));
        janela.carregar();
        QVERIFY(*respondeu);
        janela.show();
        // Lists the examples folder of the source tree, which must hold conveniados.txt.
        QVERIFY(janela.definirPasta(QStringLiteral(KIVO_DIR_FONTES "/examples")));
        auto* arquivos = janela.findChild<QListWidget*>(QStringLiteral("File1"));
        const auto achados = arquivos->findItems(QStringLiteral("conveniados.txt"), Qt::MatchExactly);
        QCOMPARE(achados.size(), 1);
        // Selects the item directly. The job receives only the files selected in the list.
        achados.first()->setSelected(true);
        // click() goes through the check boxes' own signals, so the interlocks apply. It ticks
        // correct-link and dismiss-when-missing.
        janela.findChild<QCheckBox*>(QStringLiteral("CHK_CORRIGE_VINC"))->click();
        janela.findChild<QCheckBox*>(QStringLiteral("ChkDesat"))->click();

        // Reads one SQL value as text. A failed query yields "falhou".
        const auto valor = [](const QString& sql) {
            QVariant v;
            return Global().Conexao.consultarValor(sql, v) ? v.toString() : QStringLiteral("falhou");
        };
        // Snapshots taken before the simulation and compared after it: the client count, the link
        // status of member 1005 and the number of links with status 1.
        const QString clientes = valor(QStringLiteral("SELECT COUNT(*) FROM RC_CLI"));
        const QString vinculo = valor(QStringLiteral("SELECT STS_CRED FROM RC_CLI_CONV_RC_CLI WHERE CD_CLI = 1005"));
        const QString obs = valor(QStringLiteral("SELECT COUNT(*) FROM RC_CLI_CONV_RC_CLI WHERE STS_CRED = 1"));
        // Deletes any real import log, so its absence afterwards shows the simulation did not
        // write one.
        QFile::remove(PastaAplicacao() + QStringLiteral("/LogConvenio.txt"));

        auto* botao = janela.findChild<QPushButton*>(QStringLiteral("CMD_SIMULAR"));
        QVERIFY(botao && botao->isEnabled());
        // A real mouse press on Simular, which runs the simulation on the selected file.
        QTest::mouseClick(botao, Qt::LeftButton);

        auto* painel = janela.findChild<QGroupBox*>(QStringLiteral("FrameResumo"));
        // The simulation reports in its own summary panel, titled for a simulation, with a notice
        // that nothing was written.
        QVERIFY(painel->isVisible());
        QCOMPARE(painel->title(), QStringLiteral("Resultado da simulação"));
        QVERIFY(janela.findChild<QLabel*>(QStringLiteral("LBL_RESUMO_AVISO"))->text().contains(QStringLiteral("nada foi gravado")));
        const QString resumo = janela.findChild<QLabel*>(QStringLiteral("LBL_RESUMO"))->text();
        // Expected figures for conveniados.txt on the demo data: 3 created, 1 that would be
        // dismissed, 8 occurrences, 2 with an agreement not found.
        QVERIFY2(resumo.contains(QStringLiteral("Conveniados criados: 3")), qPrintable(resumo));
        QVERIFY(resumo.contains(QStringLiteral("Conveniados que seriam desativados: 1")));
        QVERIFY(resumo.contains(QStringLiteral("Ocorrências: 8")));
        QVERIFY(resumo.contains(QStringLiteral("Convenio não encontrado: 2")));
        // The grid lists each member that would be dismissed. The single row has code 1005 in
        // column 0 and the name in column 2.
        auto* grade = janela.findChild<QTableWidget*>(QStringLiteral("GradeDesativados"));
        QVERIFY(grade->isVisible());
        QCOMPARE(grade->rowCount(), 1);
        QCOMPARE(grade->item(0, 0)->text(), QStringLiteral("1005"));
        QCOMPARE(grade->item(0, 1)->text(), QStringLiteral("2222"));
        QCOMPARE(grade->item(0, 2)->text(), QStringLiteral("MARCOS ANTONIO DA ROCHA"));

        // Nothing written, the import's log untouched.
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM RC_CLI")), clientes);
        QCOMPARE(valor(QStringLiteral("SELECT STS_CRED FROM RC_CLI_CONV_RC_CLI WHERE CD_CLI = 1005")), vinculo);
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM RC_CLI_CONV_RC_CLI WHERE STS_CRED = 1")), obs);
        QVERIFY(!QFile::exists(PastaAplicacao() + QStringLiteral("/LogConvenio.txt")));
        // The simulation writes its occurrences to a separate "-simulacao" log. The last message
        // ends with that path followed by a space, as the log lists do.
        QVERIFY(QFile::exists(PastaAplicacao() + QStringLiteral("/LogConvenio-simulacao.txt")));
        QVERIFY(mensagens().last().endsWith(PastaAplicacao() + QStringLiteral("/LogConvenio-simulacao.txt ")));
        // The run state does not count the simulation's log as a member-import log.
        QVERIFY(!janela.estado().GerouLogConvenio);

        // Closing the summary hides it again.
        janela.findChild<QPushButton*>(QStringLiteral("CMD_FECHAR_RESUMO"))->click();
        QVERIFY(painel->isHidden());
    }

    // Each product twice: once leaving the login with Cancelar, once with the window's close box.
    void inicioSaidasDoLogin_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<bool>("fecharJanela");
        for (const QString& p : ProdutosTeste()) {
            QTest::addRow("%s Cancelar", qPrintable(p)) << p << false;
            QTest::addRow("%s caixa de fechar", qPrintable(p)) << p << true;
        }
    }
    void inicioSaidasDoLogin()
    {
        QFETCH(QString, produto);
        QFETCH(bool, fecharJanela);
        m_operador = std::make_unique<OperadorTesteJanelas>();
        BancoTeste banco;
        QVERIFY2(banco.criar(produto), qPrintable(banco.erro()));
        QVERIFY(PrepararUsuarios(banco));
        FRM_IMP_CONVENIADO janela;
        auto saiu = QuandoModal<GLB_LOGIN>([fecharJanela](GLB_LOGIN* login) {
            if (fecharJanela)
                login->close();
            else
                login->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
        });
        bool encerrou = false;
        // Leaving the login ends the load by throwing EncerramentoSolicitado, not by returning.
        // Catching it records that this happened.
        try {
            janela.carregar();
        } catch (const EncerramentoSolicitado&) {
            encerrou = true;
        }
        QVERIFY(*saiu);
        QVERIFY(encerrou);
        // No login is confirmed and the banner stays empty, so no session state was set up.
        QVERIFY(!Global().LoginConfirmado);
        QVERIFY(janela.findChild<QLabel*>(QStringLiteral("pnlBanner"))->text().isEmpty());
    }

    void estadoInicial()
    {
        abrir();
        QCOMPARE(marcados(), QStringList{QStringLiteral("Opt_Matricula")});
        QCOMPARE(desabilitados(), QStringList{QStringLiteral("CHK_SOBREPOR")});
        // Captions are compared from UTF-8 literals, because several contain accented letters.
        const QList<QPair<const char*, const char*>> legendas = {
            {"ChkCargaFideli", "Carga de cliente Fidelidade"},
            {"ChkCargaFideliParcial", "Carga de cliente Fidelidade parcial"},
            {"ChkMsgConveniado", "Mensagem do convêniado"},
            {"ChkCargapontos", "Carga de pontos"},
            {"ChkCargapontosAvulso", "Carga de pontos Avulso"},
            {"CHK_CORRIGE_VINC", "Corrigir vinculo"},
            {"CHK_SOBREPOR", "Sobrepor cadastro do conveniado"},
            {"Opt_Fidelidade", "Cartão Fidelidade"},
            {"Opt_Matricula", "Nr. Matricula"},
            {"ChkImportarCartaoTerceiros", "Importar cartão Ardeo (Quintela)"},
            {"ChkDesat", "Desativar convêniado se não encontrar"},
            {"chkValidaCartaoExiste", "Validar se cartão existe"},
            {"Command1", "Layout arquivo"},
            {"CMD_IMP", "Importar"},
            {"Command3", "Fechar"}};
        for (const auto& [nome, legenda] : legendas)
            QCOMPARE(b(QString::fromLatin1(nome))->text(), QString::fromUtf8(legenda));
        QCOMPARE(c<QGroupBox>(QStringLiteral("Frame4"))->title(), QStringLiteral("Dados inconsistentes"));
        QVERIFY(!(w().windowFlags() & Qt::WindowMaximizeButtonHint));
        // Extended selection lets several files be picked with Ctrl or Shift. None are selected at
        // first.
        QCOMPARE(c<QListWidget>(QStringLiteral("File1"))->selectionMode(), QAbstractItemView::ExtendedSelection);
        QVERIFY(c<QListWidget>(QStringLiteral("File1"))->selectedItems().isEmpty());
        QVERIFY(b(QStringLiteral("CMD_IMP"))->isEnabled());
    }

    // Each row lists the names clicked in order, then the boxes expected checked and the boxes
    // expected disabled afterwards. m is Opt_Matricula, checked by default, and s is CHK_SOBREPOR,
    // disabled from the start.
    void travas_data()
    {
        QTest::addColumn<QStringList>("cliques");
        QTest::addColumn<QStringList>("marcadosEsperados");
        QTest::addColumn<QStringList>("desabilitadosEsperados");
        const QString m = QStringLiteral("Opt_Matricula");
        const QString s = QStringLiteral("CHK_SOBREPOR");
        // What the rows establish: loyalty clears points, messages and partial. Partial keeps
        // messages, but messages clear partial. Loyalty keeps correct-link, while points and
        // messages clear it and it clears points. Avulso clears loyalty, and points clears avulso.
        QTest::newRow("fidelidade tira pontos") << QStringList{"ChkCargapontos", "ChkCargaFideli"} << QStringList{"ChkCargaFideli", m} << QStringList{s};
        QTest::newRow("fidelidade tira mensagem e parcial")
            << QStringList{"ChkMsgConveniado", "ChkCargaFideliParcial", "ChkCargaFideli"} << QStringList{"ChkCargaFideli", m} << QStringList{s};
        QTest::newRow("parcial deixa mensagem") << QStringList{"ChkMsgConveniado", "ChkCargaFideliParcial"}
                                                << QStringList{"ChkCargaFideliParcial", "ChkMsgConveniado", m} << QStringList{s};
        QTest::newRow("mensagem tira parcial") << QStringList{"ChkCargaFideliParcial", "ChkMsgConveniado"} << QStringList{"ChkMsgConveniado", m}
                                               << QStringList{s};
        QTest::newRow("fidelidade deixa corrigir vinculo") << QStringList{"CHK_CORRIGE_VINC", "ChkCargaFideli"}
                                                           << QStringList{"ChkCargaFideli", "CHK_CORRIGE_VINC", m} << QStringList{s};
        QTest::newRow("pontos tira corrigir vinculo") << QStringList{"CHK_CORRIGE_VINC", "ChkCargapontos"} << QStringList{"ChkCargapontos", m}
                                                      << QStringList{s};
        QTest::newRow("corrigir vinculo tira pontos") << QStringList{"ChkCargapontos", "CHK_CORRIGE_VINC"} << QStringList{"CHK_CORRIGE_VINC", m}
                                                      << QStringList{s};
        QTest::newRow("mensagem tira corrigir vinculo") << QStringList{"CHK_CORRIGE_VINC", "ChkMsgConveniado"}
                                                        << QStringList{"ChkMsgConveniado", m} << QStringList{s};
        QTest::newRow("avulso tira fidelidade") << QStringList{"ChkCargaFideli", "ChkCargapontosAvulso"} << QStringList{"ChkCargapontosAvulso", m}
                                                << QStringList{s};
        QTest::newRow("pontos tira avulso") << QStringList{"ChkCargapontosAvulso", "ChkCargapontos"} << QStringList{"ChkCargapontos", m}
                                            << QStringList{s};
        // Unticking loyalty does not restore or clear anything else: correct-link stays ticked.
        QTest::newRow("desmarcar nao mexe no resto") << QStringList{"CHK_CORRIGE_VINC", "ChkCargaFideli", "ChkCargaFideli"}
                                                     << QStringList{"CHK_CORRIGE_VINC", m} << QStringList{s};
        // CHK_SOBREPOR is disabled, so clicking it changes nothing.
        QTest::newRow("sobrepor nunca marca") << QStringList{"CHK_SOBREPOR"} << QStringList{m} << QStringList{s};
        // Ticking third-party cards unticks ChkDesat and disables it. Unticking third-party
        // enables ChkDesat again.
        QTest::newRow("cartao de terceiros desativa ChkDesat")
            << QStringList{"ChkDesat", "ChkImportarCartaoTerceiros"} << QStringList{"ChkImportarCartaoTerceiros", m}
            << QStringList{s, "ChkDesat"};
        QTest::newRow("desmarcar terceiros reativa ChkDesat")
            << QStringList{"ChkImportarCartaoTerceiros", "ChkImportarCartaoTerceiros"} << QStringList{m} << QStringList{s};
        // Card mode locks third-party in the state it had (ticked here, so ChkDesat stays
        // disabled) and ticks card-exists validation.
        QTest::newRow("fidelidade prende terceiros marcado")
            << QStringList{"ChkImportarCartaoTerceiros", "Opt_Fidelidade"}
            << QStringList{"Opt_Fidelidade", "ChkImportarCartaoTerceiros", "chkValidaCartaoExiste"}
            << QStringList{s, "ChkImportarCartaoTerceiros", "ChkDesat"};
        // Going back to matrícula unlocks third-party but keeps it ticked, and unticks validation.
        QTest::newRow("matricula solta terceiros e tira validar")
            << QStringList{"ChkImportarCartaoTerceiros", "Opt_Fidelidade", "Opt_Matricula"}
            << QStringList{m, "ChkImportarCartaoTerceiros"} << QStringList{s, "ChkDesat"};
        // Matrícula unticks validation even when it was ticked by hand.
        QTest::newRow("matricula tira validar marcado a mao") << QStringList{"chkValidaCartaoExiste", "Opt_Matricula"} << QStringList{m}
                                                              << QStringList{s};
        // Choosing card mode again re-ticks validation after it was unticked by hand. Third-party
        // was never ticked, so it is locked unticked and ChkDesat stays enabled.
        QTest::newRow("clicar fidelidade de novo") << QStringList{"Opt_Fidelidade", "chkValidaCartaoExiste", "Opt_Fidelidade"}
                                                   << QStringList{"Opt_Fidelidade", "chkValidaCartaoExiste"}
                                                   << QStringList{s, "ChkImportarCartaoTerceiros"};
    }
    void travas()
    {
        QFETCH(QStringList, cliques);
        QFETCH(QStringList, marcadosEsperados);
        QFETCH(QStringList, desabilitadosEsperados);
        abrir();
        // Real mouse clicks, so each box's handlers apply the interlocks as they would for a
        // person.
        for (const QString& nome : cliques)
            clicar(nome);
        // The expected lists are put in Marcaveis order, the order marcados() and desabilitados()
        // report.
        QStringList esperados;
        for (const QString& n : Marcaveis)
            if (marcadosEsperados.contains(n))
                esperados << n;
        QCOMPARE(marcados(), esperados);
        QStringList semUso;
        for (const QString& n : Marcaveis)
            if (desabilitadosEsperados.contains(n))
                semUso << n;
        QCOMPARE(desabilitados(), semUso);
    }

    // Each row gives boxes ticked together and the one kind the dispatcher must pick. Loyalty
    // beats all the others, partial beats messages, points beats avulso and avulso beats messages.
    // With none of these ticked, it is a member import; correct-link alone does not change that.
    void despacho_data()
    {
        QTest::addColumn<QStringList>("caixas");
        QTest::addColumn<TipoImportacao>("tipo");
        QTest::newRow("nenhuma: conveniados") << QStringList{} << TipoImportacao::Conveniados;
        QTest::newRow("so corrigir vinculo: conveniados") << QStringList{"CHK_CORRIGE_VINC"} << TipoImportacao::Conveniados;
        QTest::newRow("fidelidade") << QStringList{"ChkCargaFideli"} << TipoImportacao::Fidelidade;
        QTest::newRow("parcial") << QStringList{"ChkCargaFideliParcial"} << TipoImportacao::FidelidadeParcial;
        QTest::newRow("pontos") << QStringList{"ChkCargapontos"} << TipoImportacao::Pontos;
        QTest::newRow("avulso") << QStringList{"ChkCargapontosAvulso"} << TipoImportacao::PontosAvulso;
        QTest::newRow("mensagens") << QStringList{"ChkMsgConveniado"} << TipoImportacao::Mensagens;
        QTest::newRow("parcial antes de mensagens") << QStringList{"ChkMsgConveniado", "ChkCargaFideliParcial"} << TipoImportacao::FidelidadeParcial;
        QTest::newRow("fidelidade antes de tudo")
            << QStringList{"ChkCargapontosAvulso", "ChkMsgConveniado", "ChkCargapontos", "ChkCargaFideliParcial", "ChkCargaFideli"}
            << TipoImportacao::Fidelidade;
        QTest::newRow("pontos antes de avulso") << QStringList{"ChkCargapontosAvulso", "ChkCargapontos"} << TipoImportacao::Pontos;
        QTest::newRow("avulso antes de mensagens") << QStringList{"ChkMsgConveniado", "ChkCargapontosAvulso"} << TipoImportacao::PontosAvulso;
    }
    void despacho()
    {
        QFETCH(QStringList, caixas);
        QFETCH(TipoImportacao, tipo);
        abrir();
        // Ticked in code, so that pairs the interlocks keep apart are tried too.
        for (const QString& n : caixas)
            b(n)->setChecked(true);
        // One press must ask the factory exactly once, for the expected kind, and run that single
        // job without any message box.
        clicar(QStringLiteral("CMD_IMP"));
        QCOMPARE(m_pedidos, QList<TipoImportacao>{tipo});
        QCOMPARE(m_opcoesVistas.size(), 1);
        QVERIFY(mensagens().isEmpty());
        // The fake job's info text reaching LBL_INF shows that the job was handed the window's own
        // panel.
        QCOMPARE(c<QLabel>(QStringLiteral("LBL_INF"))->text(), QStringLiteral("Processo concluído."));
    }

    void opcoesDoTrabalho()
    {
        abrir();
        QTemporaryDir pasta;
        // Four .txt files in mixed case and one .csv. The list is expected to show only the .txt
        // files, including the upper-case B.TXT, sorted without regard to case: a, B, c, d.
        for (const char* nome : {"c.txt", "a.txt", "B.TXT", "notas.csv", "d.txt"})
            QVERIFY(QFile(pasta.filePath(QString::fromLatin1(nome))).open(QIODevice::WriteOnly));
        QVERIFY(w().definirPasta(pasta.path()));
        auto* arquivos = c<QListWidget>(QStringLiteral("File1"));
        QStringList nomes;
        for (int i = 0; i < arquivos->count(); ++i)
            nomes << arquivos->item(i)->text();
        QCOMPARE(nomes, (QStringList{"a.txt", "B.TXT", "c.txt", "d.txt"}));
        // Picked out of order with Ctrl: the job still gets them in list order.
        for (int linha : {3, 0, 2})
            QTest::mouseClick(arquivos->viewport(), Qt::LeftButton, Qt::ControlModifier, arquivos->visualItemRect(arquivos->item(linha)).center());
        // Through the interlock, card mode also ticks card-exists validation, which is why
        // validarCartaoExiste is expected true below.
        clicar(QStringLiteral("Opt_Fidelidade"));
        clicar(QStringLiteral("CHK_CORRIGE_VINC"));
        clicar(QStringLiteral("ChkDesat"));
        clicar(QStringLiteral("CMD_IMP"));
        QCOMPARE(m_opcoesVistas.size(), 1);
        const OpcoesImportacao& o = m_opcoesVistas.first();
        // Compared as QDir, so two spellings of the same folder path still match.
        QCOMPARE(QDir(o.pasta), QDir(pasta.path()));
        // Bare file names in list order. The Ctrl clicks on rows 3, 0 and 2 come out as a, c, d.
        QCOMPARE(o.arquivos, (QStringList{"a.txt", "c.txt", "d.txt"}));
        QVERIFY(o.modoCartao);
        QVERIFY(o.validarCartaoExiste);
        QVERIFY(o.corrigirVinculo);
        QVERIFY(o.desativar);
        // sobrepor stays false because its box is disabled, and third-party was never ticked.
        QVERIFY(!o.sobrepor);
        QVERIFY(!o.importarCartaoTerceiros);
    }

    void trabalhoIndisponivel()
    {
        abrir();
        // This factory returns null, meaning there is no job for the kind. The request is still
        // recorded.
        w().definirFabrica([this](TipoImportacao tipo) -> std::unique_ptr<TrabalhoImportacao> {
            m_pedidos << tipo;
            return nullptr;
        });
        // A leftover text that must survive, showing the window does not reset the run's labels
        // when there is no job.
        c<QLabel>(QStringLiteral("LBL_OCORRENCIA_ARQUIVOS"))->setText(QStringLiteral("anterior"));
        clicar(QStringLiteral("ChkCargapontos"));
        clicar(QStringLiteral("CMD_IMP"));
        QCOMPARE(m_pedidos, QList<TipoImportacao>{TipoImportacao::Pontos});
        // A single information box whose text comes from TextoTrabalhoIndisponivel and names the
        // option's caption in quotes.
        QCOMPARE(mensagens(), QStringList{QStringLiteral("Informação: ") + TextoTrabalhoIndisponivel(TipoImportacao::Pontos)});
        QVERIFY(mensagens().first().contains(QStringLiteral("\"Carga de pontos\"")));
        // Nothing ran: the labels and the run state are as they were.
        QCOMPARE(c<QLabel>(QStringLiteral("LBL_OCORRENCIA_ARQUIVOS"))->text(), QStringLiteral("anterior"));
        QVERIFY(c<QLabel>(QStringLiteral("LBL_INF"))->text().isEmpty());
        // No run took place, so the import button was never locked.
        QVERIFY(b(QStringLiteral("CMD_IMP"))->isEnabled());
    }

    // The layout text expected for each choice, with lines joined by CR LF. The help picks by its
    // own precedence, which differs from the dispatcher's.
    void ajudaDeLayout_data()
    {
        QTest::addColumn<QStringList>("caixas");
        QTest::addColumn<QString>("texto");
        const QString nl = QStringLiteral("\r\n");
        const QString fidelidade = QStringLiteral("Layout para carga de dados fidelidade separado por # ") + nl
            + QStringLiteral("Numero do cartão#Nome do cliente#Cpf#Classificação de desconto#Endereço#Bairro#Cidade#UF#CEP#DDD#Telefone#DDD fax#Fax#Email#Sexo#Data de nascimento");
        const QString pontos = QStringLiteral("Layout para carga de pontos separado por # ") + nl + QStringLiteral("Código da Filial#Cnpj#Nr. cartão#Data#Valor#Cupom");
        const QString avulso = QStringLiteral("O layout do arquivo deverá ser gerado por:") + nl
            + QStringLiteral("Numero do cartão# Numero do controle# Qtde de pontos# Data# Cód Motivo#") + nl
            + QStringLiteral("Cada campo deve ser separado por # (hashtag)") + nl + QStringLiteral("Exemplo:") + nl
            + QStringLiteral("00000001#00000001#25#2024-05-20#20#") + nl + QStringLiteral("OBS: Um cartão por linha no arquivo!");
        const QString mensagens = QStringLiteral("Layout para carga de mensagens de conveniados separado por # ") + nl
            + QStringLiteral("CNPJ Convênio#Matricula#Mensagem");
        const QString parcial = QStringLiteral("Layout para carga de dados fidelidade separado por # ") + nl
            + QStringLiteral("Numero do cartão#Nome do cliente#Cpf#Classificação de desconto");
        const QString conveniados = QStringLiteral("Layout para carga de conveniados separado por # ") + nl
            + QStringLiteral("CNPJ#nome do conveniado# matricula#numero do cartão#limite de compra#CPF#Plano de venda");
        // With nothing ticked, the member-import layout is shown.
        QTest::newRow("nenhuma") << QStringList{} << conveniados;
        QTest::newRow("fidelidade") << QStringList{"ChkCargaFideli"} << fidelidade;
        QTest::newRow("pontos") << QStringList{"ChkCargapontos"} << pontos;
        QTest::newRow("avulso") << QStringList{"ChkCargapontosAvulso"} << avulso;
        QTest::newRow("mensagens") << QStringList{"ChkMsgConveniado"} << mensagens;
        QTest::newRow("parcial") << QStringList{"ChkCargaFideliParcial"} << parcial;
        // Its own order, not the dispatch's: messages before partial.
        QTest::newRow("mensagem e parcial") << QStringList{"ChkMsgConveniado", "ChkCargaFideliParcial"} << mensagens;
        // Points takes precedence over partial in the help as well.
        QTest::newRow("pontos antes de fidelidade parcial") << QStringList{"ChkCargaFideliParcial", "ChkCargapontos"} << pontos;
        // Correct-link is not a kind, so the member-import layout still shows.
        QTest::newRow("corrigir vinculo nao conta") << QStringList{"CHK_CORRIGE_VINC"} << conveniados;
    }
    void ajudaDeLayout()
    {
        QFETCH(QStringList, caixas);
        QFETCH(QString, texto);
        abrir();
        // Ticked in code, bypassing the interlocks, as in despacho.
        for (const QString& n : caixas)
            b(n)->setChecked(true);
        // Command1 is the "Layout arquivo" button.
        clicar(QStringLiteral("Command1"));
        QCOMPARE(m_operador->mensagens.size(), 1);
        QCOMPARE(m_operador->mensagens.first().tipo, TipoMensagem::Informacao);
        QCOMPARE(m_operador->mensagens.first().titulo, QStringLiteral("Informação"));
        QCOMPARE(m_operador->mensagens.first().texto, texto);
        // Showing the help starts no job.
        QVERIFY(m_pedidos.isEmpty());
    }

    void resumoNomeiaOsLogs()
    {
        abrir();
        // From here on, every fake job marks its kind's log.
        m_logar = true;
        const QString app = PastaAplicacao();
        auto* aviso = c<QLabel>(QStringLiteral("LBL_OCORRENCIA_ARQUIVOS"));
        auto* lista = c<QLabel>(QStringLiteral("LBL_OCORRENCIA_ARQUIVOS2"));
        const QString nl = QStringLiteral("\r\n");

        clicar(QStringLiteral("CMD_IMP")); // member import logs
        // Every log path is followed by one space, and the paths are concatenated with nothing
        // else between them.
        const QString convenio = app + QStringLiteral("/LogConvenio.txt ");
        // The warning text has a title line, a prompt line, then the log list, joined with CR LF.
        QCOMPARE(mensagens(), QStringList{QStringLiteral("Advertência: Erro na importação") + nl + QStringLiteral("Verifique os seguintes arquivos:") + nl + convenio});
        QCOMPARE(aviso->text(), QStringLiteral("Foi gerado log com observações sobre a importação."));
        QCOMPARE(lista->text(), convenio);

        // A loyalty load in the same window: both logs, in the summary's order.
        clicar(QStringLiteral("ChkCargaFideli"));
        clicar(QStringLiteral("CMD_IMP"));
        // The member-log flag from the first run is still set, so both logs are listed, the member
        // log first.
        const QString ambos = convenio + app + QStringLiteral("/LogFidelidade.txt ");
        QCOMPARE(mensagens().size(), 2);
        QCOMPARE(mensagens().last(), QStringLiteral("Advertência: Erro na importação") + nl + QStringLiteral("Verifique os seguintes arquivos:") + nl + ambos);
        QCOMPARE(lista->text(), ambos);

        // Points logged too: listed first, the earlier marks still there.
        clicar(QStringLiteral("ChkCargapontosAvulso"));
        clicar(QStringLiteral("CMD_IMP"));
        // The avulso log comes right after the prompt line's CR LF, ahead of the two earlier logs.
        QVERIFY(mensagens().last().endsWith(nl + app + QStringLiteral("/LogCargaPontosAvulso.txt ") + ambos));

        // A run that logs nothing clears both labels and shows no box.
        m_logar = false;
        clicar(QStringLiteral("CMD_IMP"));
        // No new box appears, so the count stays at three.
        QCOMPARE(mensagens().size(), 3);
        QVERIFY(aviso->text().isEmpty());
        QVERIFY(lista->text().isEmpty());
        // The per-kind flags persist across runs in the window's state, while GerouLog is cleared
        // for each run. The labels follow GerouLog.
        QVERIFY(w().estado().GerouLogConvenio && w().estado().GerouLogFidelidade && w().estado().GerouLogPontosAvulso);
        QVERIFY(!w().estado().GerouLog);
    }

    // The member import's guard on mass dismissal, through the window: the
    // file lists seven of the ten active members of agreement 10 (three,
    // 30%, would go, above the default 20%) after a line of an unknown
    // agreement, which logs. The question names the agreement, the count
    // and the share; only "Sim" dismisses. The end of the run tells the
    // guard's decision and offers the log this run wrote, opened through
    // the window's seam (no viewer is launched).
    void guardaDesativacao_data()
    {
        // Two rows per product: answer "Não" and accept the offer to open the log, or answer "Sim"
        // and decline the offer.
        QTest::addColumn<QString>("produto");
        QTest::addColumn<bool>("sim");
        QTest::addColumn<bool>("abrirLog");
        for (const QString& p : ProdutosTeste()) {
            QTest::addRow("%s Nao", qPrintable(p)) << p << false << true;
            QTest::addRow("%s Sim", qPrintable(p)) << p << true << false;
        }
    }
    void guardaDesativacao()
    {
        QFETCH(QString, produto);
        QFETCH(bool, sim);
        QFETCH(bool, abrirLog);
        m_operador = std::make_unique<OperadorTesteJanelas>();
        BancoTeste banco;
        QVERIFY2(banco.criar(produto), qPrintable(banco.erro()));
        Global().CodigoEmpresa = 1;
        Global().CodigoUsuario = 1; // the administrator may dismiss
        // Client 100 owns agreement 10. Its tax id is the first field of every member line in the
        // file.
        QVERIFY(banco.executar(QStringLiteral("INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI, CGC_CPF, CD_CID) VALUES (1, 100, 'EMPRESA', '83451276000113', 5)")));
        QVERIFY(banco.executar(QStringLiteral("INSERT INTO RC_CLI_CONV (CD_EMP, CD_CONV, CD_CLI, DS_CONV, FLAG_PRODUZIR_CARTAO) VALUES (1, 10, 100, 'METALURGICA', 0)")));
        QVERIFY(banco.executar(QStringLiteral("INSERT INTO RC_CLI_CONV_VINC_RC_CLI (CD_EMP, CD_CONV, CD_CLI) VALUES (1, 10, 100)")));
        // The first line carries an unknown tax id, which the import logs as an occurrence.
        QStringList linhas{QStringLiteral("99999999000199#DESCONHECIDO#1#0#1,00#1#1")};
        // Ten active members, 501 to 510, are linked to agreement 10 with credit 100. Only 501 to
        // 507 go into the file, with 450,00, so 508 to 510 are the three missing.
        for (int c = 501; c <= 510; ++c) {
            QVERIFY(banco.executar(QStringLiteral("INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI, CGC_CPF, STS_CRED) VALUES (1, %1, 'MEMBRO %1', '1', 0)").arg(c)));
            QVERIFY(banco.executar(QStringLiteral("INSERT INTO RC_CLI_CONV_RC_CLI (CD_EMP, CD_CONV, CD_CLI, MATRICULA, VLR_CRED, STS_CRED) "
                                                  "VALUES (1, 10, %1, '%1', 100, 0)").arg(c)));
            if (c <= 507)
                linhas << QStringLiteral("83451276000113#MEMBRO %1#%1#0#450,00#1#1").arg(c);
        }
        const QString entrada = banco.pastaAplicacao() + QStringLiteral("/../entrada");
        QDir().mkpath(entrada);
        {
            QFile f(entrada + QStringLiteral("/conv.txt"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Written as Latin-1 bytes, with CR LF line ends and a final CR LF after the last
            // line.
            f.write(linhas.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
        }
        // One answer for the dismissal question and one for the "open log" offer.
        m_operador->respostasPerguntas = {sim};
        m_operador->respostasAcao = {abrirLog};

        FRM_IMP_CONVENIADO janela;
        QStringList abertos;
        // Replaces the log viewer with a recorder. Returning true reports the log as opened.
        janela.definirAbrirLog([&](const QString& caminho) {
            abertos << caminho;
            return true;
        });
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        // cleanPath folds the ".." so the folder is handed over as a plain path.
        QVERIFY(janela.definirPasta(QDir::cleanPath(entrada)));
        auto* lista = janela.findChild<QListWidget*>(QStringLiteral("File1"));
        const QList<QListWidgetItem*> itens = lista->findItems(QStringLiteral("conv.txt"), Qt::MatchExactly);
        QCOMPARE(itens.size(), 1);
        itens.first()->setSelected(true);
        janela.findChild<QCheckBox*>(QStringLiteral("ChkDesat"))->setChecked(true);
        // Called directly rather than by a click. It imports the selected file with dismissal
        // turned on.
        janela.importar();

        // 3 missing out of 10 active is 30%, above the 20% limit, so confirmation is asked once
        // with these figures.
        QCOMPARE(m_operador->perguntas,
                 QStringList{QStringLiteral("O arquivo conv.txt não lista 3 dos 10 conveniados ativos do convênio 10 - METALURGICA (30%).\r\n"
                                            "O limite para desativar sem confirmação é 20% (Limite Desativacao no KIVO2.INI).\r\n\r\n"
                                            "Desativar esses 3 conveniados?")});
        // Only "Sim" dismisses, setting three links to status 1 and writing one dismissal record.
        // With either answer, the seven listed members are updated to 450.
        QCOMPARE(banco.contar(QStringLiteral("RC_CLI_CONV_RC_CLI"), QStringLiteral("STS_CRED = 1")), sim ? 3 : 0);
        QCOMPARE(banco.contar(QStringLiteral("WEB_CONV_DEMITE")), sim ? 1 : 0);
        QCOMPARE(banco.contar(QStringLiteral("RC_CLI_CONV_RC_CLI"), QStringLiteral("VLR_CRED = 450")), 7);

        // LBL_DESATIVACAO reports the guard's decision, whether it was yes or no.
        auto* decisao = janela.findChild<QLabel*>(QStringLiteral("LBL_DESATIVACAO"));
        QVERIFY(decisao->isVisible());
        QCOMPARE(decisao->text(),
                 sim ? QStringLiteral("Desativados 3 de 10 conveniados ativos do convênio 10 - METALURGICA (30%), acima do limite de 20%, com confirmação.")
                     : QStringLiteral("Desativação não feita (sem confirmação): o arquivo conv.txt não lista 3 de 10 conveniados ativos do"
                                      " convênio 10 - METALURGICA (30%), acima do limite de 20%."));
        // The summary of the last run keeps exactly one dismissal entry, whatever the answer.
        QCOMPARE(janela.resumoUltimaExecucao().desativacoes.size(), 1);

        // The warning names the logs as always, with the offer beside OK.
        const QString log = PastaAplicacao() + QStringLiteral("/LogConvenio.txt");
        QCOMPARE(m_operador->mensagens.size(), 1);
        QCOMPARE(m_operador->mensagens.first().texto,
                 QStringLiteral("Erro na importação\r\nVerifique os seguintes arquivos:\r\n") + log + u' ');
        // The "Abrir log" action is offered beside OK.
        QCOMPARE(m_operador->acoesOferecidas, QStringList{QStringLiteral("Abrir log")});
        QCOMPARE(abertos, abrirLog ? QStringList{log} : QStringList());

        // A viewer that does not open it is told.
        if (abrirLog) {
            // A viewer that reports failure to open.
            janela.definirAbrirLog([](const QString&) { return false; });
            m_operador->respostasAcao = {true};
            // The import register is emptied before each repeat run of the same file.
            QVERIFY(banco.executar(QStringLiteral("DELETE FROM KIVO_IMPORTACAO")));
            janela.importar();
            // Three messages: the first run's warning, the repeat run's warning, then the notice
            // that the log could not be opened.
            QCOMPARE(m_operador->mensagens.size(), 3);
            QCOMPARE(m_operador->mensagens.last().texto,
                     QStringLiteral("Não foi possível abrir o log ") + log + QStringLiteral(": nenhum programa da área de trabalho o abriu."));
        }

        // A run that reaches no dismissal hides the line.
        janela.findChild<QCheckBox*>(QStringLiteral("ChkDesat"))->setChecked(false);
        QVERIFY(banco.executar(QStringLiteral("DELETE FROM KIVO_IMPORTACAO")));
        janela.importar();
        // With ChkDesat off, no dismissal is reached, so the decision label is hidden again.
        QVERIFY(decisao->isHidden());
    }

    void execucaoTravada()
    {
        abrir();
        bool travado = false, repetiu = false, mudou = false;
        int execucoes = 0;
        // The fake job inspects the window from inside its own run: the run flag, plus the lock on
        // the import button, the file list, an option box and the drive list.
        w().definirFabrica([&](TipoImportacao) -> std::unique_ptr<TrabalhoImportacao> {
            return std::make_unique<TrabalhoFalso>([&](const OpcoesImportacao&, EstadoExecucao&, PainelImportacao&) {
                ++execucoes;
                travado = w().emExecucao() && !b(QStringLiteral("CMD_IMP"))->isEnabled()
                    && !c<QListWidget>(QStringLiteral("File1"))->isEnabled() && !b(QStringLiteral("ChkCargaFideli"))->isEnabled()
                    && !c<QComboBox>(QStringLiteral("Drive1"))->isEnabled();
                // A second press, by hand or by code, while this run goes on.
                clicar(QStringLiteral("CMD_IMP"));
                // A direct importar() during a run must be refused too, so execucoes stays at 1.
                w().importar();
                repetiu = execucoes > 1;
                // Option boxes are locked during a run, so this click changes nothing.
                clicar(QStringLiteral("ChkCargapontos"));
                mudou = b(QStringLiteral("ChkCargapontos"))->isChecked();
                // Closing the window waits for the run.
                QVERIFY(!w().close());
            });
        });
        // Everything the job sees is stored in flags and asserted here, after the run.
        clicar(QStringLiteral("CMD_IMP"));
        QCOMPARE(execucoes, 1);
        QVERIFY(travado);
        QVERIFY(!repetiu);
        QVERIFY(!mudou);
        // The close attempt during the run was refused, so the window is still shown.
        QVERIFY(w().isVisible());
        QVERIFY(!w().emExecucao());
        QVERIFY(b(QStringLiteral("CMD_IMP"))->isEnabled());
        QVERIFY(b(QStringLiteral("ChkCargaFideli"))->isEnabled());
        QVERIFY(c<QListWidget>(QStringLiteral("File1"))->isEnabled());
        // With the run over, closing succeeds.
        QVERIFY(w().close());
    }

    void painelDeInconsistencias()
    {
        abrir();
        // The window is used through its PainelImportacao interface, the same way jobs use it.
        PainelImportacao& p = w();
        auto* painel = c<QGroupBox>(QStringLiteral("Frame4"));
        auto* grade = c<QTableWidget>(QStringLiteral("MSHFlexGrid1"));
        // A throwaway row, then limparGrade, shows that clearing empties the grid before the real
        // rows go in.
        p.adicionarLinhaGrade({QString(), "x", "x", "x", "x"}, CorLinhaGrade::Existente);
        p.limparGrade();
        QCOMPARE(p.linhasGrade(), 0);
        // Rows have five cells, the first in a hidden column. Existente and Tentativa choose the
        // row colours checked below.
        p.adicionarLinhaGrade({QString(), QStringLiteral("Cadastrado"), QStringLiteral("00001234"), QStringLiteral("1102"), QStringLiteral("MARIA DAS DORES")},
                              CorLinhaGrade::Existente);
        p.adicionarLinhaGrade({QString(), QStringLiteral("Importação"), QStringLiteral("00001234"), QString(), QStringLiteral("JOSE DA SILVA")},
                              CorLinhaGrade::Tentativa);
        QCOMPARE(p.linhasGrade(), 2);
        // Adding rows does not show the panel; only mostrarPainelInconsistencia does.
        QVERIFY(painel->isHidden());
        p.mostrarPainelInconsistencia();
        QVERIFY(painel->isVisible());
        const QWidget* principal = c<QWidget>(QStringLiteral("painelPrincipal"));
        QCOMPARE(painel->x(), principal->x());
        QCOMPARE(painel->y(), 2);

        QStringList cabecalho;
        for (int i = 0; i < grade->columnCount(); ++i)
            cabecalho << grade->horizontalHeaderItem(i)->text();
        QCOMPARE(cabecalho, (QStringList{QString(), "Situação", "Matricula", "Código", "Nome"}));
        QVERIFY(grade->isColumnHidden(0));
        // Columns 1 to 3 are 133, 100 and 100 wide. The name column gets the rest: width − 4 −
        // 353, where 353 is 20 more than 133 + 100 + 100.
        QCOMPARE(grade->columnWidth(1), 133);
        QCOMPARE(grade->columnWidth(2), 100);
        QCOMPARE(grade->columnWidth(3), 100);
        QCOMPARE(grade->columnWidth(4), grade->width() - 4 - 353);
        QVERIFY(grade->horizontalHeader()->styleSheet().contains(QStringLiteral("rgb(192,192,192)")));
        QCOMPARE(grade->item(0, 1)->text(), QStringLiteral("Cadastrado"));
        QCOMPARE(grade->item(1, 4)->text(), QStringLiteral("JOSE DA SILVA"));
        // Existing rows are light yellow and attempt rows light green, checked on different cells.
        QCOMPARE(grade->item(0, 4)->background().color(), QColor(255, 255, 192));
        QCOMPARE(grade->item(1, 2)->background().color(), QColor(192, 255, 192));

        // The attempt's row shows its situation whole, whatever the font.
        p.adicionarLinhaGrade({QString(), QStringLiteral("Tentativa de importação"), QStringLiteral("00001234"), QString(),
                               QStringLiteral("JOSE DA SILVA")},
                              CorLinhaGrade::Tentativa);
        // Showing the panel again refits column 1 to its longest situation text, so the new long
        // text is not clipped. The name column shrinks to match: width − 4 − column 1 − 220, where
        // 220 is 100 + 100 + 20.
        p.mostrarPainelInconsistencia();
        // The cast reaches QAbstractItemView's public sizeHintForColumn, because QTableView
        // overrides it as protected.
        const int necessario = static_cast<const QAbstractItemView*>(grade)->sizeHintForColumn(1);
        QVERIFY2(grade->columnWidth(1) >= necessario, qPrintable(QStringLiteral("%1 < %2").arg(grade->columnWidth(1)).arg(necessario)));
        QVERIFY(grade->columnWidth(1) >= grade->fontMetrics().horizontalAdvance(QStringLiteral("Tentativa de importação")));
        QCOMPARE(grade->columnWidth(4), grade->width() - 4 - grade->columnWidth(1) - 220);

        // Fechar (Command3) hides the inconsistency panel.
        clicar(QStringLiteral("Command3"));
        QVERIFY(painel->isHidden());
    }

    void progressoSemMaximoNaoViraOcupado()
    {
        abrir();
        PainelImportacao& p = w();
        auto* barra = c<QProgressBar>(QStringLiteral("ProgressBar1"));
        // A maximum of 0 would leave QProgressBar with equal minimum and maximum, which is its
        // busy mode. The window must keep a real range.
        p.definirProgressoMaximo(0);
        p.definirProgressoValor(0);
        QVERIFY(barra->maximum() > barra->minimum());
        p.definirProgressoMaximo(40);
        p.definirProgressoValor(25);
        // progressoValor reads back the value that was set, here 25 of 40.
        QCOMPARE(p.progressoValor(), qint64(25));
        QCOMPARE(barra->maximum(), 40);
        p.definirInfo(QStringLiteral("Arquivo 0 de 2 Arq:a.txt"));
        // definirLinha writes to LBL_OCORRENCIA_ARQUIVOS, the same label that later reports the
        // logs.
        p.definirLinha(QStringLiteral("Linha: 07"));
        QCOMPARE(c<QLabel>(QStringLiteral("LBL_INF"))->text(), QStringLiteral("Arquivo 0 de 2 Arq:a.txt"));
        QCOMPARE(c<QLabel>(QStringLiteral("LBL_OCORRENCIA_ARQUIVOS"))->text(), QStringLiteral("Linha: 07"));
    }

    void pastasEUnidades()
    {
        abrir();
        QTemporaryDir raiz;
        // Only the nested lote/maio folder holds a file, so the root lists no files.
        QVERIFY(QDir(raiz.path()).mkpath(QStringLiteral("lote/maio")));
        QVERIFY(QFile(raiz.filePath(QStringLiteral("lote/maio/pontos.txt"))).open(QIODevice::WriteOnly));
        QVERIFY(w().definirPasta(raiz.path()));
        auto* pastas = c<QListWidget>(QStringLiteral("Dir1"));
        auto* arquivos = c<QListWidget>(QStringLiteral("File1"));
        QCOMPARE(arquivos->count(), 0);

        // Double click on a folder opens it; the file list follows.
        QListWidgetItem* lote = pastas->findItems(QStringLiteral("lote"), Qt::MatchEndsWith).value(0);
        QVERIFY(lote);
        // Opening lote makes it the current folder.
        CliqueDuplo(pastas->viewport(), pastas->visualItemRect(lote).center());
        QCOMPARE(QDir(w().pasta()), QDir(raiz.filePath(QStringLiteral("lote"))));
        QListWidgetItem* maio = pastas->findItems(QStringLiteral("maio"), Qt::MatchEndsWith).value(0);
        QVERIFY(maio);
        CliqueDuplo(pastas->viewport(), pastas->visualItemRect(maio).center());
        // Inside maio, the file list shows its one file.
        QCOMPARE(arquivos->count(), 1);
        QCOMPARE(arquivos->item(0)->text(), QStringLiteral("pontos.txt"));
        // The path from the root down is listed above, and leads back up.
        QListWidgetItem* acima = pastas->findItems(QStringLiteral("lote"), Qt::MatchEndsWith).value(0);
        QVERIFY(acima);
        CliqueDuplo(pastas->viewport(), pastas->visualItemRect(acima).center());
        QCOMPARE(QDir(w().pasta()), QDir(raiz.filePath(QStringLiteral("lote"))));

        // A folder that cannot be read: a warning, and the lists stay.
        QVERIFY(!w().definirPasta(raiz.filePath(QStringLiteral("nao-existe"))));
        // Exactly one warning box appears; the current folder and the folder list stay as they
        // were.
        QCOMPARE(m_operador->mensagens.size(), 1);
        QCOMPARE(m_operador->mensagens.first().tipo, TipoMensagem::Advertencia);
        QCOMPARE(QDir(w().pasta()), QDir(raiz.filePath(QStringLiteral("lote"))));
        QVERIFY(pastas->count() > 0);

        // The drive list holds the mounted volumes, the current one chosen.
        auto* unidades = c<QComboBox>(QStringLiteral("Drive1"));
        // At least one volume is listed, "/" is among them, and the current folder lies on the
        // chosen volume.
        QVERIFY(unidades->count() >= 1);
        QVERIFY(w().unidades().contains(QStringLiteral("/")));
        QVERIFY(w().pasta().startsWith(unidades->currentData().toString()));
        // Switching to "/" leaves a folder that exists as current.
        QVERIFY(w().definirUnidade(QStringLiteral("/")));
        QVERIFY(QDir(w().pasta()).exists());
    }

    void barraDeStatus()
    {
        abrir();
        auto* barra = c<QStatusBar>(QStringLiteral("StatusBar1"));
        QVERIFY(barra);
        const QList<QLabel*> paineis = barra->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        // Exactly six labels sit directly in the status bar. Labels nested deeper are not counted.
        QCOMPARE(paineis.size(), 6);
        // Today's date, in day/month/year form.
        QCOMPARE(c<QLabel>(QStringLiteral("pnlData"))->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        QVERIFY(c<QLabel>(QStringLiteral("pnlTexto"))->text().isEmpty());
        auto* ins = c<QLabel>(QStringLiteral("pnlIns"));
        QCOMPARE(ins->text(), QStringLiteral("INS"));
        QCOMPARE(c<QLabel>(QStringLiteral("pnlCaps"))->text(), QStringLiteral("CAPS"));
        QCOMPARE(c<QLabel>(QStringLiteral("pnlNum"))->text(), QStringLiteral("NUM"));
        // Insert toggles the INS panel's enabled state. QTRY_COMPARE keeps polling until it flips
        // or times out.
        const bool antes = ins->isEnabled();
        QTest::keyClick(c<QListWidget>(QStringLiteral("File1")), Qt::Key_Insert);
        QTRY_COMPARE(ins->isEnabled(), !antes);
    }
};

// Creates the QApplication the widgets need, then runs every test slot.
QTEST_MAIN(TestFrmImpConveniado)
#include "tst_frm_imp_conveniado.moc"

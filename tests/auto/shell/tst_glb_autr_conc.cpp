// GLB_AUTR_CONC against a real database (SQLite and PostgreSQL): each
// refusal with its box and where the focus goes, the authorization that is
// recorded, Esc and "&Cancela" that record nothing, the keys of the box,
// the set-up for procedure 9, and the whole way from VerificarPermissao
// through the operator to the box and back.

#include "apoiojanelas.h"

#include "db/estado.h"
#include "services/janelas/glb_autr_conc.h"
#include "services/permissao.h"
#include "shell/convencoes.h"
#include "shell/operadorjanelas.h"
#include "support/permissoesteste.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
// The test operator, answering a request for an authorization with the
// real box (what the windowed program's operator does).
class OperadorAutorizacao : public OperadorTesteJanelas {
public:
    // Keeps each request in autorizacoes before opening the real box, then returns the box's
    // answer unchanged, so the code that asked sees exactly what the supervisor chose.
    bool pedirAutorizacao(const DadosAutorizacao& dados) override
    {
        autorizacoes.append(dados);
        return GLB_AUTR_CONC::perguntar(dados);
    }
};

// This form name goes into NmForm and also appears inside the audit action text that
// pelaVerificacao compares.
const QString Importacao = QStringLiteral("FRM_IMP_CONVENIADO");

// Builds the request for procedure 252 with the deactivation description, the import form and Acao
// 6. The caixa defaults to 0; autoriza passes 4 and expects it back as CD_CX, and iniciaVariaveis
// passes 7 and expects it kept.
DadosAutorizacao dadosDesativacao(qint16 caixa = 0)
{
    DadosAutorizacao d;
    d.CdProcd = 252;
    d.DsProcd = Permissoes::Desativacao();
    d.NmForm = Importacao;
    d.CodigodoCaixa = caixa;
    d.Acao = 6;
    return d;
}

// Looks a widget up by its object name, giving null when no child has that name. These names
// (MSK_CD_USU, TXT_SENHA, CMD_OK, CMD_CANCELAR) are also what the focus checks compare.
template <class T>
T* filho(QWidget* janela, const char* nome)
{
    return janela->findChild<T*>(QString::fromLatin1(nome));
}
} // namespace

class TestGlbAutrConc : public QObject {
    Q_OBJECT

private:
    // A new operator is made for each case in prepararBanco. The database outlives cases, and the
    // box is made in abrir and dropped in cleanup.
    std::unique_ptr<OperadorAutorizacao> m_operador;
    std::unique_ptr<BancoTeste> m_banco;
    std::unique_ptr<GLB_AUTR_CONC> m_dialogo;

    QLineEdit* usuario() { return filho<QLineEdit>(m_dialogo.get(), "MSK_CD_USU"); }
    QLineEdit* senha() { return filho<QLineEdit>(m_dialogo.get(), "TXT_SENHA"); }
    QPushButton* ok() { return filho<QPushButton>(m_dialogo.get(), "CMD_OK"); }
    QPushButton* cancela() { return filho<QPushButton>(m_dialogo.get(), "CMD_CANCELAR"); }
    // Joins each recorded message as "title: text", so a data row can name the kind of box and its
    // wording in one string, for example "Informação: Senha inválida!".
    QStringList mensagens() const
    {
        QStringList r;
        for (const auto& m : m_operador->mensagens)
            r << m.titulo + QStringLiteral(": ") + m.texto;
        return r;
    }
    // Counts every row of the authorization table, including any row a case inserts itself.
    int autorizacoesGravadas() { return m_banco->contar(QStringLiteral("GLB_AUTR_CONC")); }

    // The cases of one product share a database (made anew after a case
    // that changes its tables): what the box writes is undone in between.
    bool prepararBanco(const QString& produto)
    {
        // A fresh operator each time means messages from an earlier case can never show up in this
        // one. The logged-in user and branch are set before any box or check runs.
        m_operador = std::make_unique<OperadorAutorizacao>();
        Global().CodigoUsuario = Permissoes::Joao;
        Global().CodigoFilial = 504;
        // The database is reused only for the same product when no case has changed its tables. In
        // that case only the permission writes are undone.
        if (m_banco && m_banco->produto() == produto && !m_tabelasAlteradas)
            return DesfazerEscritasPermissoes(*m_banco);
        m_tabelasAlteradas = false;
        m_banco = std::make_unique<BancoTeste>();
        // A failed creation logs the error and returns false, so the caller's QVERIFY fails
        // instead of running against no database.
        if (!m_banco->criar(produto)) {
            qWarning("%s", qPrintable(m_banco->erro()));
            return false;
        }
        return PrepararPermissoes(*m_banco);
    }
    // Set by a case that drops or recreates a table, so that the next prepararBanco builds a new
    // database instead of undoing writes.
    bool m_tabelasAlteradas = false;

    // IniciaVariaveis runs before show. The wait for an active window matters because the key
    // clicks and focus checks that follow need the box to hold the keyboard.
    bool abrir(const QString& produto, const DadosAutorizacao& dados = dadosDesativacao())
    {
        if (!prepararBanco(produto))
            return false;
        m_dialogo = std::make_unique<GLB_AUTR_CONC>();
        m_dialogo->IniciaVariaveis(dados);
        m_dialogo->show();
        m_dialogo->activateWindow();
        return QTest::qWaitForWindowActive(m_dialogo.get());
    }

private slots:
    void cleanupTestCase() { m_banco.reset(); }
    // Destroys the box before the operator and sets the global user and branch back to zero, so
    // the next case starts from nothing.
    void cleanup()
    {
        m_dialogo.reset();
        m_operador.reset();
        Global().CodigoUsuario = 0;
        Global().CodigoFilial = 0;
    }

    // Seven rows for each product. "000" counts as no user at all. A wrong password sends focus to
    // the password field, and a user without the right gets a warning rather than an information
    // box. Refusals for procedure 9 and for a failed write leave focus on Ok.
    void recusas_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<int>("cdProcd");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("senhaDigitada");
        QTest::addColumn<bool>("recusarGravacao");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("foco");
        for (const QString& p : ProdutosTeste()) {
            QTest::addRow("%s sem usuario", qPrintable(p)) << p << 252 << "" << "lua" << false
                                                           << "Informação: Informe o usuário." << "MSK_CD_USU";
            QTest::addRow("%s usuario zero", qPrintable(p)) << p << 252 << "000" << "lua" << false
                                                            << "Informação: Informe o usuário." << "MSK_CD_USU";
            QTest::addRow("%s usuario inexistente", qPrintable(p)) << p << 252 << "999" << "lua" << false
                                                                   << "Informação: Usuário não cadastrado!" << "MSK_CD_USU";
            QTest::addRow("%s senha errada", qPrintable(p)) << p << 252 << "42" << "sol" << false
                                                            << "Informação: Senha inválida!" << "TXT_SENHA";
            QTest::addRow("%s supervisor sem o direito", qPrintable(p)) << p << 252 << "7" << "1234" << false
                                                                        << "Advertência: Usuário não autorizado!" << "MSK_CD_USU";
            QTest::addRow("%s procedimento 9 sem funcionario", qPrintable(p))
                << p << 9 << "42" << "lua" << false << "Informação: Usuário não cadastrado como funcionário." << "CMD_OK";
            QTest::addRow("%s gravacao recusada", qPrintable(p)) << p << 252 << "42" << "lua" << true
                                                                 << "Informação: Não foi possível gravar autorização." << "CMD_OK";
        }
    }
    // The foco column is checked against the widget that holds focus once the message is gone. The
    // second half shows that a refusal leaves the box open and usable.
    void recusas()
    {
        QFETCH(QString, produto);
        QFETCH(int, cdProcd);
        QFETCH(QString, codigo);
        QFETCH(QString, senhaDigitada);
        QFETCH(bool, recusarGravacao);
        QFETCH(QString, mensagem);
        QFETCH(QString, foco);
        DadosAutorizacao dados = dadosDesativacao();
        dados.CdProcd = cdProcd;
        // Procedure 9 properly set up: no set-up message in the way.
        dados.CD_VEND = 3;
        dados.TX_DESC = 5;
        QVERIFY(abrir(produto, dados));
        if (recusarGravacao) {
            // The table is about to be replaced, so the shared database must not be reused by the
            // next case.
            m_tabelasAlteradas = true;
            // The next key can be read, the row cannot be written.
            QVERIFY(m_banco->executar(QStringLiteral("DROP TABLE GLB_AUTR_CONC")));
            QVERIFY(m_banco->executar(QStringLiteral("CREATE TABLE GLB_AUTR_CONC (CD_CTRL INTEGER NOT NULL)")));
        }
        usuario()->setText(codigo);
        senha()->setText(senhaDigitada);
        // Focus moves to Ok and the test waits for it before the click, so both fields have been
        // left as a typing operator would leave them.
        ok()->setFocus();
        QTRY_VERIFY(ok()->hasFocus());
        ok()->click();
        // Exactly one message; a second message, or none at all, fails the case.
        QCOMPARE(mensagens(), QStringList{mensagem});
        QVERIFY(m_operador->dialogos.isEmpty());
        QVERIFY(m_dialogo->isVisible());
        QVERIFY(!m_dialogo->RetornoAutorizacao());
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), foco);
        // With a failed write the table has been replaced, so the count is only checked on the
        // real table.
        if (!recusarGravacao)
            QCOMPARE(autorizacoesGravadas(), 0);
        // Nothing the operator typed as a password is ever shown.
        if (!senhaDigitada.isEmpty())
            QVERIFY(!mensagem.contains(senhaDigitada, Qt::CaseInsensitive));

        // The box stays usable: the right supervisor now gets through.
        if (!recusarGravacao && cdProcd != 9) {
            // The uppercase password is accepted for supervisor 42, as autoriza also shows.
            // Procedure 9 is skipped because this user is refused there, and a failed write would
            // refuse again.
            usuario()->setText(QStringLiteral("42"));
            senha()->setText(QStringLiteral("LUA"));
            ok()->click();
            QVERIFY(m_dialogo->isHidden());
            QVERIFY(m_dialogo->RetornoAutorizacao());
            QCOMPARE(autorizacoesGravadas(), 1);
        }
    }

    // "042" must reach the same supervisor as "42". Procedure 9 uses user 47, who passes the
    // employee check that 42 fails.
    void autoriza_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<int>("cdProcd");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("senhaDigitada");
        for (const QString& p : ProdutosTeste()) {
            QTest::addRow("%s senha em minusculas", qPrintable(p)) << p << 252 << "42" << "lua";
            QTest::addRow("%s senha em maiusculas", qPrintable(p)) << p << 252 << "042" << "LUA";
            QTest::addRow("%s procedimento 9 com desconto", qPrintable(p)) << p << 9 << "47" << "fiscal";
        }
    }
    // Drives the box only with Return. Return moves from the user code to the password, then to
    // Ok, and Return on Ok accepts.
    void autoriza()
    {
        QFETCH(QString, produto);
        QFETCH(int, cdProcd);
        QFETCH(QString, codigo);
        QFETCH(QString, senhaDigitada);
        DadosAutorizacao dados = dadosDesativacao(4);
        dados.CdProcd = cdProcd;
        dados.CD_VEND = 3;
        dados.TX_DESC = 5;
        QVERIFY(abrir(produto, dados));
        // A row already keyed 41 is put in first, so the new authorization is expected with key
        // 42, one above it.
        QVERIFY(m_banco->executar(QStringLiteral("INSERT INTO GLB_AUTR_CONC (CD_CTRL, CD_PROCD) VALUES (41, 1)")));
        Digitar(usuario(), codigo);
        QTest::keyClick(usuario(), Qt::Key_Return);
        QTRY_VERIFY(senha()->hasFocus());
        Digitar(senha(), senhaDigitada);
        QTest::keyClick(senha(), Qt::Key_Return);
        QTRY_VERIFY(ok()->hasFocus());
        QTest::keyClick(ok(), Qt::Key_Return);
        QVERIFY(mensagens().isEmpty());
        QVERIFY(m_dialogo->isHidden());
        QCOMPARE(m_dialogo->result(), int(QDialog::Accepted));
        QVERIFY(m_dialogo->RetornoAutorizacao());
        // The password does not stay behind in the closed box.
        QVERIFY(senha()->text().isEmpty());
        // The seeded row is left out. The row that remains must carry TP_PROCD 1, the supervisor's
        // code read as a number (so "042" becomes 42) and the caixa 4 from the request.
        const auto l = m_banco->linhas(QStringLiteral("SELECT CD_CTRL, CD_PROCD, TP_PROCD, CD_USU_AUTR, CD_CX FROM GLB_AUTR_CONC WHERE CD_CTRL <> 41"));
        QCOMPARE(l.size(), 1);
        QCOMPARE(l[0][0].toInt(), 42);
        QCOMPARE(l[0][1].toInt(), cdProcd);
        QCOMPARE(l[0][2].toInt(), 1);
        QCOMPARE(l[0][3].toInt(), codigo.toInt());
        QCOMPARE(l[0][4].toInt(), 4);
    }

    // Five ways to leave: Esc in each of the three widgets, a click on Cancela, and Return on
    // Cancela.
    void saidasNaoGravam_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("saida");
        for (const QString& p : ProdutosTeste()) {
            QTest::addRow("%s Esc no usuario", qPrintable(p)) << p << "esc usuario";
            QTest::addRow("%s Esc na senha", qPrintable(p)) << p << "esc senha";
            QTest::addRow("%s Esc no Ok", qPrintable(p)) << p << "esc ok";
            QTest::addRow("%s Cancela", qPrintable(p)) << p << "cancela";
            QTest::addRow("%s Enter no Cancela", qPrintable(p)) << p << "enter cancela";
        }
    }
    // Every exit must reject the box, clear the password, and write neither an authorization nor
    // an audit row.
    void saidasNaoGravam()
    {
        // Even with a supervisor who would be accepted typed in.
        QFETCH(QString, produto);
        QFETCH(QString, saida);
        QVERIFY(abrir(produto));
        usuario()->setText(QStringLiteral("42"));
        senha()->setText(QStringLiteral("lua"));
        if (saida == u"esc usuario") {
            QTest::keyClick(usuario(), Qt::Key_Escape);
        } else if (saida == u"esc senha") {
            QTest::keyClick(senha(), Qt::Key_Escape);
        } else if (saida == u"esc ok") {
            QTest::keyClick(ok(), Qt::Key_Escape);
        } else if (saida == u"cancela") {
            cancela()->click();
        } else {
            // Return on the focused Cancela button has to act as a press, just like the click
            // above.
            QTest::keyClick(cancela(), Qt::Key_Return);
        }
        QVERIFY(m_dialogo->isHidden());
        QCOMPARE(m_dialogo->result(), int(QDialog::Rejected));
        QVERIFY(!m_dialogo->RetornoAutorizacao());
        QVERIFY(senha()->text().isEmpty());
        QCOMPARE(autorizacoesGravadas(), 0);
        QCOMPARE(m_banco->contar(QStringLiteral("GLB_USU_AUDITORIA")), 0);
        QVERIFY(mensagens().isEmpty());
    }

    void teclas_data() { AdicionarProdutos(); }
    // Walks the keyboard behaviour of the box: which field has the mark colour, what the code
    // field accepts, how it is formatted on leaving, and how the password is shown.
    void teclas()
    {
        QFETCH(QString, produto);
        QVERIFY(abrir(produto));
        // The load puts the focus on the user code, which takes the mark.
        QTRY_VERIFY(usuario()->hasFocus());
        QCOMPARE(usuario()->palette().color(QPalette::Base), CorMarcaCampo());
        // Only the digits stay: "4x,2" becomes "42".
        Digitar(usuario(), QStringLiteral("4x,2"));
        QCOMPARE(usuario()->text(), QStringLiteral("42"));
        QTest::keyClick(usuario(), Qt::Key_Return);
        QTRY_VERIFY(senha()->hasFocus());
        // Leaving the code writes it with three digits.
        QCOMPARE(usuario()->text(), QStringLiteral("042"));
        QCOMPARE(senha()->palette().color(QPalette::Base), CorMarcaCampo());
        // The password is taken as typed, and shown as stars.
        Digitar(senha(), QStringLiteral("lUa"));
        QCOMPARE(senha()->text(), QStringLiteral("lUa"));
        QCOMPARE(senha()->echoMode(), QLineEdit::Password);
        QVERIFY(senha()->displayText() != senha()->text());
        // Back to the code: it is selected whole.
        usuario()->setFocus();
        QTRY_VERIFY(usuario()->hasFocus());
        QCOMPARE(usuario()->selectedText(), QStringLiteral("042"));
        // A long code keeps its digits; an empty one stays empty.
        usuario()->setText(QStringLiteral("1234"));
        senha()->setFocus();
        QTRY_VERIFY(senha()->hasFocus());
        QCOMPARE(usuario()->text(), QStringLiteral("1234"));
        usuario()->setFocus();
        QTRY_VERIFY(usuario()->hasFocus());
        usuario()->clear();
        senha()->setFocus();
        QTRY_VERIFY(senha()->hasFocus());
        QCOMPARE(usuario()->text(), QString());
        QVERIFY(mensagens().isEmpty());
        QVERIFY(m_dialogo->isVisible());
    }

    // Procedure 9 needs both a salesperson and a discount rate. Each one missing gives its own
    // message, salesperson first. Other procedures need neither.
    void iniciaVariaveis_data()
    {
        QTest::addColumn<int>("cdProcd");
        QTest::addColumn<int>("vendedor");
        QTest::addColumn<double>("taxa");
        QTest::addColumn<QStringList>("esperadas");
        const QString semVendedor = QStringLiteral("Informação: Deve ser passado como parametro o código do vendedor.");
        const QString semTaxa = QStringLiteral(
            "Informação: Deve ser passado como parametro a Taxa de desconto que está sendo aplicada pelo vendedor.");
        QTest::newRow("9 sem vendedor nem taxa") << 9 << 0 << 0.0 << QStringList{semVendedor, semTaxa};
        QTest::newRow("9 sem taxa") << 9 << 12 << 0.0 << QStringList{semTaxa};
        QTest::newRow("9 sem vendedor") << 9 << 0 << 2.5 << QStringList{semVendedor};
        QTest::newRow("9 completo") << 9 << 12 << 2.5 << QStringList();
        QTest::newRow("outro procedimento sem nada") << 252 << 0 << 0.0 << QStringList();
    }
    // No database and no shown box are needed here; only the operator is needed, to catch the
    // messages. The data must come back unchanged even when messages were given.
    void iniciaVariaveis()
    {
        QFETCH(int, cdProcd);
        QFETCH(int, vendedor);
        QFETCH(double, taxa);
        QFETCH(QStringList, esperadas);
        m_operador = std::make_unique<OperadorAutorizacao>();
        GLB_AUTR_CONC dialogo;
        DadosAutorizacao d = dadosDesativacao(7);
        d.CdProcd = cdProcd;
        d.CD_VEND = qint16(vendedor);
        d.TX_DESC = taxa;
        dialogo.IniciaVariaveis(d);
        QCOMPARE(mensagens(), esperadas);
        // Kept all the same.
        QCOMPARE(dialogo.dados().CdProcd, cdProcd);
        QCOMPARE(dialogo.dados().CD_VEND, qint16(vendedor));
        QCOMPARE(dialogo.dados().TX_DESC, taxa);
        QCOMPARE(dialogo.dados().DsProcd, Permissoes::Desativacao());
        QCOMPARE(dialogo.dados().NmForm, Importacao);
        QCOMPARE(dialogo.dados().CodigodoCaixa, qint16(7));
        QCOMPARE(dialogo.dados().Acao, 6);
    }

    // Checks the title, the frameless window, the label and button texts, and that no text in the
    // box is cut short.
    void textos_data() { AdicionarProdutos(); }
    void textos()
    {
        QFETCH(QString, produto);
        QVERIFY(abrir(produto));
        QCOMPARE(m_dialogo->windowTitle(), QStringLiteral("Autorizações de Procedimentos"));
        QVERIFY(m_dialogo->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(filho<QLabel>(m_dialogo.get(), "LBL_DS_PROCD")->text(), Permissoes::Desativacao());
        QCOMPARE(ok()->text(), QStringLiteral("&Ok"));
        QCOMPARE(cancela()->text(), QStringLiteral("&Cancela"));
        QCOMPARE(TextosCortados(m_dialogo.get()), QStringList());
        // The description, long as it is, is shown whole.
        auto* ds = filho<QLabel>(m_dialogo.get(), "LBL_DS_PROCD");
        // The label is tall enough for its wrapped text at its present width.
        QVERIFY(ds->heightForWidth(ds->width()) <= ds->height());
        // Centred on the screen.
        const QRect tela = m_dialogo->screen()->geometry();
        // A tolerance of one pixel allows for halving an odd width or height.
        QVERIFY(qAbs(m_dialogo->frameGeometry().center().x() - tela.center().x()) <= 1);
        QVERIFY(qAbs(m_dialogo->frameGeometry().center().y() - tela.center().y()) <= 1);
    }

    // The operadorDasJanelas rows install the windowed program's own operator in place of the test
    // one, so both routes to the box are covered.
    void pelaVerificacao_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<bool>("operadorDasJanelas");
        QTest::addColumn<QString>("saida");
        QTest::addColumn<bool>("esperado");
        for (const QString& p : ProdutosTeste()) {
            QTest::addRow("%s supervisor autoriza", qPrintable(p)) << p << false << "ok" << true;
            QTest::addRow("%s supervisor autoriza, operador das janelas", qPrintable(p)) << p << true << "ok" << true;
            QTest::addRow("%s Esc", qPrintable(p)) << p << false << "esc" << false;
            QTest::addRow("%s Cancela, operador das janelas", qPrintable(p)) << p << true << "cancela" << false;
        }
    }
    void pelaVerificacao()
    {
        // The logged-in user lacks the right; a supervisor gives it in the
        // box. Both checks are audited under the logged-in user; the
        // supervisor is in the authorization.
        QFETCH(QString, produto);
        QFETCH(bool, operadorDasJanelas);
        QFETCH(QString, saida);
        QFETCH(bool, esperado);
        // Only the database is prepared; the box is opened by VerificarPermissao itself.
        QVERIFY(prepararBanco(produto));
        OperadorJanelas janelas;
        if (operadorDasJanelas)
            DefinirOperador(&janelas);
        DadosAutorizacao visto;
        // The callback runs once the box is modal and records the data it was given before
        // choosing the exit. The returned flag shows whether it ran at all.
        const auto executou = QuandoModal<GLB_AUTR_CONC>([&](GLB_AUTR_CONC* d) {
            visto = d->dados();
            if (saida == u"esc") {
                QTest::keyClick(d->findChild<QLineEdit*>(QStringLiteral("MSK_CD_USU")), Qt::Key_Escape);
                return;
            }
            if (saida == u"cancela") {
                d->findChild<QPushButton*>(QStringLiteral("CMD_CANCELAR"))->click();
                return;
            }
            d->findChild<QLineEdit*>(QStringLiteral("MSK_CD_USU"))->setText(QStringLiteral("42"));
            d->findChild<QLineEdit*>(QStringLiteral("TXT_SENHA"))->setText(QStringLiteral("Lua"));
            d->findChild<QPushButton*>(QStringLiteral("CMD_OK"))->click();
        });
        // The last argument is the caixa, and it must appear both in the data the box saw and as
        // CD_CX in the row written.
        const bool resposta = VerificarPermissao(Permissoes::Joao, 6, Importacao, 252, Permissoes::Desativacao(), true, 2);
        // The test operator is put back before any assertion, so a failing check cannot leave the
        // local OperadorJanelas installed after it is destroyed.
        DefinirOperador(m_operador.get());
        QVERIFY(*executou);
        QCOMPARE(resposta, esperado);
        QCOMPARE(visto.CdProcd, 252);
        QCOMPARE(visto.DsProcd, Permissoes::Desativacao());
        QCOMPARE(visto.CodigodoCaixa, qint16(2));
        QVERIFY(mensagens().isEmpty());
        // After the box closes, the windowed operator must not be left busy.
        QVERIFY(!janelas.ocupado());

        // The audit holds one row for a refused check and two when the supervisor grants the
        // right, all under the same user and action text.
        const QString acao = QStringLiteral("7|FRM_IMP_CONVENIADO=> ") + Permissoes::Desativacao();
        QStringList auditoria;
        for (const auto& l : m_banco->linhas(QStringLiteral("SELECT CD_USU, ACAO_FRM FROM GLB_USU_AUDITORIA ORDER BY CD_AUDITORIA")))
            auditoria << l[0].toString() + u'|' + l[1].toString();
        QCOMPARE(auditoria, esperado ? (QStringList{acao, acao}) : (QStringList{acao}));
        // A granted check leaves one authorization: supervisor 42, procedure 252, TP_PROCD 1 and
        // caixa 2. A refused check leaves none.
        const auto autorizacoes = m_banco->linhas(QStringLiteral("SELECT CD_USU_AUTR, CD_PROCD, TP_PROCD, CD_CX FROM GLB_AUTR_CONC"));
        if (!esperado) {
            QVERIFY(autorizacoes.isEmpty());
            return;
        }
        QCOMPARE(autorizacoes.size(), 1);
        QCOMPARE(autorizacoes[0][0].toInt(), 42);
        QCOMPARE(autorizacoes[0][1].toInt(), 252);
        QCOMPARE(autorizacoes[0][2].toInt(), 1);
        QCOMPARE(autorizacoes[0][3].toInt(), 2);
    }
};

// QTEST_MAIN provides the application object the widgets need and runs every private slot as a
// test.
QTEST_MAIN(TestGlbAutrConc)
#include "tst_glb_autr_conc.moc"

// The login against a real database (SQLite and PostgreSQL): accepted in
// lower case, refusals with their messages and focus, no limit on attempts,
// a branch without economic group, the ways out that end the program, the
// keys of its fields and the user search.

#include "apoiojanelas.h"

#include "db/estado.h"
#include "services/janelas/glb_consulta.h"
#include "shell/convencoes.h"
#include "services/login.h"
#include "shell/glb_login.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {
// Notes, for each message, whether a login window was still on screen.
class OperadorLogin : public OperadorTesteJanelas {
public:
    // Checks every top-level widget, so a message counts as shown "with login" if any GLB_LOGIN is
    // visible at that moment. It then hands the message on to the base class, so the base class's
    // list of messages still fills.
    void mostrarMensagem(TipoMensagem tipo, const QString& texto, const QString& titulo) override
    {
        bool loginVisivel = false;
        for (QWidget* w : QApplication::topLevelWidgets())
            loginVisivel = loginVisivel || (qobject_cast<GLB_LOGIN*>(w) && w->isVisible());
        comLoginVisivel << loginVisivel;
        OperadorTesteJanelas::mostrarMensagem(tipo, texto, titulo);
    }
    // Holds one entry per message, in the order the messages arrived, in step with the base
    // class's list. filialSemGrupo uses it to prove the notice about the branch came only after
    // the login window was hidden.
    QList<bool> comLoginVisivel;
};
} // namespace

// Each test builds a fresh operator, database and login window through abrir. cleanup tears them
// down again, so no window or database carries over from one test to the next.
class TestGlbLogin : public QObject {
    Q_OBJECT

private:
    // Members are destroyed in reverse order: the window first, then the database it used, and the
    // operator last. cleanup resets them in that same order.
    std::unique_ptr<OperadorLogin> m_operador;
    std::unique_ptr<BancoTeste> m_banco;
    std::unique_ptr<GLB_LOGIN> m_login;

    // Finds a child of the login window by object name and returns null if no child has that name.
    // It needs m_login, so it can only be called after abrir.
    template <class T>
    T* c(const char* nome) { return m_login->findChild<T*>(QString::fromLatin1(nome)); }
    QLineEdit* usuario() { return c<QLineEdit>("txt_Usuario"); }
    QLineEdit* senha() { return c<QLineEdit>("TXT_SENHA"); }
    // Flattens each recorded message to "title: text", for example "Inconsistência de Dados: Senha
    // inválida!". The comparisons below use this form.
    QStringList mensagens() const
    {
        QStringList r;
        for (const auto& m : m_operador->mensagens)
            r << m.titulo + QStringLiteral(": ") + m.texto;
        return r;
    }

    // Returns false if the database can't be created (with its error printed as a warning), if the
    // users can't be prepared, or if the window never becomes active. filialComGrupo false goes on
    // to PrepararUsuarios for the test of a branch without a group.
    bool abrir(const QString& produto, bool filialComGrupo = true)
    {
        m_operador = std::make_unique<OperadorLogin>();
        m_banco = std::make_unique<BancoTeste>();
        if (!m_banco->criar(produto)) {
            qWarning("%s", qPrintable(m_banco->erro()));
            return false;
        }
        if (!PrepararUsuarios(*m_banco, filialComGrupo))
            return false;
        Global().LoginConfirmado = true; // the load must clear it
        // The branch code is zeroed here, so a later 504 can only have come from the login.
        Global().CodigoFilial = 0;
        m_login = std::make_unique<GLB_LOGIN>();
        m_login->show();
        m_login->activateWindow();
        // Waiting for activation makes later key clicks and focus checks land in this window.
        return QTest::qWaitForWindowActive(m_login.get());
    }

    // Sets the texts directly, so the key filters that Digitar goes through are skipped. It then
    // clicks OK, and the click is handled before it returns, so checks can follow at once.
    void entrar(const QString& codigo, const QString& textoSenha)
    {
        usuario()->setText(codigo);
        senha()->setText(textoSenha);
        c<QPushButton>("CMD_CONF")->click();
    }

private slots:
    // Clears any pause replacement set by DefinirEsperaLogin, so one test's hook can't reach the
    // next test, then frees the rest in the same order the members would be destroyed.
    void cleanup()
    {
        DefinirEsperaLogin({});
        m_login.reset();
        m_banco.reset();
        m_operador.reset();
    }

    void aceitaSenhaEmMinusculas_data() { AdicionarProdutos(); }
    // Code "001" with password "admin" is accepted, so leading zeros and lower case are both
    // taken; it leads to user 1, ADMINISTRADOR, at branch 504.
    void aceitaSenhaEmMinusculas()
    {
        QFETCH(QString, produto);
        QVERIFY(abrir(produto));
        // Right after opening, the flag has already been cleared and both fields are empty.
        QVERIFY(!Global().LoginConfirmado);
        QVERIFY(usuario()->text().isEmpty() && senha()->text().isEmpty());
        entrar(QStringLiteral("001"), QStringLiteral("admin"));
        QCOMPARE(m_login->result(), int(QDialog::Accepted));
        QVERIFY(m_login->isHidden());
        QVERIFY(mensagens().isEmpty());
        QVERIFY(Global().LoginConfirmado);
        QCOMPARE(Global().CodigoUsuario, qint32(1));
        QCOMPARE(Global().NomeUsuario, QStringLiteral("ADMINISTRADOR"));
        QCOMPARE(Global().CodigoFilial, qint16(504));
        // Closed by the unload, reopened by the check.
        QVERIFY(Global().Conexao.estaAberta());
    }

    void recusaEsperaAntesDeResponder_data() { AdicionarProdutos(); }
    // The pause after a wrong password comes before the box; "OK" pressed
    // again while it lasts is not a second attempt.
    void recusaEsperaAntesDeResponder()
    {
        QFETCH(QString, produto);
        QVERIFY(abrir(produto));
        QStringList ordem;
        // Stands in for the pause: it records the pause's length and clicks OK again while the
        // pause lasts. Only one message is expected, so that nested click must not produce a
        // second refusal.
        DefinirEsperaLogin([&](std::chrono::milliseconds t) {
            ordem << QStringLiteral("espera %1").arg(t.count());
            c<QPushButton>("CMD_CONF")->click();
        });
        entrar(QStringLiteral("7"), QStringLiteral("4321"));
        for (const QString& m : mensagens())
            ordem << m;
        // The pause of 2000 ms is recorded before the refusal box appears.
        QCOMPARE(ordem, (QStringList{QStringLiteral("espera 2000"), QStringLiteral("Inconsistência de Dados: Senha inválida!")}));
        QVERIFY(m_login->isVisible());

        ordem.clear();
        m_operador->mensagens.clear();
        // The hook is still set here, so an empty ordem shows that a correct password causes no
        // pause.
        entrar(QStringLiteral("7"), QStringLiteral("1234"));
        QCOMPARE(ordem, QStringList());
        QCOMPARE(m_login->result(), int(QDialog::Accepted));
    }

    void senhaVaziaArmazenadaVazia_data() { AdicionarProdutos(); }
    void senhaVaziaArmazenadaVazia()
    {
        QFETCH(QString, produto);
        QVERIFY(abrir(produto));
        // This user is stored with an empty password and gets in with an empty field.
        entrar(QString::number(Usuarios::SemSenha), QString());
        QCOMPARE(m_login->result(), int(QDialog::Accepted));
        QCOMPARE(Global().NomeUsuario, QStringLiteral("ANA SEM SENHA"));
    }

    // Four refusals per product. The message for an unknown user begins with a space, and the
    // comparison keeps it.
    void recusas_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("senhaDigitada");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("foco");
        for (const QString& p : ProdutosTeste()) {
            QTest::addRow("%s codigo vazio", qPrintable(p)) << p << "" << "1234" << "Código do Usuário deve ser informado." << "txt_Usuario";
            QTest::addRow("%s usuario inexistente", qPrintable(p)) << p << "999" << "1234" << " Usuário não Autorizado!" << "txt_Usuario";
            QTest::addRow("%s senha errada", qPrintable(p)) << p << "7" << "4321" << "Senha inválida!" << "TXT_SENHA";
            // "ADMIN" is the password of user 1 and is refused for user 7.
            QTest::addRow("%s senha de outro usuario", qPrintable(p)) << p << "7" << "ADMIN" << "Senha inválida!" << "TXT_SENHA";
        }
    }
    void recusas()
    {
        QFETCH(QString, produto);
        QFETCH(QString, codigo);
        QFETCH(QString, senhaDigitada);
        QFETCH(QString, mensagem);
        QFETCH(QString, foco);
        QVERIFY(abrir(produto));
        // As often as the operator likes: no limit on attempts.
        for (int tentativa = 0; tentativa < 4; ++tentativa) {
            // Focus goes back to the user field before every attempt. The focus check therefore
            // proves that the refusal itself moved it, for example to TXT_SENHA after a wrong
            // password.
            usuario()->setFocus();
            entrar(codigo, senhaDigitada);
            // Each attempt adds exactly one message.
            QCOMPARE(m_operador->mensagens.size(), tentativa + 1);
            QCOMPARE(mensagens().last(), QStringLiteral("Inconsistência de Dados: ") + mensagem);
            QVERIFY(m_login->isVisible());
            QVERIFY(!Global().LoginConfirmado);
            // QTRY is used because the focus change may arrive only through the event loop.
            QTRY_COMPARE(QApplication::focusWidget()->objectName(), foco);
        }
        // After four refusals in a row, the right password still gets in.
        entrar(QStringLiteral("7"), QStringLiteral("1234"));
        QCOMPARE(m_login->result(), int(QDialog::Accepted));
        QCOMPARE(Global().CodigoUsuario, qint32(7));
    }

    void falhaNaConsultaEhNaoAutorizado_data() { AdicionarProdutos(); }
    void falhaNaConsultaEhNaoAutorizado()
    {
        QFETCH(QString, produto);
        QVERIFY(abrir(produto));
        // With the users table gone the query fails. The result is one dialog with the same text
        // as for an unknown user, and the window stays open.
        QVERIFY(m_banco->executar(QStringLiteral("DROP TABLE GLB_USU")));
        entrar(QStringLiteral("7"), QStringLiteral("1234"));
        QCOMPARE(m_operador->dialogos.size(), 1);
        QCOMPARE(mensagens(), QStringList{QStringLiteral("Inconsistência de Dados:  Usuário não Autorizado!")});
        QVERIFY(m_login->isVisible());
    }

    void filialSemGrupo_data() { AdicionarProdutos(); }
    void filialSemGrupo()
    {
        QFETCH(QString, produto);
        // false prepares the branch without an economic group.
        QVERIFY(abrir(produto, false));
        entrar(QStringLiteral("7"), QStringLiteral("1234"));
        QCOMPARE(mensagens(), QStringList{QStringLiteral("Informação: Filial sem vinculação à grupo econômico.")});
        // The single entry false shows that the information message came after the login window
        // was hidden. The login is still accepted at branch 504.
        QCOMPARE(m_operador->comLoginVisivel, QList<bool>{false});
        QCOMPARE(m_login->result(), int(QDialog::Accepted));
        QVERIFY(Global().LoginConfirmado);
        QCOMPARE(Global().CodigoFilial, qint16(504));
    }

    void saidasEncerram_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("saida");
        for (const QString& p : ProdutosTeste()) {
            QTest::addRow("%s Cancelar", qPrintable(p)) << p << "cancelar";
            QTest::addRow("%s caixa de fechar", qPrintable(p)) << p << "fechar";
            QTest::addRow("%s fechar depois de recusa", qPrintable(p)) << p << "recusa";
        }
    }
    void saidasEncerram()
    {
        QFETCH(QString, produto);
        QFETCH(QString, saida);
        QVERIFY(abrir(produto));
        bool encerrou = false;
        // Each way out ends the program by throwing EncerramentoSolicitado out of click() or
        // close(), and encerrou is set only if the exception reaches this point. In the "recusa"
        // case the refusal itself does not throw; the close that follows it does.
        try {
            if (saida == u"cancelar") {
                c<QPushButton>("cmdCancel")->click();
            } else {
                if (saida == u"recusa")
                    entrar(QStringLiteral("7"), QStringLiteral("errada"));
                m_login->close();
            }
        } catch (const EncerramentoSolicitado&) {
            encerrou = true;
        }
        QVERIFY(encerrou);
        // LoginConfirmado stays false after any way out.
        QVERIFY(!Global().LoginConfirmado);
    }

    void escNaoSai_data() { AdicionarProdutos(); }
    void escNaoSai()
    {
        QFETCH(QString, produto);
        QVERIFY(abrir(produto));
        // Escape in the user field leaves the window open, where QDialog's own handling would
        // reject it.
        QTest::keyClick(usuario(), Qt::Key_Escape);
        QVERIFY(m_login->isVisible());
    }

    void teclasDosCampos_data() { AdicionarProdutos(); }
    void teclasDosCampos()
    {
        QFETCH(QString, produto);
        QVERIFY(abrir(produto));
        usuario()->setFocus();
        // QTRY is used because focus may be applied only once events are processed.
        QTRY_VERIFY(usuario()->hasFocus());
        // The focused field is painted with the marking colour.
        QCOMPARE(usuario()->palette().color(QPalette::Base), CorMarcaCampo());
        // Digitar types key by key, so the field's filter applies: of "0a7,.-" only the digits
        // "07" stay.
        Digitar(usuario(), QStringLiteral("0a7,.-"));
        QCOMPARE(usuario()->text(), QStringLiteral("07"));
        // Return moves focus to the password field without sending the form, and the user code is
        // left unchanged.
        QTest::keyClick(usuario(), Qt::Key_Return);
        QTRY_VERIFY(senha()->hasFocus());
        QCOMPARE(usuario()->text(), QStringLiteral("07"));
        QCOMPARE(senha()->palette().color(QPalette::Base), CorMarcaCampo());
        // The password field upper-cases what is typed, including "ç", so "abç9" becomes "ABÇ9".
        Digitar(senha(), QStringLiteral("abç9"));
        QCOMPARE(senha()->text(), QStringLiteral("ABÇ9"));
        QCOMPARE(senha()->echoMode(), QLineEdit::Password);
        QCOMPARE(usuario()->toolTip(), QStringLiteral("Usuario"));
        QCOMPARE(senha()->toolTip(), QStringLiteral("Senha"));
        QVERIFY(usuario()->alignment() & Qt::AlignRight);
        // The user field still has the marking colour after focus has moved to the password field.
        QCOMPARE(usuario()->palette().color(QPalette::Base), CorMarcaCampo());
    }

    void textos_data() { AdicionarProdutos(); }
    void textos()
    {
        QFETCH(QString, produto);
        QVERIFY(abrir(produto));
        QCOMPARE(m_login->windowTitle(), QStringLiteral("Formulário de login"));
        const VersaoAplicacao v = Versao();
        // The label is built from the three fields of Versao().
        QCOMPARE(c<QLabel>("lblVersion")->text(), QStringLiteral("Versão %1.%2.%3").arg(v.maior).arg(v.menor).arg(v.revisao));
        QCOMPARE(c<QPushButton>("CMD_CONF")->text(), QStringLiteral("&OK"));
        QCOMPARE(c<QPushButton>("cmdCancel")->text(), QStringLiteral("&Cancelar"));
        QCOMPARE(c<QPushButton>("CMD_PESQ_USU")->text(), QStringLiteral("..."));
        // The window offers neither a minimise nor a maximise button.
        QVERIFY(!(m_login->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        // TextosCortados is expected to return an empty list for this window.
        QCOMPARE(TextosCortados(m_login.get()), QStringList());
    }

    void pesquisaPreencheTresDigitos_data() { AdicionarProdutos(); }
    void pesquisaPreencheTresDigitos()
    {
        QFETCH(QString, produto);
        QVERIFY(abrir(produto));
        QString titulo;
        // The handler runs while the click that opens the search is blocked in the modal dialog.
        // It types "joa", presses Return to filter, and double-clicks column 1 of the first row.
        // The flag is checked after the click, so a handler that never ran fails the test.
        auto escolheu = QuandoModal<GLB_CONSULTA>([&](GLB_CONSULTA* consulta) {
            titulo = consulta->windowTitle();
            auto* procura = consulta->findChild<QLineEdit*>(QStringLiteral("txt_Procura"));
            procura->setFocus();
            Digitar(procura, QStringLiteral("joa"));
            QTest::keyClick(procura, Qt::Key_Return);
            auto* grade = consulta->findChild<QTableWidget*>(QStringLiteral("Grid1"));
            // JOANA D'ARC, code 42, is the first row.
            CliqueDuplo(grade->viewport(), grade->visualRect(grade->model()->index(0, 1)).center());
        });
        c<QPushButton>("CMD_PESQ_USU")->click();
        QVERIFY(*escolheu);
        QCOMPARE(titulo, QStringLiteral("Consulta Operadores"));
        // The chosen code 42 comes back padded to three digits, "042".
        QCOMPARE(usuario()->text(), QStringLiteral("042"));

        // Cancelling a later search leaves the code as it was.
        auto fechou = QuandoModal<GLB_CONSULTA>([](GLB_CONSULTA* consulta) { consulta->close(); });
        // A second search closed without a choice leaves the code as it was.
        c<QPushButton>("CMD_PESQ_USU")->click();
        QVERIFY(*fechou);
        QCOMPARE(usuario()->text(), QStringLiteral("042"));

        // With the padded code and the password "lua", the login selects user 42.
        senha()->setText(QStringLiteral("lua"));
        c<QPushButton>("CMD_CONF")->click();
        QCOMPARE(Global().CodigoUsuario, qint32(42));
    }
};

// QTEST_MAIN creates a QApplication, which the widgets need.
QTEST_MAIN(TestGlbLogin)
#include "tst_glb_login.moc"

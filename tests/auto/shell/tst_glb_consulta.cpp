// The search window against a real database (SQLite and PostgreSQL): the
// three-letter rule, the rows and the layout's header, choosing a row, an
// apostrophe, the CPF rewrite, no match, list mode and its buttons, and the
// keys of its table.

#include "apoiojanelas.h"

#include "db/estado.h"
#include "services/janelas/glb_consulta.h"
#include "support/operadorteste.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

namespace {
QList<QStringList> linhas(const QTableWidget* g)
{
    QList<QStringList> r;
    for (int l = 0; l < g->rowCount(); ++l) {
        QStringList celulas;
        for (int c = 0; c < g->columnCount(); ++c)
            celulas << (g->item(l, c) ? g->item(l, c)->text() : QString());
        r << celulas;
    }
    return r;
}

QStringList cabecalho(const QTableWidget* g)
{
    QStringList r;
    for (int c = 0; c < g->columnCount(); ++c)
        r << (g->horizontalHeaderItem(c) ? g->horizontalHeaderItem(c)->text() : QString());
    return r;
}

QList<QStringList> itensLista(const QTreeWidget* l)
{
    QList<QStringList> r;
    for (int i = 0; i < l->topLevelItemCount(); ++i)
        r << QStringList{l->topLevelItem(i)->text(0), l->topLevelItem(i)->text(1)};
    return r;
}
} // namespace

class TestGlbConsulta : public QObject {
    Q_OBJECT

private:
    // Each of these three is created anew in abrir for every data row and released in cleanup, so
    // no widget, database or recorded message outlives one row.
    std::unique_ptr<BancoTeste> m_banco;
    std::unique_ptr<OperadorTesteJanelas> m_operador;
    std::unique_ptr<GLB_CONSULTA> m_dialogo;

    GLB_CONSULTA& d() { return *m_dialogo; }
    template <class T>
    T* c(const char* nome) { return m_dialogo->findChild<T*>(QString::fromLatin1(nome)); }
    QLineEdit* procura() { return c<QLineEdit>("txt_Procura"); }
    QTableWidget* grade() { return c<QTableWidget>("Grid1"); }
    // Joins title and text as "title: text" so each test can compare every message shown so far
    // against a single list.
    QStringList mensagens() const
    {
        QStringList r;
        for (const auto& m : m_operador->mensagens)
            r << m.titulo + QStringLiteral(": ") + m.texto;
        return r;
    }

    // The login's search over GLB_USU, shown and active.
    bool abrir(qint16 tipoConsulta = 0)
    {
        // Every test that calls abrir needs a "produto" column in its data: AdicionarProdutos adds
        // it, and modoListaSemItens_data adds it by hand alongside "botao".
        QFETCH(QString, produto);
        m_operador = std::make_unique<OperadorTesteJanelas>();
        m_banco = std::make_unique<BancoTeste>();
        // On failure the database error is printed and abrir returns false, so the caller's
        // QVERIFY fails with that reason in the log.
        if (!m_banco->criar(produto)) {
            qWarning("%s", qPrintable(m_banco->erro()));
            return false;
        }
        if (!PrepararUsuarios(*m_banco))
            return false;
        // The search state is global, so fields left by an earlier test are cleared before field 0
        // is set to the operator name with LIKE.
        EstadoPesquisa& p = Pesquisa();
        p.limparCampos();
        p.CamposPesq[0] = {QStringLiteral("Nome Operador"), QStringLiteral("NM_USU"), QStringLiteral("LIKE")};
        m_dialogo = std::make_unique<GLB_CONSULTA>();
        // Return columns "0" and "1" fill RetornoPesq1 and RetornoPesq2; tipoConsulta 0 gives the
        // single-choice grid and 1 the list mode; resultadosECabecalho checks that this layout
        // gives the headers " Código" and " Operador".
        m_dialogo->InicializaVariaveis_Pesq(QStringLiteral("Consulta Operadores"), QStringLiteral("> Código(10),< Operador(35)"),
                                            QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("CD_USU, NM_USU"), QString(),
                                            tipoConsulta, QStringLiteral("GLB_USU"));
        m_dialogo->show();
        m_dialogo->activateWindow();
        // Key clicks and focus checks need the dialog to be the active window, so abrir fails if
        // it never becomes active.
        if (!QTest::qWaitForWindowActive(m_dialogo.get()))
            return false;
        procura()->setFocus();
        return true;
    }

    // Return in the search box starts the search; this is the path the three-letter rule applies
    // to, unlike the CMD_PESQ button.
    void procurar(const QString& texto)
    {
        procura()->setFocus();
        Digitar(procura(), texto);
        QTest::keyClick(procura(), Qt::Key_Return);
    }

private slots:
    // Runs after every data row; the dialog is destroyed before the database it searched.
    void cleanup()
    {
        m_dialogo.reset();
        m_banco.reset();
        m_operador.reset();
    }

    void tresLetras_data() { AdicionarProdutos(); }
    void tresLetras()
    {
        QVERIFY(abrir());
        // "jo" has two letters: Return only shows the information message, fills no rows and
        // leaves the focus in the box.
        procurar(QStringLiteral("jo"));
        QCOMPARE(mensagens(), QStringList{QStringLiteral("Informação: Informe no mínimo 3 letras para efetuar pesquisa!")});
        QCOMPARE(d().linhasResultado(), 0);
        QTRY_VERIFY(procura()->hasFocus());

        // The button searches whatever the length.
        c<QPushButton>("CMD_PESQ")->click();
        QCOMPARE(d().linhasResultado(), 3);
        QCOMPARE(m_operador->mensagens.size(), 1);
    }

    void resultadosECabecalho_data() { AdicionarProdutos(); }
    void resultadosECabecalho()
    {
        QVERIFY(abrir());
        QCOMPARE(d().windowTitle(), QStringLiteral("Consulta Operadores"));
        QCOMPARE(c<QLabel>("LBL_CAMPO_PESQ")->text(), QStringLiteral("Nome Operador"));
        QVERIFY(c<QCheckBox>("CHE_INICIADO")->isChecked());

        procurar(QStringLiteral("joa"));
        // Typed text is upper-cased in the box itself, and the rows come back ordered by name as
        // code and name pairs.
        QCOMPARE(procura()->text(), QStringLiteral("JOA"));
        QCOMPARE(linhas(grade()), (QList<QStringList>{{"42", "JOANA D'ARC"}, {"7", "JOAO DA SILVA"}, {"43", "JOAQUIM BARBOSA"}}));
        QCOMPARE(cabecalho(grade()), (QStringList{QStringLiteral(" Código"), QStringLiteral(" Operador")}));
        // The count is padded to six digits: 3 becomes "000003".
        QCOMPARE(c<QLabel>("LBL_QT_REG")->text(), QStringLiteral("Números de registros encontrados..: 000003"));
        QVERIFY(QRegularExpression(QStringLiteral("^Tempo do processo: \\d\\d:\\d\\d:\\d\\d$")).match(c<QLabel>("LBL_TMP")->text()).hasMatch());
        // With CHE_INICIADO ticked, the LIKE pattern is the text followed by '%', a match at the
        // start of the name.
        QVERIFY(Global().UltimoSql.contains(QStringLiteral("NM_USU LIKE 'JOA%'")));
        QVERIFY(Global().UltimoSql.contains(QStringLiteral("Order By NM_USU")));
        // After a search with results, the focus moves to the grid on its first row, ready for
        // Return or a double click.
        QVERIFY(grade()->hasFocus());
        QCOMPARE(grade()->currentRow(), 0);
        QVERIFY(c<QLabel>("LBL_INF_ESC")->isHidden());
        QVERIFY(m_operador->dialogos.isEmpty());
        QCOMPARE(TextosCortados(m_dialogo.get()), QStringList());

        // Unticked, the text may be anywhere in the name.
        c<QCheckBox>("CHE_INICIADO")->setChecked(false);
        procura()->clear();
        procurar(QStringLiteral("joa"));
        // Unticked, MARIA JOAQUINA also matches and, ordered by name, comes fourth after the three
        // names starting with JOA.
        QCOMPARE(linhas(grade()).size(), 4);
        QCOMPARE(linhas(grade()).at(3), (QStringList{"44", "MARIA JOAQUINA"}));
    }

    void escolherLinha_data() { AdicionarProdutos(); }
    void escolherLinha()
    {
        QVERIFY(abrir());
        procurar(QStringLiteral("joa"));
        // Row 1 of the "JOA" results is code 7, JOAO DA SILVA. Double-clicking it accepts and
        // hides the dialog, and columns 0 and 1 go to the two return values.
        const QRect celula = grade()->visualRect(grade()->model()->index(1, 1));
        CliqueDuplo(grade()->viewport(), celula.center());
        QVERIFY(d().isHidden());
        QCOMPARE(d().result(), int(QDialog::Accepted));
        QCOMPARE(Pesquisa().RetornoPesq1, QStringLiteral("7"));
        QCOMPARE(Pesquisa().RetornoPesq2, QStringLiteral("JOAO DA SILVA"));
    }

    void enterNaGradeEscolhe_data() { AdicionarProdutos(); }
    void enterNaGradeEscolhe()
    {
        QVERIFY(abrir());
        procurar(QStringLiteral("joa"));
        // Row 2 is code 43, JOAQUIM BARBOSA; Return on the grid chooses it just as a double click
        // would.
        grade()->setCurrentCell(2, 0);
        QTest::keyClick(grade(), Qt::Key_Return);
        QVERIFY(d().isHidden());
        QCOMPARE(Pesquisa().RetornoPesq1, QStringLiteral("43"));
    }

    void escNaGradeVoltaAoTexto_data() { AdicionarProdutos(); }
    void escNaGradeVoltaAoTexto()
    {
        QVERIFY(abrir());
        procurar(QStringLiteral("joa"));
        QVERIFY(grade()->hasFocus());
        // Esc walks back one step at a time, grid to search box to field list, and the dialog
        // stays open throughout; Esc on the field list closes it, as escNaListaDeCamposFecha
        // shows.
        QTest::keyClick(grade(), Qt::Key_Escape);
        QVERIFY(procura()->hasFocus());
        QVERIFY(d().isVisible());
        QTest::keyClick(procura(), Qt::Key_Escape);
        QVERIFY(c<QComboBox>("CBO_CAMPOS")->hasFocus());
        QVERIFY(d().isVisible());
    }

    void apostrofo_data() { AdicionarProdutos(); }
    void apostrofo()
    {
        QVERIFY(abrir());
        // The apostrophe must reach the query without breaking it: exactly one row comes back and
        // no error dialog was recorded.
        procurar(QStringLiteral("carlos o'"));
        QCOMPARE(linhas(grade()), (QList<QStringList>{{"60", "CARLOS O'NEIL"}}));
        QVERIFY(m_operador->dialogos.isEmpty());
    }

    void asteriscoEhCuringa_data() { AdicionarProdutos(); }
    void asteriscoEhCuringa()
    {
        QVERIFY(abrir());
        // An asterisk is turned into '%' in the box itself, so "*oao" becomes "%OAO" and matches
        // only JOAO DA SILVA.
        procurar(QStringLiteral("*oao"));
        QCOMPARE(procura()->text(), QStringLiteral("%OAO"));
        QCOMPARE(linhas(grade()), (QList<QStringList>{{"7", "JOAO DA SILVA"}}));
    }

    void cpfReescrito_data() { AdicionarProdutos(); }
    void cpfReescrito()
    {
        QVERIFY(abrir());
        // Eleven digits are rewritten as 123456789-01 in the box. The results still include a name
        // that holds the plain digits, not at its start.
        procurar(QStringLiteral("12345678901"));
        QCOMPARE(procura()->text(), QStringLiteral("123456789-01"));
        QCOMPARE(linhas(grade()), (QList<QStringList>{{"50", "123456789-01 CONFERENTE"}, {"51", "CAIXA 12345678901 NOITE"}}));
    }

    void semResultado_data() { AdicionarProdutos(); }
    void semResultado()
    {
        QVERIFY(abrir());
        auto* aviso = c<QFrame>("FRAM_AVISO");
        // The warning frame is hidden again by the time procurar returns, so a 50 ms timer, firing
        // while the search processes events, records whether it was ever visible.
        bool avisoVisto = false;
        QTimer espia;
        QObject::connect(&espia, &QTimer::timeout, [&] { avisoVisto = avisoVisto || aviso->isVisible(); });
        espia.start(50);
        procurar(QStringLiteral("zzz"));
        espia.stop();
        QVERIFY(avisoVisto);
        QVERIFY(aviso->isHidden());
        QCOMPARE(d().linhasResultado(), 0);
        // With no match the grid keeps one blank row spanning every column, although
        // linhasResultado reports 0.
        QCOMPARE(linhas(grade()), (QList<QStringList>{QStringList(grade()->columnCount(), QString())}));
        QVERIFY(c<QLabel>("LBL_TMP")->text().startsWith(QStringLiteral("Tempo do processo: ")));
        QVERIFY(procura()->hasFocus());
        // The outer panel is enabled again once the search ends, even with no result.
        QVERIFY(c<QWidget>("painelExterno")->isEnabled());

        // The empty row is not a row to choose.
        CliqueDuplo(grade()->viewport(), grade()->visualRect(grade()->model()->index(0, 0)).center());
        QVERIFY(d().isVisible());
        QVERIFY(Pesquisa().RetornoPesq1.isEmpty());
    }

    void textoVazio_data() { AdicionarProdutos(); }
    void textoVazio()
    {
        QVERIFY(abrir());
        // An empty box sent by the button gives the data inconsistency message, and the focus goes
        // back to the box.
        c<QPushButton>("CMD_PESQ")->click();
        QCOMPARE(mensagens(), QStringList{QStringLiteral("Inconsistência de Dados: Informe valores para pesquisa!")});
        QVERIFY(c<QWidget>("painelExterno")->isEnabled());
        QVERIFY(procura()->hasFocus());
    }

    void textoSoDeBrancos_data() { AdicionarProdutos(); }
    // Only an empty text is refused: blanks are searched like any text.
    void textoSoDeBrancos()
    {
        QVERIFY(abrir());
        // A name starting with two blanks is added so that a search for two blanks has exactly one
        // match. setText fills the box without typing keys.
        QVERIFY(m_banco->executar(QStringLiteral("INSERT INTO GLB_USU (CD_USU, NM_USU, SENHA) VALUES (90, '  RECUADO', 'x')")));
        procura()->setText(QStringLiteral("  "));
        c<QPushButton>("CMD_PESQ")->click();
        QCOMPARE(mensagens(), QStringList());
        QCOMPARE(d().linhasResultado(), 1);
        // The blanks reach the LIKE pattern untrimmed; on failure QVERIFY2 prints the statement
        // that was built.
        QVERIFY2(Global().UltimoSql.contains(QStringLiteral("NM_USU LIKE '  %'")), qPrintable(Global().UltimoSql));
    }

    void escNaListaDeCamposFecha_data() { AdicionarProdutos(); }
    void escNaListaDeCamposFecha()
    {
        QVERIFY(abrir());
        auto* campos = c<QComboBox>("CBO_CAMPOS");
        campos->setFocus();
        // Esc on the field list rejects the dialog and leaves the return value empty.
        QTest::keyClick(campos, Qt::Key_Escape);
        QVERIFY(d().isHidden());
        QCOMPARE(d().result(), int(QDialog::Rejected));
        QVERIFY(Pesquisa().RetornoPesq1.isEmpty());
    }

    void modoLista_data() { AdicionarProdutos(); }
    void modoLista()
    {
        // abrir(1) opens list mode: Frame3 with ListView1 is shown, and its header texts are
        // compared trimmed.
        QVERIFY(abrir(1));
        auto* lista = c<QTreeWidget>("ListView1");
        QVERIFY(c<QFrame>("Frame3")->isVisible());
        QCOMPARE(lista->headerItem()->text(0).trimmed(), QStringLiteral("Código"));
        QCOMPARE(lista->headerItem()->text(1).trimmed(), QStringLiteral("Operador"));

        procurar(QStringLiteral("joa"));
        // Choosing row 0 twice adds it once: the second choice only warns. Row 1 is then added,
        // and the dialog stays open, unlike in grid mode.
        d().escolherLinha(0);
        d().escolherLinha(0);
        QCOMPARE(mensagens(), QStringList{QStringLiteral("Advertência: Item já informado na lista!")});
        d().escolherLinha(1);
        QCOMPARE(itensLista(lista), (QList<QStringList>{{"42", "JOANA D'ARC"}, {"7", "JOAO DA SILVA"}}));
        QVERIFY(d().isVisible());

        // Messages are cleared first, so the check below sees only the warning given for removing
        // with no item selected.
        m_operador->limpar();
        c<QPushButton>("CMD_DESMARCAITEM")->click();
        QCOMPARE(mensagens(), QStringList{QStringLiteral("Advertência: Escolha um item para ser removido!")});
        // Clicking selects JOANA, the first item, and removing it leaves JOAO. Row 2, JOAQUIM, is
        // then appended after it.
        QTest::mouseClick(lista->viewport(), Qt::LeftButton, Qt::NoModifier, lista->visualItemRect(lista->topLevelItem(0)).center());
        c<QPushButton>("CMD_DESMARCAITEM")->click();
        QCOMPARE(itensLista(lista), (QList<QStringList>{{"7", "JOAO DA SILVA"}}));
        d().escolherLinha(2);

        c<QPushButton>("CMD_CONFIRMA")->click();
        QVERIFY(d().isHidden());
        // Confirming hands back an empty pair followed by the items in list order; RetornoPesq1
        // stays empty in list mode.
        QCOMPARE(Pesquisa().ItensSelecionados,
                 (QList<QStringList>{{QString(), QString()}, {"7", "JOAO DA SILVA"}, {"43", "JOAQUIM BARBOSA"}}));
        QVERIFY(Pesquisa().RetornoPesq1.isEmpty());
    }

    // Four ways of leaving list mode with nothing kept, one set per database product.
    void modoListaSemItens_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("botao");
        for (const QString& p : ProdutosTeste()) {
            QTest::addRow("%s confirma lista vazia", qPrintable(p)) << p << "CMD_CONFIRMA";
            QTest::addRow("%s cancela", qPrintable(p)) << p << "CMD_CANCELA";
            QTest::addRow("%s desmarca todos e confirma", qPrintable(p)) << p << "CMD_DESMARCATODOS";
            QTest::addRow("%s fecha a janela", qPrintable(p)) << p << "fechar";
        }
    }
    void modoListaSemItens()
    {
        QFETCH(QString, botao);
        QVERIFY(abrir(1));
        procurar(QStringLiteral("joa"));
        // Except when confirming an empty list, one row is added first, so cancelling, unticking
        // all or closing must each discard it.
        if (botao != u"CMD_CONFIRMA")
            d().escolherLinha(0);
        if (botao == u"fechar") {
            d().close();
        } else {
            c<QPushButton>(qPrintable(botao))->click();
            if (botao == u"CMD_DESMARCATODOS") {
                QCOMPARE(c<QTreeWidget>("ListView1")->topLevelItemCount(), 0);
                c<QPushButton>("CMD_CONFIRMA")->click();
            }
        }
        QVERIFY(d().isHidden());
        // Every one of these endings hands back the single pair {"0", ""}. A confirmed list with
        // items starts with an empty pair instead.
        QCOMPARE(Pesquisa().ItensSelecionados, (QList<QStringList>{{QStringLiteral("0"), QString()}}));
    }

    void painelDeDatas_data() { AdicionarProdutos(); }
    void painelDeDatas()
    {
        QVERIFY(abrir());
        // A second field with BETWEEN is set before re-initialising the dialog, so that the field
        // list holds two entries.
        Pesquisa().CamposPesq[1] = {QStringLiteral("Data de cadastro"), QStringLiteral("DT_CAD"), QStringLiteral("BETWEEN")};
        d().InicializaVariaveis_Pesq(QStringLiteral("Consulta"), QStringLiteral("> Código(10),< Operador(35)"), QStringLiteral("0"),
                                     QString(), QStringLiteral("CD_USU, NM_USU"), QString(), 0, QStringLiteral("GLB_USU"));
        auto* campos = c<QComboBox>("CBO_CAMPOS");
        QCOMPARE(campos->count(), 2);
        auto* pesquisa = c<QPushButton>("CMD_PESQ");
        // The search button sits at x 554 beside the text panel and moves to 338 beside the date
        // panel. MSK_DT2's geometry is shifted by painelData's position so both rectangles are
        // compared in one frame.
        QCOMPARE(pesquisa->x(), 554);
        campos->setCurrentIndex(1);
        QVERIFY(c<QWidget>("painelData")->isVisible());
        QVERIFY(c<QWidget>("painelTexto")->isHidden());
        QCOMPARE(c<QLabel>("LBL_CAMPO_PESQ")->text(), QStringLiteral("Data de cadastro"));
        QCOMPARE(pesquisa->x(), 338);
        QVERIFY(!pesquisa->geometry().intersects(c<QLineEdit>("MSK_DT2")->geometry().translated(c<QWidget>("painelData")->pos())));
        QCOMPARE(c<QLineEdit>("MSK_DT1")->toolTip(), QStringLiteral("Informe a data de emissão do título"));
        // Going back to the text field brings back the text panel and the button's place at 554.
        campos->setCurrentIndex(0);
        QVERIFY(c<QWidget>("painelTexto")->isVisible());
        QCOMPARE(pesquisa->x(), 554);
    }
};

QTEST_MAIN(TestGlbConsulta)
#include "tst_glb_consulta.moc"

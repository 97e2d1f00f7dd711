// The non-visual part of the search: the column layout, the header row,
// the CPF/CNPJ rewrite, the condition built from what was typed, the count
// and time labels, and the values handed back for a chosen row.

#include "db/estado.h"
#include "services/consulta.h"

#include <QTest>

// Registers AlinhamentoColuna with the meta-type system, so that it and lists of it can go into
// QTest data columns and come back out through QFETCH.
Q_DECLARE_METATYPE(AlinhamentoColuna)

class TestConsulta : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void definicaoColunas_data();
    void definicaoColunas();
    void cabecalho_data();
    void cabecalho();
    void documento_data();
    void documento();
    void condicao_data();
    void condicao();
    void rotulos();
    void retornosLinha_data();
    void retornosLinha();

private:
    // Hold the global TipoBanco and FormatoData as they were before each test function, so that
    // cleanup can put them back.
    QString m_tipo, m_formato;
};

// Runs before every test function. It first saves the two globals, then forces SQL Server dates:
// the "entre datas" row depends on this, since its dates are passed as 20/05/2024 and must come
// out as '05/20/2024'.
void TestConsulta::init()
{
    m_tipo = Global().TipoBanco;
    m_formato = Global().FormatoData;
    // Date literals as the SQL Server installations write them.
    Global().TipoBanco = QStringLiteral("SQL SERVER");
    Global().FormatoData = QStringLiteral("mm/dd/yyyy");
}

// QTest calls this after each test function, even after a failed check, so the forced database
// type and date format never leak into other tests.
void TestConsulta::cleanup()
{
    Global().TipoBanco = m_tipo;
    Global().FormatoData = m_formato;
}

// The layout rows pin down the captions. "> Código(10)" becomes " Código   ", a leading space
// padded to width 10. A column with no alignment mark has no leading space and is padded to width
// plus one ("Nome(5)" gives six characters, Padrao). A caption longer than its width is kept whole
// with one space on each side, while the width stays 3. An empty layout yields no columns.
void TestConsulta::definicaoColunas_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QStringList>("legendas");
    QTest::addColumn<QList<int>>("larguras");
    QTest::addColumn<QList<AlinhamentoColuna>>("alinhamentos");
    QTest::newRow("login") << "> Código(10),< Operador(35)"
                           << QStringList{QStringLiteral(" Código   "), QStringLiteral(" Operador").leftJustified(35, u' ')}
                           << QList<int>{10, 35} << QList<AlinhamentoColuna>{AlinhamentoColuna::Direita, AlinhamentoColuna::Esquerda};
    QTest::newRow("sem marca ganha um a mais") << "Nome(5)" << QStringList{QStringLiteral("Nome  ")} << QList<int>{5}
                                               << QList<AlinhamentoColuna>{AlinhamentoColuna::Padrao};
    QTest::newRow("legenda maior que a largura") << "> Descrição longa(3)" << QStringList{QStringLiteral(" Descrição longa ")}
                                                 << QList<int>{3} << QList<AlinhamentoColuna>{AlinhamentoColuna::Direita};
    QTest::newRow("vazio") << "" << QStringList{} << QList<int>{} << QList<AlinhamentoColuna>{};
}

void TestConsulta::definicaoColunas()
{
    QFETCH(QString, layout);
    QFETCH(QStringList, legendas);
    QFETCH(QList<int>, larguras);
    QFETCH(QList<AlinhamentoColuna>, alinhamentos);
    const QList<ColunaGrade> colunas = DefinicaoColunas(layout);
    // If the counts differ, QCOMPARE returns here, so the loop below never indexes past the end of
    // the expected lists.
    QCOMPARE(colunas.size(), legendas.size());
    for (qsizetype i = 0; i < colunas.size(); ++i) {
        QCOMPARE(colunas[i].legenda, legendas[i]);
        QCOMPARE(colunas[i].largura, larguras[i]);
        QCOMPARE(colunas[i].alinhamento, alinhamentos[i]);
    }
}

// The header is the captions joined by tabs, with every digit and the widths removed and no
// padding. In "< Nome 2(20)" the digit goes but the space before it stays, which gives " Nome ".
// The last row feeds RetiraNumeros("A1B22C333") = "ABC" in as a layout, which has no marks and
// passes through unchanged.
void TestConsulta::cabecalho_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("cabecalho");
    QTest::newRow("login") << "> Código(10),< Operador(35)" << QStringLiteral(" Código\t Operador");
    QTest::newRow("digitos da legenda tambem saem") << "< Nome 2(20),> CPF(11)" << QStringLiteral(" Nome \t CPF");
    QTest::newRow("RetiraNumeros") << RetiraNumeros(QStringLiteral("A1B22C333")) << QStringLiteral("ABC");
}

void TestConsulta::cabecalho()
{
    QFETCH(QString, layout);
    QFETCH(QString, cabecalho);
    QCOMPARE(TextoCabecalhoGrade(layout), cabecalho);
}

// Anything that is not a digit is dropped before counting. Eleven digits are shown as a CPF
// ("123456789-01") and fourteen as a CNPJ ("12345678/0001-95"). Any other count, such as ten
// digits or a name, is not rewritten: ativo is false and digitos is empty.
void TestConsulta::documento_data()
{
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<bool>("ativo");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("digitos");
    QTest::newRow("cpf sem pontuacao") << "12345678901" << true << "123456789-01" << "12345678901";
    QTest::newRow("cpf com pontuacao") << "123.456.789-01" << true << "123456789-01" << "12345678901";
    QTest::newRow("cnpj") << "12.345.678/0001-95" << true << "12345678/0001-95" << "12345678000195";
    QTest::newRow("outros caracteres se perdem") << "CPF 12345678901" << true << "123456789-01" << "12345678901";
    QTest::newRow("dez digitos ficam") << "1234567890" << false << "1234567890" << "";
    QTest::newRow("nome") << "JOAO" << false << "JOAO" << "";
}

void TestConsulta::documento()
{
    QFETCH(QString, digitado);
    QFETCH(bool, ativo);
    QFETCH(QString, texto);
    QFETCH(QString, digitos);
    const DocumentoDigitado d = ReescreverDocumento(digitado);
    QCOMPARE(d.ativo, ativo);
    QCOMPARE(d.texto, texto);
    QCOMPARE(d.digitos, digitos);
}

// For LIKE, iniciando gives 'X%' and otherwise '%X%', with apostrophes doubled, and the operator
// is trimmed and upper-cased first. When digits are given, the typed form and the bare digits are
// ORed, and the digits are always matched anywhere. A fixed criterion goes first, joined with "
// And ". BETWEEN ignores the text and uses the two dates. Any other operator yields only the
// criterion and an empty order.
void TestConsulta::condicao_data()
{
    QTest::addColumn<QString>("coluna");
    QTest::addColumn<QString>("operador");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("iniciando");
    QTest::addColumn<QString>("digitos");
    QTest::addColumn<QString>("criterio");
    QTest::addColumn<QString>("esperada");
    QTest::addColumn<QString>("ordem");
    QTest::newRow("iniciando com") << "NM_USU" << "LIKE" << "JOA" << true << "" << "" << "NM_USU LIKE 'JOA%'" << "NM_USU";
    QTest::newRow("contendo") << "NM_USU" << "LIKE" << "JOA" << false << "" << "" << "NM_USU LIKE '%JOA%'" << "NM_USU";
    QTest::newRow("apostrofo dobrado") << "NM_USU" << "LIKE" << "D'ARC" << true << "" << "" << "NM_USU LIKE 'D''ARC%'" << "NM_USU";
    QTest::newRow("operador aparado e em maiusculas") << "NM_USU" << " like " << "JOA" << true << "" << "" << "NM_USU LIKE 'JOA%'" << "NM_USU";
    QTest::newRow("documento, iniciando")
        << "NM_CLI" << "LIKE" << "123456789-01" << true << "12345678901" << ""
        << "(NM_CLI LIKE '123456789-01%' OR NM_CLI LIKE '%12345678901%')" << "NM_CLI";
    QTest::newRow("documento, contendo")
        << "NM_CLI" << "LIKE" << "12345678/0001-95" << false << "12345678000195" << ""
        << "(NM_CLI LIKE '%12345678/0001-95%' OR NM_CLI LIKE '%12345678000195%')" << "NM_CLI";
    QTest::newRow("criterio fixo") << "NM_USU" << "LIKE" << "JOA" << true << "" << "STS_USU = 0" << "STS_USU = 0 And NM_USU LIKE 'JOA%'" << "NM_USU";
    QTest::newRow("entre datas") << "DT_CAD" << "BETWEEN" << "" << true << "" << ""
                                 << "DT_CAD BETWEEN '05/20/2024' AND '05/31/2024'" << "DT_CAD";
    QTest::newRow("outro operador: so o criterio") << "NM_USU" << "=" << "JOA" << true << "" << "STS_USU = 0" << "STS_USU = 0" << "";
    QTest::newRow("outro operador sem criterio") << "NM_USU" << "IN" << "JOA" << true << "" << "" << "" << "";
}

void TestConsulta::condicao()
{
    QFETCH(QString, coluna);
    QFETCH(QString, operador);
    QFETCH(QString, texto);
    QFETCH(bool, iniciando);
    QFETCH(QString, digitos);
    QFETCH(QString, criterio);
    QFETCH(QString, esperada);
    QFETCH(QString, ordem);
    // Every row gets the same two dates in dd/mm/yyyy; only the BETWEEN row uses them. "Campo" is
    // the field's caption, which does not appear in the condition.
    const CondicaoPesquisa c = MontarCondicaoPesquisa({QStringLiteral("Campo"), coluna, operador}, texto, iniciando, digitos,
                                                      QStringLiteral("20/05/2024"), QStringLiteral("31/05/2024"), criterio);
    QCOMPARE(c.condicao, esperada);
    QCOMPARE(c.ordem, ordem);
}

// The count is zero-padded to six digits, and a longer one is shown whole. The time is the gap as
// hh:mm:ss: 09:58:30 to 10:01:45 is 3 min 15 s. An end past midnight still gives the forward gap:
// 23:59:59 to 00:00:01 is two seconds.
void TestConsulta::rotulos()
{
    QCOMPARE(TextoQuantidadeRegistros(12), QStringLiteral("Números de registros encontrados..: 000012"));
    QCOMPARE(TextoQuantidadeRegistros(1234567), QStringLiteral("Números de registros encontrados..: 1234567"));
    QCOMPARE(TextoTempoProcesso(QTime(10, 0, 0), QTime(10, 0, 2)), QStringLiteral("Tempo do processo: 00:00:02"));
    QCOMPARE(TextoTempoProcesso(QTime(9, 58, 30), QTime(10, 1, 45)), QStringLiteral("Tempo do processo: 00:03:15"));
    QCOMPARE(TextoTempoProcesso(QTime(23, 59, 59), QTime(0, 0, 1)), QStringLiteral("Tempo do processo: 00:00:02"));
}

// col1 and col2 are cell indexes given as text. With both set, the first two returns are those
// cells exactly as shown, spaces included. With col2 empty, only the first return is filled,
// trimmed. The third and fourth returns are cells 2 and 3 whatever the indexes, and they stay
// empty when the row is shorter.
void TestConsulta::retornosLinha_data()
{
    QTest::addColumn<QStringList>("celulas");
    QTest::addColumn<QString>("col1");
    QTest::addColumn<QString>("col2");
    QTest::addColumn<QStringList>("retornos");
    QTest::newRow("duas colunas, como mostradas") << QStringList{QStringLiteral(" 7 "), QStringLiteral("JOAO DA SILVA ")} << "0" << "1"
                                                  << QStringList{QStringLiteral(" 7 "), QStringLiteral("JOAO DA SILVA "), QString(), QString()};
    QTest::newRow("so a primeira, aparada") << QStringList{QStringLiteral("7"), QStringLiteral(" JOAO ")} << "1" << ""
                                            << QStringList{QStringLiteral("JOAO"), QString(), QString(), QString()};
    QTest::newRow("terceira e quarta colunas") << QStringList{"1", "A", "B", "C", "D"} << "1" << "0" << QStringList{"A", "1", "B", "C"};
    QTest::newRow("tres colunas") << QStringList{"1", "A", "B"} << "0" << "1" << QStringList{"1", "A", "B", QString()};
}

void TestConsulta::retornosLinha()
{
    QFETCH(QStringList, celulas);
    QFETCH(QString, col1);
    QFETCH(QString, col2);
    QFETCH(QStringList, retornos);
    // The returns are global, so they are cleared first; otherwise a short row could see a fourth
    // value left over from the previous row.
    Pesquisa().limparRetornos();
    DefinirRetornosLinha(celulas, col1, col2);
    const EstadoPesquisa& p = Pesquisa();
    // The extra parentheses keep the commas of the braced list from being taken as separate macro
    // arguments.
    QCOMPARE((QStringList{p.RetornoPesq1, p.RetornoPesq2, p.RetornoPesq3, p.RetornoPesq4}), retornos);
}

QTEST_MAIN(TestConsulta)
#include "tst_consulta.moc"

// Two operators importing at the same time, each with a file of new
// customers: every key the program hands out (journal entry, customer
// code, card control number) is taken by one of them only, nothing turns
// into an occurrence, and the database ends with the rows of the same two
// files imported one after the other (the keys themselves in another
// order).

#include "apoiolote.h"

#include "app/lote/lote.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int LinhasPorArquivo = 150;

// `prefixo` keeps the two files' customers apart: names, registrations
// and cards of their own.
QStringList linhasDoTipo(const QString& tipo, int prefixo)
{
    QStringList linhas;
    for (int i = 1; i <= LinhasPorArquivo; ++i) {
        const QString nome = QStringLiteral("CLIENTE %1 %2").arg(prefixo).arg(i, 4, 10, QLatin1Char('0'));
        // The card's control part (its digits 7 to 16) tells the lines apart.
        // It falls from line to line: a card control number the member
        // import takes is the column's maximum plus one, and a partner's card
        // loaded later with that same control part would be the same card
        // (the key's lock cannot know the cards a file will bring).
        const QString cartao = QStringLiteral("0627814%1%2000").arg(prefixo).arg(LinhasPorArquivo + 1 - i, 8, 10, QLatin1Char('0'));
        if (tipo == u"conveniados")
            linhas << QStringLiteral("83451276000113#%1#%2#0#100,00#0#1").arg(nome).arg(prefixo * 10000 + i);
        else if (tipo == u"fidelidade")
            linhas << cartao + u'#' + nome
                    + QStringLiteral("##A#RUA A#CENTRO#FLORIANÓPOLIS#SC#88010-001#48#32251234#48##x@y.com#F#20/05/1980");
        else if (tipo == u"fidelidade-parcial")
            linhas << cartao + u'#' + nome + QStringLiteral("##A");
        else
            linhas << QStringLiteral("555#1#%1#2024-05-20#20#").arg(prefixo * 10000 + i);
    }
    return linhas;
}

} // namespace

class TestConcorrencia : public QObject {
    Q_OBJECT

private:
    BancoTeste m_db;

    QString pastaEntrada() const { return QDir::cleanPath(m_db.pastaAplicacao() + QStringLiteral("/../entrada")); }

    bool preparar(const QString& produto)
    {
        if (!m_db.criar(produto) || !PrepararBaseLote(m_db)) {
            qWarning("%s", qPrintable(m_db.erro()));
            return false;
        }
        return m_db.executar(QStringLiteral("INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI, CGC_CPF, CD_CID) VALUES (1, 100, 'EMPRESA', '83451276000113', 5)"))
            && m_db.executar(QStringLiteral("INSERT INTO RC_CLI_CONV (CD_EMP, CD_CONV, CD_CLI, FLAG_PRODUZIR_CARTAO) VALUES (1, 10, 100, 1)"))
            && m_db.executar(QStringLiteral("INSERT INTO RC_CLI_CONV_VINC_RC_CLI (CD_EMP, CD_CONV, CD_CLI) VALUES (1, 10, 100)"));
    }

    QStringList argumentos(const QString& tipo, const QString& arquivo)
    {
        return QStringList{QStringLiteral("--usuario"), QStringLiteral("7"), QStringLiteral("--tipo"), tipo, arquivo};
    }

    // What the two imports leave, without the order the keys came in: each
    // customer by its name, the keys as sets.
    QStringList estado()
    {
        QStringList r;
        r << QStringLiteral("== clientes")
          << LinhasTabela(m_db, QStringLiteral("SELECT RZ_CLI, CGC_CPF, NR_CARTAO_ANTIGO, VLR_CRED, MATRICULA, CD_PRECO_CLAS_CLIENTE, "
                                               "CD_PLANO_VENDA, ESP_CLI FROM RC_CLI"))
          << QStringLiteral("== vinculos")
          << LinhasTabela(m_db, QStringLiteral("SELECT R.RZ_CLI, C.CD_CONV, C.MATRICULA, C.VLR_CRED, C.STS_CRED FROM RC_CLI_CONV_RC_CLI C "
                                               "INNER JOIN RC_CLI R ON R.CD_EMP = C.CD_EMP AND R.CD_CLI = C.CD_CLI"))
          << QStringLiteral("== cartoes por cliente")
          << LinhasTabela(m_db, QStringLiteral("SELECT R.RZ_CLI, COUNT(*) FROM RC_CLI_FIDELI_CARTAO F INNER JOIN RC_CLI R "
                                               "ON R.CD_EMP = F.CD_EMP AND R.CD_CLI = F.CD_CLI GROUP BY R.RZ_CLI"))
          << QStringLiteral("== pedidos de cartao por cliente")
          << LinhasTabela(m_db, QStringLiteral("SELECT R.RZ_CLI, S.NR_CARTAO = F.NR_CARTAO FROM RC_CLI_FIDELI_CARTAO_SOLIC S "
                                               "INNER JOIN RC_CLI R ON R.CD_EMP = S.CD_EMP AND R.CD_CLI = S.CD_CLI "
                                               "INNER JOIN RC_CLI_FIDELI_CARTAO F ON F.CD_EMP = S.CD_EMP AND F.CD_CLI = S.CD_CLI"))
          << QStringLiteral("== codigos") << LinhasTabela(m_db, QStringLiteral("SELECT CD_CLI FROM RC_CLI"))
          // The member import's control numbers follow whatever maximum the
          // loyalty load has written by then: counted, never repeated.
          << QStringLiteral("== cartoes")
          << LinhasTabela(m_db, QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT NR_CARTAO), COUNT(DISTINCT NR_CONTROLE_CARTAO) "
                                               "FROM RC_CLI_FIDELI_CARTAO"))
          << QStringLiteral("== creditos")
          << LinhasTabela(m_db, QStringLiteral("SELECT CD_CLI, QTDE_PONTOS FROM RC_CLI_FIDELI_PONTOS_CREDITO"))
          << QStringLiteral("== diario")
          << LinhasTabela(m_db, QStringLiteral("SELECT ID, SITUACAO, ULTIMA_LINHA FROM KIVO_IMPORTACAO"));
        return r;
    }

    struct DoisLotes {
        ResultadoLote a;
        ResultadoLote b;
        qsizetype chegaram = 0; // runners that reached the barrier before it opened
    };

    // Starts two runners held at the barrier `variavel` names, opens it once
    // both are there (or after `esperaMs`), and waits for both to end.
    static DoisLotes rodarJuntos(const QStringList& argsA, const QStringList& argsB, const char* variavel, int esperaMs)
    {
        QTemporaryDir pasta;
        const QString barreira = pasta.filePath(QStringLiteral("largada"));
        const QMap<QString, QString> ambiente{{QString::fromLatin1(variavel), barreira}};
        QProcess pa;
        QProcess pb;
        IniciarLote(pa, argsA, ambiente);
        IniciarLote(pb, argsB, ambiente);
        DoisLotes r;
        if (!pa.waitForStarted(30000) || !pb.waitForStarted(30000)) {
            QTest::qFail("um dos lotes não iniciou", __FILE__, __LINE__);
            return r;
        }
        for (int i = 0; i < esperaMs / 5 && QDir(pasta.path()).entryList(QDir::Files).size() < 2; ++i)
            QThread::msleep(5);
        r.chegaram = QDir(pasta.path()).entryList(QDir::Files).size();
        QFile(barreira).open(QIODevice::WriteOnly);
        r.a = TerminarLote(pa);
        r.b = TerminarLote(pb);
        return r;
    }

    // The two files one after the other, then on a fresh database at the
    // same time (both wait at the start until the other is there too): the
    // rows must be the same.
    void compararComSequencia(const QString& produto, const QString& tipoA, const QStringList& linhasA, const QString& tipoB,
                              const QStringList& linhasB)
    {
        QVERIFY(preparar(produto));
        QString a = GravarEntrada(pastaEntrada(), QStringLiteral("a.txt"), linhasA);
        QString b = GravarEntrada(pastaEntrada(), QStringLiteral("b.txt"), linhasB);
        ResultadoLote r = RodarLote(argumentos(tipoA, a));
        QVERIFY2(r.codigo == SaidaLote::Sucesso, qPrintable(r.saida + r.erro));
        r = RodarLote(argumentos(tipoB, b));
        QVERIFY2(r.codigo == SaidaLote::Sucesso, qPrintable(r.saida + r.erro));
        const QStringList esperado = estado();
        m_db.destruir();

        QVERIFY(preparar(produto));
        a = GravarEntrada(pastaEntrada(), QStringLiteral("a.txt"), linhasA);
        b = GravarEntrada(pastaEntrada(), QStringLiteral("b.txt"), linhasB);
        const DoisLotes juntos = rodarJuntos(argumentos(tipoA, a), argumentos(tipoB, b), "KIVO_TESTE_BARREIRA", 15000);
        QVERIFY2(juntos.a.codigo == SaidaLote::Sucesso, qPrintable(juntos.a.saida + juntos.a.erro));
        QVERIFY2(juntos.b.codigo == SaidaLote::Sucesso, qPrintable(juntos.b.saida + juntos.b.erro));
        EsperarSessoesEncerradas(m_db);
        QCOMPARE(estado(), esperado);
    }

private slots:
    void cleanup() { m_db.destruir(); }

    void doisAoMesmoTempo_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("primeiro");
        QTest::addColumn<QString>("segundo");
        const QList<QPair<const char*, const char*>> pares{
            {"conveniados", "conveniados"},         {"conveniados", "fidelidade"},
            {"conveniados", "fidelidade-parcial"},  {"fidelidade", "fidelidade"},
            {"fidelidade", "fidelidade-parcial"},   {"fidelidade-parcial", "fidelidade-parcial"},
            {"pontos-avulso", "pontos-avulso"}};
        for (const QString& p : ProdutosTeste())
            for (const auto& [a, b] : pares)
                QTest::addRow("%s %s e %s", qPrintable(p), a, b) << p << QString::fromLatin1(a) << QString::fromLatin1(b);
    }

    void doisAoMesmoTempo()
    {
        QFETCH(QString, produto);
        QFETCH(QString, primeiro);
        QFETCH(QString, segundo);
        compararComSequencia(produto, primeiro, linhasDoTipo(primeiro, 1), segundo, linhasDoTipo(segundo, 2));
    }

    // Two files that list the same new people (a partner's file sent twice,
    // once resorted): together they must still make each person once, as
    // the second file run after the first finds the first one's customers.
    void mesmosClientesAoMesmoTempo_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("tipo");
        for (const QString& p : ProdutosTeste())
            for (const char* t : {"conveniados", "fidelidade", "fidelidade-parcial"})
                QTest::addRow("%s %s", qPrintable(p), t) << p << QString::fromLatin1(t);
    }

    void mesmosClientesAoMesmoTempo()
    {
        QFETCH(QString, produto);
        QFETCH(QString, tipo);
        const QStringList linhas = linhasDoTipo(tipo, 1);
        compararComSequencia(produto, tipo, linhas, tipo, QStringList(linhas.crbegin(), linhas.crend()));
    }

    // Two operators given the same partner file at the same instant: both
    // find it new in the journal, and only one may import it.
    void mesmoArquivoAoMesmoTempo_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("tipo");
        for (const QString& p : ProdutosTeste())
            for (const char* t : {"conveniados", "fidelidade", "pontos-avulso"})
                QTest::addRow("%s %s", qPrintable(p), t) << p << QString::fromLatin1(t);
    }

    void mesmoArquivoAoMesmoTempo()
    {
        QFETCH(QString, produto);
        QFETCH(QString, tipo);

        QVERIFY(preparar(produto));
        QString a = GravarEntrada(pastaEntrada(), QStringLiteral("a.txt"), linhasDoTipo(tipo, 1));
        ResultadoLote r = RodarLote(argumentos(tipo, a));
        QVERIFY2(r.codigo == SaidaLote::Sucesso, qPrintable(r.saida + r.erro));
        const QStringList esperado = estado();
        m_db.destruir();

        QVERIFY(preparar(produto));
        a = GravarEntrada(pastaEntrada(), QStringLiteral("a.txt"), linhasDoTipo(tipo, 1));
        // Both have asked the journal before either opens its entry.
        const DoisLotes juntos = rodarJuntos(argumentos(tipo, a), argumentos(tipo, a), "KIVO_TESTE_BARREIRA_DECISAO", 30000);
        QCOMPARE(juntos.chegaram, 2);
        const ResultadoLote& ra = juntos.a;
        const ResultadoLote& rb = juntos.b;
        const QList<int> codigos{ra.codigo, rb.codigo};
        QVERIFY2(codigos.contains(SaidaLote::Sucesso) && codigos.contains(SaidaLote::Falha), qPrintable(ra.saida + ra.erro + rb.saida + rb.erro));
        const ResultadoLote& recusado = ra.codigo == SaidaLote::Falha ? ra : rb;
        QVERIFY2((recusado.saida + recusado.erro).contains(QStringLiteral("por outra estação")), qPrintable(recusado.saida + recusado.erro));
        EsperarSessoesEncerradas(m_db);
        QCOMPARE(estado(), esperado);
    }
};

QTEST_GUILESS_MAIN(TestConcorrencia)
#include "tst_concorrencia.moc"

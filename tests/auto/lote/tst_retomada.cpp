// An import stopped at an exact point of a line — killed before the line
// runs, between its occurrences reaching the log and its commit, right
// after the commit, or cut off from the database there — and then resumed
// with --retomar ends with the same rows and the same log, byte for byte,
// as the same file imported without a stop. Each kind of import, on each
// product.

#include "apoiolote.h"

#include "app/lote/lote.h"
#include "db/configuracao.h"
#include "db/ini.h"
#include "jobs/importacao.h"

#include <QTest>

namespace {

struct Cenario {
    QStringList argumentos; // --tipo and its options
    QString log;
    QStringList linhas;
    QStringList fixture;    // statements run on the fresh database
};

// Eight lines per kind, with occurrences at lines 3 and 4 (where every
// stop lands) and after them, and rows written before and after.
Cenario cenario(const QString& tipo)
{
    Cenario c;
    c.argumentos = QStringList{QStringLiteral("--tipo"), tipo};
    if (tipo == u"pontos-avulso") {
        c.log = ArquivosLog::PontosAvulso;
        c.linhas = QStringList{"555#1#10#2024-05-20#20#", "999#9#1#2024-05-20#1#", "998#9#2#2024-05-20#1#",
                               "555#1#4#20-20-2024#1#",   "555#1#30#2024-05-21#20#", "1#2#3",
                               "555#1#40#2024-05-22#20#", "997#9#3#2024-05-20#1#"};
    } else if (tipo == u"pontos") {
        c.log = ArquivosLog::Pontos;
        c.fixture = QStringList{
            "INSERT INTO PDV_VD (CD_EMP, CD_FILIAL, CD_VD, DT_VD, NR_ECF, CD_CLI, ST_VD) VALUES "
            "(1, 12, 1, '2008-11-05', 47, 1, 0), (1, 12, 2, '2008-11-06', 48, 1, 0), (1, 12, 3, '2008-11-07', 49, 1, 0)",
            "INSERT INTO PDV_VD_IT (CD_EMP, CD_FILIAL, CD_VD, CD_IT, CD_PROD, TOT_IT) VALUES "
            "(1, 12, 1, 1, 10, 12.34), (1, 12, 1, 2, 11, 50), (1, 12, 2, 1, 10, 25), (1, 12, 3, 1, 10, 99.99)"};
        c.linhas = QStringList{"12#0#555#5/11#0#47", "12#0#999#5/11#0#48", "12#0#555#5/11#0#99", "12#0#555#xx#0#48",
                               "12#0#555#6/11#0#48", "12#0#555",           "12#0#555#7/11#0#49", "12#0#998#5/11#0#47"};
    } else if (tipo == u"fidelidade") {
        c.log = ArquivosLog::Fidelidade;
        const QString resto = QStringLiteral("#A#RUA A#CENTRO#FLORIANÓPOLIS#SC#88010-001#48#32251234#48##x@y.com#F#20/05/1980");
        const QString longe = QStringLiteral("#A#RUA B#CENTRO#LONGE#XX#88010-001#48#32251234#48##x@y.com#M#");
        c.linhas = QStringList{"0627814000000012340#ANA#" + resto,   "0627814000000012350#BIA#" + longe,
                               "0627814000000012360#CAIO#" + longe,  "0627814000000012370#DITO#" + longe,
                               "0627814000000012380#EVA#" + resto,   "555#MARIA SOUZA#" + resto,
                               "0627814000000012390#FABIO#" + resto, "0627814000000012400#GIL#" + longe};
    } else if (tipo == u"fidelidade-parcial") {
        c.log = ArquivosLog::Fidelidade;
        c.fixture = QStringList{"INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI, CGC_CPF) VALUES (1, 400, 'JOSE', '11144477735')",
                                "INSERT INTO RC_CLI_FIDELI_CARTAO (CD_EMP, CD_CLI, NR_CARTAO, NR_CONTROLE_CARTAO) VALUES (1, 400, '777', 2)"};
        c.linhas = QStringList{"0627814000000012340#ANA##A",          "0627814000000012350#BIA#111.444.777-35#A",
                               "0627814000000012360#CAIO#111.444.777-35#B", "0627814000000012370#DITO#111.444.777-35#A",
                               "0627814000000012380#EVA##B",           "555#MARIA SOUZA##A",
                               "0627814000000012390#FABIO##A",         "0627814000000012400#GIL#111.444.777-35#A"};
    } else if (tipo == u"mensagens") {
        c.log = ArquivosLog::Mensagem;
        c.fixture = QStringList{
            "INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI, CGC_CPF) VALUES (1, 50, 'EMPRESA', '555'), (1, 601, 'UM', '1'), "
            "(1, 602, 'DOIS', '2'), (1, 603, 'TRES', '3')",
            "INSERT INTO RC_CLI_CONV (CD_EMP, CD_CONV, CD_CLI) VALUES (1, 7, 50)",
            "INSERT INTO RC_CLI_CONV_RC_CLI (CD_EMP, CD_CONV, CD_CLI, MATRICULA) VALUES (1, 7, 601, '1'), (1, 7, 602, '2'), "
            "(1, 7, 603, '3')"};
        // Member 601 gets a second message after the stop: appended.
        c.linhas = QStringList{"555#1#Bom dia", "555#91#x", "555#92#x", "999#1#x",
                               "555#2#Ligar",   "555#93#x", "555#1#Passar no RH", "555#94#x"};
    } else {
        c.log = ArquivosLog::Convenio;
        // With the dismissal of the members the file does not list
        // (member 1005, not listed, is dismissed at the end).
        c.argumentos << QStringLiteral("--desativar");
        c.fixture = QStringList{
            "INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI, CGC_CPF, CD_CID) VALUES (1, 100, 'EMPRESA', '83451276000113', 5), "
            "(1, 1005, 'AUSENTE', '2', 5)",
            "INSERT INTO RC_CLI_CONV_RC_CLI (CD_EMP, CD_CONV, CD_CLI, MATRICULA, STS_CRED) VALUES (1, 10, 1005, '99', 0)",
            "INSERT INTO RC_CLI_CONV (CD_EMP, CD_CONV, CD_CLI, FLAG_PRODUZIR_CARTAO) VALUES (1, 10, 100, 1)",
            "INSERT INTO RC_CLI_CONV_VINC_RC_CLI (CD_EMP, CD_CONV, CD_CLI) VALUES (1, 10, 100)"};
        const QString a = QStringLiteral("83451276000113#");
        const QString b = QStringLiteral("11222333000181#");
        c.linhas = QStringList{a + "ANA#1#0#100,00#0#1", b + "BIA#2#0#100,00#0#1", b + "CAIO#3#0#100,00#0#1",
                               b + "DITO#4#0#100,00#0#1", a + "EVA#5#0#150,00#0#1", a + "FABIO#6#0#200,00#0#1",
                               b + "GIL#7#0#100,00#0#1",  a + "HUGO#8#0#100,00#0#1"};
    }
    return c;
}

struct Resultado {
    int codigo = -1;
    QStringList tabelas;
    QByteArray log;
};

} // namespace

class TestRetomada : public QObject {
    Q_OBJECT

private:
    BancoTeste m_db;
    // The uninterrupted run of each kind on each product, made once.
    QMap<QString, Resultado> m_referencias;

    QString pastaEntrada() const { return QDir::cleanPath(m_db.pastaAplicacao() + QStringLiteral("/../entrada")); }

    // A fresh database with the kind's data, lines committed two at a time
    // where the kind groups them, and the file written.
    bool preparar(const QString& produto, const Cenario& c, QString& arquivo)
    {
        if (!m_db.criar(produto) || !PrepararBaseLote(m_db)) {
            qWarning("%s", qPrintable(m_db.erro()));
            return false;
        }
        for (const QString& sql : c.fixture)
            if (!m_db.executar(sql))
                return false;
        GravarIni(Ini::SecaoOutros, Ini::LinhasPorTransacao, QStringLiteral("2"), m_db.arquivoIni());
        // The user may dismiss members (the member import's --desativar).
        GravarIni(Ini::SecaoOutros, QStringLiteral("Usuario Administrador"), QStringLiteral("7"), m_db.arquivoIni());
        arquivo = GravarEntrada(pastaEntrada(), QStringLiteral("arquivo.txt"), c.linhas);
        return !arquivo.isEmpty();
    }

    Resultado resultado(int codigo, const Cenario& c)
    {
        Resultado r;
        r.codigo = codigo;
        r.tabelas = TabelasDaImportacao(m_db);
        r.log = LerBytes(m_db.pastaAplicacao() + u'/' + c.log);
        return r;
    }

    Resultado referencia(const QString& produto, const QString& tipo)
    {
        const QString chave = produto + u' ' + tipo;
        if (!m_referencias.contains(chave)) {
            const Cenario c = cenario(tipo);
            QString arquivo;
            if (!preparar(produto, c, arquivo))
                return {};
            const ResultadoLote r = RodarLote(QStringList{"--usuario", "7"} + c.argumentos + QStringList{arquivo});
            if (r.codigo != SaidaLote::Ocorrencias)
                qWarning("%s%s", qPrintable(r.saida), qPrintable(r.erro));
            m_referencias.insert(chave, resultado(r.codigo, c));
            m_db.destruir();
        }
        return m_referencias.value(chave);
    }

private slots:
    void cleanup() { m_db.destruir(); }

    void interrompidaERetomada_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("ponto");
        for (const QString& p : ProdutosTeste())
            for (const char* tipo : {"conveniados", "fidelidade", "fidelidade-parcial", "pontos", "pontos-avulso", "mensagens"})
                for (const char* ponto : {"antes:4:matar", "log:4:matar", "confirmada:4:matar", "antes:4:queda", "log:4:queda"})
                    QTest::addRow("%s %s %s", qPrintable(p), tipo, ponto) << p << QString::fromLatin1(tipo) << QString::fromLatin1(ponto);
    }

    void interrompidaERetomada()
    {
        QFETCH(QString, produto);
        QFETCH(QString, tipo);
        QFETCH(QString, ponto);
        const Resultado esperado = referencia(produto, tipo);
        QCOMPARE(esperado.codigo, SaidaLote::Ocorrencias);
        QVERIFY(!esperado.log.isEmpty());

        const Cenario c = cenario(tipo);
        QString arquivo;
        QVERIFY(preparar(produto, c, arquivo));
        const QStringList argumentos = QStringList{"--usuario", "7"} + c.argumentos;
        const ResultadoLote parada = RodarLote(argumentos + QStringList{arquivo}, {{QStringLiteral("KIVO_TESTE_PONTO"), ponto}});
        if (ponto.endsWith(u"matar")) {
            QVERIFY2(parada.codigo == -2, qPrintable(parada.saida + parada.erro));
        } else {
            QCOMPARE(parada.codigo, SaidaLote::Falha);
            QVERIFY2(parada.saida.contains(QStringLiteral("interrompida por falha do banco de dados")), qPrintable(parada.saida));
        }
        EsperarSessoesEncerradas(m_db);
        // Stopped half-way: not everything is there yet.
        QVERIFY(TabelasDaImportacao(m_db) != esperado.tabelas
                || LerBytes(m_db.pastaAplicacao() + u'/' + c.log) != esperado.log);

        const ResultadoLote retomada = RodarLote(argumentos + QStringList{QStringLiteral("--retomar"), arquivo});
        QVERIFY2(retomada.saida.contains(QStringLiteral("Retomado após a última linha gravada")), qPrintable(retomada.saida));
        QCOMPARE(retomada.codigo, esperado.codigo);
        QCOMPARE(TabelasDaImportacao(m_db), esperado.tabelas);
        QCOMPARE(LerBytes(m_db.pastaAplicacao() + u'/' + c.log), esperado.log);
        // What the run carries from line to line made it across the stop.
        if (tipo == u"conveniados")
            QCOMPARE(m_db.valor(QStringLiteral("SELECT STS_CRED FROM RC_CLI_CONV_RC_CLI WHERE CD_CLI = 1005")).toInt(), 1);
        if (tipo == u"mensagens")
            QCOMPARE(m_db.valor(QStringLiteral("SELECT OBS FROM RC_CLI WHERE CD_CLI = 601")).toString(),
                     QStringLiteral("Bom dia\r\nPassar no RH"));
        // The journal says the file is done, with the log as it stands.
        const QList<QVariantList> diario = m_db.linhas(QStringLiteral("SELECT SITUACAO, ULTIMA_LINHA, TAMANHO_LOG FROM KIVO_IMPORTACAO"));
        QCOMPARE(diario.size(), 1);
        QCOMPARE(diario[0][0].toString(), QStringLiteral("CONCLUIDO"));
        QCOMPARE(diario[0][2].toLongLong(), qint64(esperado.log.size()));
    }
};

QTEST_GUILESS_MAIN(TestRetomada)
#include "tst_retomada.moc"

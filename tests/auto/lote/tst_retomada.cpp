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

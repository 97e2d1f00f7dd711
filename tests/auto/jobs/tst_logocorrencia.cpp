// The occurrence logs under a run: a line that cannot be written whole is
// not written at all and ends the job, the logs are closed to other users,
// and a user code above 32767 reaches the credits as it is.

#include "apoiotrabalhos.h"

#include "db/arquivos.h"
#include "db/configuracao.h"
#include "db/ini.h"
#include "db/estado.h"
#include "jobs/execucao.h"
#include "jobs/importacao.h"
#include "support/bancoteste.h"
#include "support/operadorteste.h"

#include <QTest>

#include <cerrno>
#include <sys/stat.h>

class TstLogOcorrencia : public QObject {
    Q_OBJECT

private:
    BancoTeste m_db;

    QString pastaEntrada() const { return QDir::cleanPath(m_db.pastaAplicacao() + QStringLiteral("/../entrada")); }
    QString log() const { return m_db.pastaAplicacao() + u'/' + ArquivosLog::PontosAvulso; }

    void rodar(const QStringList& linhas, EstadoExecucao& estado, PainelTeste& painel)
    {
        GravarEntrada(pastaEntrada(), QStringLiteral("avulso.txt"), linhas);
        OpcoesImportacao opcoes;
        opcoes.pasta = pastaEntrada();
        opcoes.arquivos = QStringList{QStringLiteral("avulso.txt")};
        std::unique_ptr<TrabalhoImportacao> trabalho = CriarTrabalho(TipoImportacao::PontosAvulso);
        QVERIFY(trabalho);
        trabalho->executar(opcoes, estado, painel);
    }

private slots:
    void cleanup()
    {
        DefinirFalhaGravacaoInjetada({});
        m_db.destruir();
    }

    void linhaQueNaoCabeEncerraOTrabalho_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<bool>("porLinha");
        for (const QString& p : ProdutosTeste()) {
            QTest::newRow(qPrintable(p + QStringLiteral(" por linha"))) << p << true;
            QTest::newRow(qPrintable(p + QStringLiteral(" agrupadas"))) << p << false;
        }
    }
    // The second occurrence meets a full disk: the log keeps the header and
    // the first line only, and the run ends through the error handler
    // instead of going on without its log. Lines sharing a transaction
    // write their occurrences together before the commit: the disk is full
    // at that one write, and the run stops at the first line that had one.
    void linhaQueNaoCabeEncerraOTrabalho()
    {
        QFETCH(QString, produto);
        QFETCH(bool, porLinha);
        QVERIFY2(m_db.criar(produto), qPrintable(m_db.erro()));
        if (porLinha) {
            QVERIFY(GravarIni(Ini::SecaoOutros, Ini::LinhasPorTransacao, QStringLiteral("1"), Global().ArquivoIni));
            Global().Conexao.fechar();
            QVERIFY(Conectar(Global().Conexao));
        }
        Global().CodigoUsuario = 7;
        OperadorTeste op;
        int escritas = 0;
        const int escritaCheia = porLinha ? 2 : 1;
        DefinirFalhaGravacaoInjetada([&](EtapaGravacao e, const QString&) {
            return e == EtapaGravacao::Acrescentar && ++escritas == escritaCheia ? ENOSPC : 0;
        });
        PainelTeste painel;
        EstadoExecucao estado;
        rodar({QStringLiteral("99999991#1#10#2024-05-20#20#"), QStringLiteral("99999992#2#10#2024-05-20#20#"),
               QStringLiteral("99999993#3#10#2024-05-20#20#")},
              estado, painel);

        const QStringList linhas = LinhasLog(log());
        if (porLinha) {
            QCOMPARE(linhas.size(), 1);
            QVERIFY2(linhas[0].startsWith(QStringLiteral("99999991\t1\t10\t")), qPrintable(linhas[0]));
            QVERIFY(LerBytes(log()).endsWith("\r\n"));
            QCOMPARE(painel.linhas.last(), TextoLinha(2));
        } else {
            QCOMPARE(linhas, QStringList());
            QCOMPARE(painel.linhas.last(), TextoLinha(1));
        }
        QCOMPARE(op.dialogos.size(), 1);
        QVERIFY2(op.dialogos[0].detalhe.contains(ArquivosLog::PontosAvulso), qPrintable(op.dialogos[0].detalhe));
        QVERIFY(!painel.infos.contains(QStringLiteral("Processo concluído.")));
    }

    void logSoParaDonoEGrupo_data() { AdicionarProdutos(); }
    void logSoParaDonoEGrupo()
    {
        QFETCH(QString, produto);
        QVERIFY2(m_db.criar(produto), qPrintable(m_db.erro()));
        Global().CodigoUsuario = 7;
        OperadorTeste op;
        PainelTeste painel;
        EstadoExecucao estado;
        const mode_t mascara = ::umask(0);
        rodar({QStringLiteral("99999991#1#10#2024-05-20#20#")}, estado, painel);
        ::umask(mascara);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(log()).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777u, 0640u);
    }

    void usuarioAcimaDe32767_data() { AdicionarProdutos(); }
    // The credits' CD_USU is an INT: user 40000 is written as 40000, not as
    // the -25536 a 16-bit code made of it.
    void usuarioAcimaDe32767()
    {
        QFETCH(QString, produto);
        QVERIFY2(m_db.criar(produto), qPrintable(m_db.erro()));
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI) VALUES (1, 321, 'CLIENTE')")));
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO RC_CLI_FIDELI_CARTAO (CD_EMP, CD_CLI, NR_CARTAO, NR_CONTROLE_CARTAO) "
                                             "VALUES (1, 321, '6392730000000001001', 1)")));
        Global().CodigoUsuario = 40000;
        OperadorTeste op;
        PainelTeste painel;
        EstadoExecucao estado;
        rodar({QStringLiteral("00000001#00000001#25#2024-05-20#20#")}, estado, painel);
        QCOMPARE(m_db.valor(QStringLiteral("SELECT CD_USU FROM RC_CLI_FIDELI_PONTOS_CREDITO")).toLongLong(), 40000LL);
        QVERIFY(op.dialogos.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstLogOcorrencia)
#include "tst_logocorrencia.moc"

// A database that fails under a run — the connection cut, the file made
// read only, the disk full — stops the run at the line it was on. No line
// is logged "not found" because the database could not answer, and in the
// window "Repetir" reconnects and carries on from the same line.

#include "apoiotrabalhos.h"

#include "db/configuracao.h"
#include "db/ini.h"
#include "db/estado.h"
#include "jobs/diario.h"
#include "jobs/execucao.h"
#include "jobs/importacao.h"
#include "support/bancoteste.h"
#include "support/derrubarconexao.h"
#include "support/operadorteste.h"

#include <QTest>

namespace {

class PainelSabotador : public PainelTeste {
public:
    QString linhaAlvo;
    std::function<void()> sabotar;
    void definirLinha(const QString& t) override
    {
        PainelTeste::definirLinha(t);
        if (t == linhaAlvo && sabotar) {
            auto f = std::move(sabotar);
            sabotar = nullptr;
            f();
        }
    }
};

} // namespace

class TestFalhaBanco : public QObject {
    Q_OBJECT

private:
    BancoTeste m_db;

    QString pastaEntrada() const { return QDir::cleanPath(m_db.pastaAplicacao() + QStringLiteral("/../entrada")); }
    QString log() const { return m_db.pastaAplicacao() + u'/' + ArquivosLog::PontosAvulso; }

    bool preparar(const QString& produto)
    {
        if (!m_db.criar(produto)) {
            qWarning("%s", qPrintable(m_db.erro()));
            return false;
        }
        Global().CodigoUsuario = 7;
        return m_db.executar(QStringLiteral("INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI) VALUES (1, 321, 'MARIA')"))
            && m_db.executar(QStringLiteral("INSERT INTO RC_CLI_FIDELI_CARTAO (CD_EMP, CD_CLI, NR_CARTAO, NR_CONTROLE_CARTAO) "
                                            "VALUES (1, 321, '555', 1)"));
    }

    // Five lines of card 555, the third with an unknown card (a real "not
    // found"), each crediting its own line number.
    // `retomar`: with the journal, resuming an interrupted import.
    void rodar(PainelTeste& painel, bool retomar = false)
    {
        GravarEntrada(pastaEntrada(), QStringLiteral("avulso.txt"),
                      {QStringLiteral("555#1#1#2024-05-20#20#"), QStringLiteral("555#1#2#2024-05-20#20#"),
                       QStringLiteral("999#9#3#2024-05-20#20#"), QStringLiteral("555#1#4#2024-05-20#20#"),
                       QStringLiteral("555#1#5#2024-05-20#20#")});
        OpcoesImportacao opcoes;
        opcoes.pasta = pastaEntrada();
        opcoes.arquivos = QStringList{QStringLiteral("avulso.txt")};
        if (retomar) {
            opcoes.diario = true;
            opcoes.decidirRepeticao = [](const QString&, const SituacaoDiario&) { return DecisaoRepeticao::Retomar; };
        }
        EstadoExecucao estado;
        std::unique_ptr<TrabalhoImportacao> trabalho = CriarTrabalho(TipoImportacao::PontosAvulso);
        QVERIFY(trabalho);
        trabalho->executar(opcoes, estado, painel);
    }

    QList<QVariantList> creditos()
    {
        return m_db.linhas(QStringLiteral("SELECT QTDE_PONTOS FROM RC_CLI_FIDELI_PONTOS_CREDITO WHERE CD_CLI = 321 ORDER BY QTDE_PONTOS"));
    }

private slots:
    void cleanup() { m_db.destruir(); }

    // Products × how many lines share a transaction: 1 commits every line,
    // 0 keeps the default group.
    static void produtosEGrupos()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<int>("linhasPorTransacao");
        for (const QString& p : ProdutosTeste()) {
            QTest::newRow(qPrintable(p + QStringLiteral(" por linha"))) << p << 1;
            QTest::newRow(qPrintable(p + QStringLiteral(" agrupadas"))) << p << 0;
        }
    }

    void definirLinhasPorTransacao(int linhas)
    {
        if (linhas == 0)
            return;
        QVERIFY(GravarIni(Ini::SecaoOutros, Ini::LinhasPorTransacao, QString::number(linhas), Global().ArquivoIni));
        Global().Conexao.fechar();
        QVERIFY(Conectar(Global().Conexao));
        QCOMPARE(Global().Conexao.linhasPorTransacao(), linhas);
    }

    // What a stop on line 4 leaves. Committing every line (or a group that
    // ended at line 3), lines 1 and 2 stay and the log holds only the real
    // "not found" of line 3. In an open group the three lines went with the
    // failure, their occurrence too, and the run says it stopped at line 1.
    void conferirParada(int linhasPorTransacao, const PainelTeste& painel)
    {
        if (linhasPorTransacao != 0) {
            QCOMPARE(LinhasLog(log()), QStringList{QStringLiteral("999\t9\t3\t20/05/2024\t20\tCliente não encontrado")});
            QCOMPARE(creditos(), (QList<QVariantList>{{1}, {2}}));
            QCOMPARE(painel.linhas.last(), TextoLinha(4));
        } else {
            QCOMPARE(LinhasLog(log()), QStringList());
            QCOMPARE(creditos(), QList<QVariantList>());
            QCOMPARE(painel.linhas.last(), TextoLinha(1));
        }
    }

    // The connection is cut on line 4: the run stops there, with nothing
    // half done, and a resume from the journal's mark completes the file
    // with each credit and each occurrence once.
    void conexaoPerdidaParaAExecucao_data() { produtosEGrupos(); }
    void conexaoPerdidaParaAExecucao()
    {
        QFETCH(QString, produto);
        QFETCH(int, linhasPorTransacao);
        QVERIFY(preparar(produto));
        definirLinhasPorTransacao(linhasPorTransacao);
        OperadorTeste op;
        PainelSabotador painel;
        painel.linhaAlvo = TextoLinha(4);
        painel.sabotar = [this] { QVERIFY(DerrubarConexao(m_db)); };
        rodar(painel, true);
        QVERIFY(!op.dialogos.isEmpty());
        QVERIFY(op.dialogos.last().repetirPermitido);
        QVERIFY(!painel.infos.contains(TextoProcessoConcluido()));
        Global().Conexao.fechar();
        QVERIFY(Conectar(Global().Conexao));
        conferirParada(linhasPorTransacao, painel);

        PainelTeste painel2;
        const qsizetype dialogosAntes = op.dialogos.size();
        rodar(painel2, true);
        QVERIFY2(painel2.infos.contains(TextoProcessoConcluido()),
                 qPrintable(op.dialogos.size() > dialogosAntes ? op.dialogos.last().detalhe : painel2.infos.join(u'|')));
        QCOMPARE(LinhasLog(log()), QStringList{QStringLiteral("999\t9\t3\t20/05/2024\t20\tCliente não encontrado")});
        QCOMPARE(creditos(), (QList<QVariantList>{{1}, {2}, {4}, {5}}));
    }

    // "Repetir" after the database is back: a new connection, the same
    // line again, and the run ends as if nothing had happened.
    void repetirReconectaESegue_data() { produtosEGrupos(); }
    void repetirReconectaESegue()
    {
        QFETCH(QString, produto);
        QFETCH(int, linhasPorTransacao);
        QVERIFY(preparar(produto));
        definirLinhasPorTransacao(linhasPorTransacao);
        OperadorTeste op;
        op.respostas << QStringLiteral("REPETIR");
        PainelSabotador painel;
        painel.linhaAlvo = TextoLinha(4);
        painel.sabotar = [this] { QVERIFY(DerrubarConexao(m_db)); };
        rodar(painel);
        QCOMPARE(op.dialogos.size(), 1);
        QVERIFY(painel.infos.contains(TextoProcessoConcluido()));
        QCOMPARE(LinhasLog(log()).size(), 1);
        QCOMPARE(creditos(), (QList<QVariantList>{{1}, {2}, {4}, {5}}));
    }

    // The window's journal: a file already imported is put to the
    // operator, who may refuse it or load it again; an interrupted one is
    // offered from the line after the last one committed.
    void diarioNaJanela_data() { AdicionarProdutos(); }
    void diarioNaJanela()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        const auto rodarComDiario = [&] {
            OpcoesImportacao opcoes;
            opcoes.pasta = pastaEntrada();
            opcoes.arquivos = QStringList{QStringLiteral("avulso.txt")};
            opcoes.diario = true;
            opcoes.decidirRepeticao = DecidirPeloOperador;
            EstadoExecucao estado;
            PainelTeste painel;
            CriarTrabalho(TipoImportacao::PontosAvulso)->executar(opcoes, estado, painel);
        };
        PainelTeste painel;
        rodar(painel); // without the journal: not known to it
        GravarEntrada(pastaEntrada(), QStringLiteral("avulso.txt"), {QStringLiteral("555#1#7#2024-05-20#20#")});
        rodarComDiario();
        QVERIFY(op.perguntas.isEmpty());
        QCOMPARE(creditos().size(), 5);
        rodarComDiario(); // "Não"
        QCOMPARE(op.perguntas.size(), 1);
        QVERIFY2(op.perguntas[0].contains(QStringLiteral("já foi importado")), qPrintable(op.perguntas[0]));
        QCOMPARE(creditos().size(), 5);
        op.respostasPerguntas << true;
        rodarComDiario(); // "Sim"
        QCOMPARE(creditos().size(), 6);

        // An interrupted import of another file: offered from line 3.
        GravarEntrada(pastaEntrada(), QStringLiteral("avulso.txt"),
                      {QStringLiteral("555#1#11#2024-05-20#20#"), QStringLiteral("555#1#12#2024-05-20#20#"),
                       QStringLiteral("555#1#13#2024-05-20#20#")});
        QString hash;
        qint64 tamanho = 0;
        QVERIFY(ResumoArquivo(pastaEntrada() + QStringLiteral("/avulso.txt"), hash, tamanho));
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO KIVO_IMPORTACAO (ID, TIPO, HASH_ARQUIVO, TAMANHO, SITUACAO, ULTIMA_LINHA) "
                                             "VALUES (99, '%1', '%2', %3, 'ANDAMENTO', 2)")
                                  .arg(ArquivosLog::PontosAvulso, hash)
                                  .arg(tamanho)));
        op.perguntas.clear();
        op.respostasPerguntas << true;
        rodarComDiario();
        QCOMPARE(op.perguntas.size(), 1);
        QVERIFY2(op.perguntas[0].contains(QStringLiteral("a partir da linha 3")), qPrintable(op.perguntas[0]));
        QCOMPARE(m_db.valor(QStringLiteral("SELECT COUNT(*) FROM RC_CLI_FIDELI_PONTOS_CREDITO WHERE QTDE_PONTOS > 10")).toInt(), 1);
        QCOMPARE(m_db.valor(QStringLiteral("SELECT SITUACAO FROM KIVO_IMPORTACAO WHERE ID = 99")).toString(), Diario::Concluido);
    }

    // The journal's questions say what a second import does to each kind's
    // own data, not the points and credits of every kind.
    void perguntaDoDiarioPorTipo_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("efeito");
        QTest::newRow("conveniados") << ArquivosLog::Convenio << "atualiza outra vez os conveniados";
        QTest::newRow("mensagens") << ArquivosLog::Mensagem << "grava outra vez as mensagens";
        QTest::newRow("fidelidade") << ArquivosLog::Fidelidade << "atualiza outra vez os clientes";
        QTest::newRow("pontos avulso") << ArquivosLog::PontosAvulso << "lança outra vez os créditos de pontos";
        QTest::newRow("pontos") << ArquivosLog::Pontos << "lança só os pontos que ainda faltam nas vendas";
    }
    void perguntaDoDiarioPorTipo()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, efeito);
        OperadorTeste op;
        op.respostasPerguntas << false << false << false;
        SituacaoDiario concluido;
        concluido.tipo = tipo;
        concluido.situacao = Diario::Concluido;
        QCOMPARE(DecidirPeloOperador(QStringLiteral("a.txt"), concluido), DecisaoRepeticao::Recusar);
        SituacaoDiario interrompido = concluido;
        interrompido.id = 3;
        interrompido.situacao = Diario::Interrompido;
        interrompido.ultimaLinha = 4;
        QCOMPARE(DecidirPeloOperador(QStringLiteral("a.txt"), interrompido), DecisaoRepeticao::Recusar);
        QCOMPARE(op.perguntas.size(), 3);
        QVERIFY2(op.perguntas[0].contains(QStringLiteral("Importar de novo ") + efeito + QStringLiteral(" das suas linhas.")),
                 qPrintable(op.perguntas[0]));
        QVERIFY2(op.perguntas[1].contains(QStringLiteral("a partir da linha 5")), qPrintable(op.perguntas[1]));
        QVERIFY2(op.perguntas[2].contains(QStringLiteral("Importar desde a primeira linha ") + efeito
                                          + QStringLiteral(" das linhas já gravadas.")),
                 qPrintable(op.perguntas[2]));
    }

    // Asynchronous commit: the server may lose the last lines of a run in a
    // crash, and their marks with them. A resume then redoes exactly those.
    void commitAssincronoPerdeEERetoma_data() { AdicionarProdutos(); }
    void commitAssincronoPerdeEERetoma()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        QVERIFY(GravarIni(Ini::SecaoOutros, Ini::CommitAssincrono, QStringLiteral("1"), Global().ArquivoIni));
        Global().Conexao.fechar();
        QVERIFY(Conectar(Global().Conexao));
        if (m_db.ehPostgres())
            QCOMPARE(m_db.valor(QStringLiteral("SHOW synchronous_commit")).toString(), QStringLiteral("off"));
        QStringList linhas;
        for (int i = 1; i <= 10; ++i)
            linhas << QStringLiteral("555#1#%1#2024-05-20#20#").arg(i);
        GravarEntrada(pastaEntrada(), QStringLiteral("avulso.txt"), linhas);
        OpcoesImportacao opcoes;
        opcoes.pasta = pastaEntrada();
        opcoes.arquivos = QStringList{QStringLiteral("avulso.txt")};
        opcoes.diario = true;
        opcoes.decidirRepeticao = [](const QString&, const SituacaoDiario&) { return DecisaoRepeticao::Retomar; };
        EstadoExecucao estado;
        PainelTeste painel;
        CriarTrabalho(TipoImportacao::PontosAvulso)->executar(opcoes, estado, painel);
        QCOMPARE(creditos().size(), 10);
        // What a crash takes away: the last three lines and their marks.
        QVERIFY(m_db.executar(QStringLiteral("DELETE FROM RC_CLI_FIDELI_PONTOS_CREDITO WHERE QTDE_PONTOS > 7")));
        QVERIFY(m_db.executar(QStringLiteral("UPDATE KIVO_IMPORTACAO SET ULTIMA_LINHA = 7, SITUACAO = 'ANDAMENTO', FIM = NULL")));
        PainelTeste painel2;
        CriarTrabalho(TipoImportacao::PontosAvulso)->executar(opcoes, estado, painel2);
        QList<QVariantList> esperado;
        for (int i = 1; i <= 10; ++i)
            esperado << QVariantList{i};
        const auto obtido = creditos();
        QCOMPARE(obtido.size(), 10);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(obtido[i][0].toDouble(), double(i + 1));
    }

    // SQLite made read only, or out of room, in the middle of the run: one
    // stop with the database's own message, not one occurrence per line.
    void armazenamento_data()
    {
        QTest::addColumn<QString>("comando");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<int>("linhasPorTransacao");
        // A full disk inside an open group cannot be staged here: filling
        // the file on the run's own connection makes SQLite undo the group
        // itself. With groups of three, lines 1 to 3 are committed when the
        // disk fills up before line 4.
        QTest::newRow("somente leitura por linha") << "PRAGMA query_only = ON" << "readonly" << 1;
        QTest::newRow("somente leitura agrupadas") << "PRAGMA query_only = ON" << "readonly" << 0;
        QTest::newRow("disco cheio por linha") << "PRAGMA max_page_count = 1" << "full" << 1;
        QTest::newRow("disco cheio em grupos de 3") << "PRAGMA max_page_count = 1" << "full" << 3;
    }
    void armazenamento()
    {
        QFETCH(QString, comando);
        QFETCH(QString, mensagem);
        QFETCH(int, linhasPorTransacao);
        QVERIFY(preparar(QStringLiteral("SQLITE")));
        definirLinhasPorTransacao(linhasPorTransacao);
        // Pages for the data of the run are taken beforehand, so that
        // "full" means the credits table cannot grow any more.
        OperadorTeste op;
        PainelSabotador painel;
        painel.linhaAlvo = TextoLinha(4);
        painel.sabotar = [&] {
            QSqlQuery q(Global().Conexao.banco());
            QVERIFY(q.exec(comando));
            if (comando.contains(QStringLiteral("max_page_count"))) {
                // No page to spare, and the credits' last page filled up, so
                // that the next credit needs a page the file cannot have.
                QSqlQuery n(Global().Conexao.banco());
                QVERIFY(n.exec(QStringLiteral("PRAGMA page_count")) && n.next());
                QSqlQuery c(Global().Conexao.banco());
                QVERIFY(c.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(n.value(0).toInt())));
                for (int i = 0; i < 100000; ++i) {
                    QSqlQuery f(Global().Conexao.banco());
                    if (!f.exec(QStringLiteral("INSERT INTO RC_CLI_FIDELI_PONTOS_CREDITO (CD_EMP, CD_CLI, QTDE_PONTOS) VALUES (1, 999, 0)")))
                        break;
                }
            }
        };
        rodar(painel);
        QCOMPARE(op.dialogos.size(), 1);
        QVERIFY2(op.dialogos[0].detalhe.contains(mensagem, Qt::CaseInsensitive), qPrintable(op.dialogos[0].detalhe));
        QVERIFY(!painel.infos.contains(TextoProcessoConcluido()));
        conferirParada(linhasPorTransacao, painel);
    }
};

QTEST_GUILESS_MAIN(TestFalhaBanco)
#include "tst_falhabanco.moc"

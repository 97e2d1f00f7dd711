// A look-up that fails under a run is never taken for "not found", in any
// job: a table another connection holds past the lock time-out
// (PostgreSQL), a table the statement cannot read (SQLite, whose line holds
// the database's write lock from its start, so that no other writer can
// stop its look-ups), a statement the server refuses (the SQL Server
// dialect, scripted). The line stops through the error handler: "Repetir"
// runs it again once the database answers, "Cancelar" stops the run there
// with nothing of the line written and no occurrence for it, and the run
// says which line to resume from.

#include "apoiotrabalhos.h"

#include "db/estado.h"
#include "db/sql.h"
#include "jobs/desativacao.h"
#include "jobs/execucao.h"
#include "jobs/importacao.h"
#include "support/bancoteste.h"
#include "support/operadorteste.h"
#include "support/trabalhosqlserver.h"

#include <QDate>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <functional>

namespace {

const QString Arquivo = QStringLiteral("entrada.txt");
const QString NomeTrava = QStringLiteral("kivo_teste_trava");

// One job as the table exercises it. Line 1 of its file writes nothing to
// the database (an occurrence of its own), line 2's first look-up of
// `tabela` is the one made to fail, line 3 is a good line.
struct CasoTrabalho {
    QString nome;
    TipoImportacao tipo;
    QStringList preparo;       // what the database holds before the run
    QStringList linhas;
    QString tabela;            // read by line 2 before anything else of the job reads it
    QString resumo;            // what the job wrote, one row per result line
    QStringList completo;      // the summary after the whole file
    QString log;               // the job's occurrence log
    QString ocorrenciaLinha1;  // its only line
    // Under the SQL Server dialect: the look-ups refused, one case each (the
    // first is line 2's first one), and the answers that take the lines
    // through every one of them to their writes.
    QStringList recusados;
    std::function<void(SqlServerSimulado&)> roteiro;
    bool corrigirVinculo = false;
    bool somenteSimulado = false;
};

QString LinhaFidelidade(const QString& cartao, const QString& nome, const QString& cpf)
{
    return cartao + u'#' + nome + u'#' + cpf
        + QStringLiteral("#ouro#RUA A#CENTRO#SAO JOSE#SC#88100000#48#3333-4444#48#3333-5555#x@y.com#F#20/05/1980");
}

// The agreement produces cards; with `existente` the line's member is
// customer 500, dismissed from agreement 20 with no recent sale, whose card
// the request repeats.
std::function<void(SqlServerSimulado&)> roteiroConveniados(bool existente)
{
    return [existente](SqlServerSimulado& sim) {
        sim.responderValor(QStringLiteral("^SELECT GETDATE\\(\\)$"), QDateTime(QDate(2026, 12, 15), QTime(10, 30)));
        sim.responder(QStringLiteral("From RC_CLI_CONV INNER JOIN RC_CLI_CONV_VINC_RC_CLI"),
                      {QStringLiteral("CD_CONV"), QStringLiteral("CD_CID"), QStringLiteral("CD_PRECO_CLAS_CLIENTE"),
                       QStringLiteral("CD_REGI"), QStringLiteral("FLAG_PRODUZIR_CARTAO")},
                      {{10, 5, QVariant(), 4, 1}});
        sim.responderValor(QStringLiteral("MAX\\(CD_CLI\\)"), 200);
        sim.responderValor(QStringLiteral("MAX\\(NR_CONTROLE_CARTAO\\)"), 6);
        if (!existente)
            return;
        // The holders of the number: customer 500, under the line's name.
        sim.responder(QStringLiteral("AS MATRICULA From"), {QStringLiteral("CD_CLI"), QStringLiteral("RZ_CLI"), QStringLiteral("MATRICULA")},
                      {{500, QStringLiteral("MARIA"), QStringLiteral("00000123")}});
        sim.responder(QStringLiteral("From RC_CLI R INNER JOIN RC_CLI_CONV_RC_CLI C"),
                      {QStringLiteral("CD_CONV"), QStringLiteral("VLR_DEB"), QStringLiteral("VLR_CRED"), QStringLiteral("STS_CRED")},
                      {{20, 0, 100, 1}});
        sim.responderValor(QStringLiteral("^Select NR_CARTAO From RC_CLI_FIDELI_CARTAO Where"), QStringLiteral("6392730000000001001"));
    };
}

QList<CasoTrabalho> Casos()
{
    QList<CasoTrabalho> casos;
    const QString resumoClientes = QStringLiteral("SELECT CD_CLI, RZ_CLI, CD_PRECO_CLAS_CLIENTE FROM RC_CLI ORDER BY CD_CLI");
    const QString cartaoCurto = QStringLiteral("00001\t12345\tNúmero do cartão com menos de 16 dígitos\t") + Arquivo;
    // The CPF belongs to customer 200, who holds no card: adopted, updated
    // and given a card, after every look-up of the load.
    const auto roteiroFidelidade = [](int cidade) {
        return [cidade](SqlServerSimulado& sim) {
            sim.responderValor(QStringLiteral("From EST_PROD_PRECO_DESC_CLAS_CLIENTE"), 5);
            sim.responder(QStringLiteral("From RC_CLI Where CGC_CPF"), {QStringLiteral("CD_CLI"), QStringLiteral("RZ_CLI")},
                          {{200, QStringLiteral("BRUNO")}});
            sim.responderValor(QStringLiteral("^Select CD_CID From GLB_CID"), cidade);
            sim.responderValor(QStringLiteral("^SELECT GETDATE\\(\\)"), QDateTime(QDate(2024, 5, 20), QTime(10, 30)));
            sim.responderValor(QStringLiteral("Max\\(CD_CLI\\)"), 41);
        };
    };
    // Each line's own look-ups (the statements that read a group's lines
    // ahead may fail too: the lines then look up for themselves).
    const QStringList consultasFidelidade{QStringLiteral("^Select CD_PRECO_CLAS_CLIENTE From EST_PROD_PRECO_DESC_CLAS_CLIENTE"),
                                          QStringLiteral("From RC_CLI_FIDELI_CARTAO Where NR_CARTAO ="),
                                          QStringLiteral("From RC_CLI Where NR_CARTAO_ANTIGO ="),
                                          QStringLiteral("^\\s*Select CD_CLI, RZ_CLI From RC_CLI Where CGC_CPF"),
                                          QStringLiteral("^Select NR_CARTAO From RC_CLI_FIDELI_CARTAO Where CD_CLI"),
                                          QStringLiteral("^Select NR_CARTAO_ANTIGO From RC_CLI Where CD_CLI"),
                                          QStringLiteral("^Select CD_CID From GLB_CID")};

    // The class look-up: read as "not found", the customer is written with
    // the class of "not found".
    casos << CasoTrabalho{QStringLiteral("fidelidade"), TipoImportacao::Fidelidade,
                          {QStringLiteral("INSERT INTO GLB_CID (CD_CID, DS_CID, UF) VALUES (8105, 'SAO JOSE', 'SC')"),
                           QStringLiteral("INSERT INTO EST_PROD_PRECO_DESC_CLAS_CLIENTE (CD_PRECO_CLAS_CLIENTE, DS_PRECO_CLAS_CLIENTE) VALUES (5, 'OURO')")},
                          {LinhaFidelidade(QStringLiteral("12345"), QStringLiteral("PRIMEIRO"), QString()),
                           LinhaFidelidade(QStringLiteral("1111111111111111111"), QStringLiteral("SEGUNDO"), QStringLiteral("52998224725")),
                           LinhaFidelidade(QStringLiteral("2222222222222222222"), QStringLiteral("TERCEIRO"), QStringLiteral("11144477735"))},
                          QStringLiteral("EST_PROD_PRECO_DESC_CLAS_CLIENTE"), resumoClientes,
                          {QStringLiteral("1|SEGUNDO|5"), QStringLiteral("2|TERCEIRO|5")}, ArquivosLog::Fidelidade, cartaoCurto,
                          consultasFidelidade, roteiroFidelidade(8105)};
    casos << CasoTrabalho{QStringLiteral("fidelidade parcial"), TipoImportacao::FidelidadeParcial,
                          {QStringLiteral("INSERT INTO GLB_CID (CD_CID, DS_CID, UF) VALUES (8327, 'FLORIANÓPOLIS', 'SC')"),
                           QStringLiteral("INSERT INTO EST_PROD_PRECO_DESC_CLAS_CLIENTE (CD_PRECO_CLAS_CLIENTE, DS_PRECO_CLAS_CLIENTE) VALUES (5, 'OURO')")},
                          {QStringLiteral("12345#PRIMEIRO##ouro"), QStringLiteral("1111111111111111111#SEGUNDO#52998224725#ouro"),
                           QStringLiteral("2222222222222222222#TERCEIRO#11144477735#ouro")},
                          QStringLiteral("EST_PROD_PRECO_DESC_CLAS_CLIENTE"), resumoClientes,
                          {QStringLiteral("1|SEGUNDO|5"), QStringLiteral("2|TERCEIRO|5")}, ArquivosLog::Fidelidade, cartaoCurto,
                          consultasFidelidade, roteiroFidelidade(8327)};

    // The card's current number: read as "not found", the line would be
    // "Cliente não encontrado" and the sale would earn nothing.
    casos << CasoTrabalho{QStringLiteral("pontos"), TipoImportacao::Pontos,
                          {QStringLiteral("INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI) VALUES (1, 321, 'MARIA')"),
                           QStringLiteral("INSERT INTO RC_CLI_FIDELI_CARTAO (CD_EMP, CD_CLI, NR_CARTAO, NR_CONTROLE_CARTAO) VALUES (1, 321, '555', 1)"),
                           QStringLiteral("INSERT INTO PDV_VD (CD_EMP, CD_FILIAL, CD_VD, DT_VD, NR_ECF, CD_CLI, ST_VD) VALUES "
                                          "(1, 12, 900, '2008-11-05', 47, 1, 0)"),
                           QStringLiteral("INSERT INTO PDV_VD (CD_EMP, CD_FILIAL, CD_VD, DT_VD, NR_ECF, CD_CLI, ST_VD) VALUES "
                                          "(1, 12, 901, '2008-11-05', 48, 1, 0)"),
                           QStringLiteral("INSERT INTO PDV_VD_IT (CD_EMP, CD_FILIAL, CD_VD, CD_IT, CD_PROD, TOT_IT) VALUES (1, 12, 900, 1, 10, 12.34)"),
                           QStringLiteral("INSERT INTO PDV_VD_IT (CD_EMP, CD_FILIAL, CD_VD, CD_IT, CD_PROD, TOT_IT) VALUES (1, 12, 901, 1, 10, 5)")},
                          {QStringLiteral("12#0#555#99/99#0#47"), QStringLiteral("12#0#555#5/11#0#47"), QStringLiteral("12#0#555#5/11#0#48")},
                          QStringLiteral("RC_CLI_FIDELI_CARTAO"),
                          QStringLiteral("SELECT V.CD_VD, V.CD_CLI, C.QTDE_PONTO_FIDEL FROM PDV_VD V LEFT JOIN PDV_VD_IT_FIDELI_CARTAO C"
                                         " ON C.CD_EMP = V.CD_EMP AND C.CD_FILIAL = V.CD_FILIAL AND C.CD_VD = V.CD_VD ORDER BY V.CD_VD"),
                          {QStringLiteral("900|321|2.47"), QStringLiteral("901|321|1")}, ArquivosLog::Pontos,
                          QStringLiteral("12\t0\t555\t99/99\t0\t47\tData inválida"),
                          {QStringLiteral("From RC_CLI_FIDELI_CARTAO Where NR_CARTAO"), QStringLiteral("From RC_CLI Where NR_CARTAO_ANTIGO"),
                           QStringLiteral("From PDV_VD Where"), QStringLiteral("FROM PDV_VD_IT A")},
                          [](SqlServerSimulado& sim) {
                              sim.responderValor(QStringLiteral("From RC_CLI_FIDELI_CARTAO Where NR_CARTAO"), 321);
                              sim.responder(QStringLiteral("From PDV_VD Where"),
                                            {QStringLiteral("CD_VD"), QStringLiteral("CD_CLI"), QStringLiteral("ST_VD")}, {{900, 1, 0}});
                              sim.responder(QStringLiteral("FROM PDV_VD_IT A"),
                                            {QStringLiteral("CD_EMP"), QStringLiteral("CD_FILIAL"), QStringLiteral("CD_IT"),
                                             QStringLiteral("TOT_IT"), QStringLiteral("QTDE_PONTO_FIDEL")},
                                            {{1, 12, 1, 12.34, QVariant()}});
                          }};
    casos << CasoTrabalho{QStringLiteral("pontos avulso"), TipoImportacao::PontosAvulso,
                          {QStringLiteral("INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI) VALUES (1, 321, 'MARIA')"),
                           QStringLiteral("INSERT INTO RC_CLI_FIDELI_CARTAO (CD_EMP, CD_CLI, NR_CARTAO, NR_CONTROLE_CARTAO) VALUES (1, 321, '555', 1)")},
                          {QStringLiteral("555#1#1#99/99/2024#20#"), QStringLiteral("555#1#2#2024-05-20#20#"),
                           QStringLiteral("555#1#3#2024-05-20#20#")},
                          QStringLiteral("RC_CLI_FIDELI_CARTAO"),
                          QStringLiteral("SELECT CD_CLI, QTDE_PONTOS FROM RC_CLI_FIDELI_PONTOS_CREDITO ORDER BY QTDE_PONTOS"),
                          {QStringLiteral("321|2"), QStringLiteral("321|3")}, ArquivosLog::PontosAvulso,
                          QStringLiteral("555\t1\t1\t99/99/2024\t20\tData inválida"),
                          {QStringLiteral("From RC_CLI_FIDELI_CARTAO Where NR_CARTAO"), QStringLiteral("From RC_CLI Where NR_CARTAO_ANTIGO")},
                          [](SqlServerSimulado& sim) {
                              sim.responderValor(QStringLiteral("From RC_CLI_FIDELI_CARTAO Where NR_CARTAO"), 321);
                          }};

    // The member: read as "not found", the message would be
    // "Matricula não encontrada".
    CasoTrabalho mensagens{QStringLiteral("mensagens"), TipoImportacao::Mensagens,
                           {QStringLiteral("INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI, CGC_CPF) VALUES (1, 50, 'EMPRESA', '555')"),
                            QStringLiteral("INSERT INTO RC_CLI_CONV (CD_EMP, CD_CONV, CD_CLI, DS_CONV) VALUES (1, 7, 50, 'CONVENIO')"),
                            QStringLiteral("INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI, OBS) VALUES (1, 900, 'MEMBRO', 'de antes')"),
                            QStringLiteral("INSERT INTO RC_CLI_CONV_RC_CLI (CD_EMP, CD_CONV, CD_CLI, MATRICULA) VALUES (1, 7, 900, '00000123')")},
                           {QStringLiteral("555#123"), QStringLiteral("555#123#Bom dia"), QStringLiteral("555#123#Ligar")},
                           QStringLiteral("RC_CLI_CONV_RC_CLI"), QStringLiteral("SELECT CD_CLI, OBS FROM RC_CLI WHERE CD_CLI = 900"),
                           {QStringLiteral("900|Bom dia\r\nLigar")}, ArquivosLog::Mensagem,
                           QStringLiteral("\t1\tQuantidade de dados insuficiênte para importação.\t") + Arquivo,
                           // Each line's own look-ups (see consultasFidelidade).
                           {QStringLiteral("^\\s*Select MIN\\(CD_CLI\\) From RC_CLI_CONV_RC_CLI"),
                            QStringLiteral("^\\s*Select RC_CLI_CONV.CD_CONV From RC_CLI_CONV INNER JOIN RC_CLI"),
                            QStringLiteral("^Select CD_CLI From KIVO_IMPORTACAO_MENSAGEM")},
                           [](SqlServerSimulado& sim) {
                               sim.responder(QStringLiteral("From RC_CLI_CONV INNER JOIN RC_CLI"), {QStringLiteral("CD_CONV")}, {{7}});
                               sim.responderValor(QStringLiteral("From RC_CLI_CONV_RC_CLI"), 900);
                           }};
    casos << mensagens;

    // The agreement: read as "not found", the member would be
    // "Convenio não encontrado".
    casos << CasoTrabalho{QStringLiteral("conveniados"), TipoImportacao::Conveniados,
                          {QStringLiteral("INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI, CGC_CPF, CD_CID) VALUES (1, 100, 'METALURGICA', '83451276000113', 5)"),
                           QStringLiteral("INSERT INTO RC_CLI_CONV (CD_EMP, CD_CONV, CD_CLI, DS_CONV, FLAG_PRODUZIR_CARTAO) VALUES (1, 10, 100, 'A', 0)"),
                           QStringLiteral("INSERT INTO RC_CLI_CONV_VINC_RC_CLI (CD_EMP, CD_CONV, CD_CLI) VALUES (1, 10, 100)")},
                          {QStringLiteral("83451276000113#SO O NOME"), QStringLiteral("83451276000113#MARIA#123#0#500,00#52998224725#1"),
                           QStringLiteral("83451276000113#JOANA#124#0#300,00#11144477735#1")},
                          QStringLiteral("RC_CLI_CONV_VINC_RC_CLI"),
                          QStringLiteral("SELECT A.MATRICULA, B.RZ_CLI FROM RC_CLI_CONV_RC_CLI A INNER JOIN RC_CLI B"
                                         " ON B.CD_EMP = A.CD_EMP AND B.CD_CLI = A.CD_CLI ORDER BY A.MATRICULA"),
                          {QStringLiteral("00000123|MARIA"), QStringLiteral("00000124|JOANA")}, ArquivosLog::Convenio,
                          QStringLiteral("\t1\t       Quantidade de dados insuficiênte para importação.\t") + Arquivo,
                          {QStringLiteral("From RC_CLI_CONV INNER JOIN RC_CLI_CONV_VINC_RC_CLI"),
                           QStringLiteral("^Select A.CD_CLI, B.RZ_CLI, .* From"),
                           QStringLiteral("^Select CD_CLI From RC_CLI Where CGC_CPF")},
                          roteiroConveniados(false)};
    // An existing member of another agreement, dismissed there, corrected
    // into this one: the look-ups of the correction and of the card
    // request. (The database cases above already stop at the agreement.)
    CasoTrabalho correcao = casos.last();
    correcao.nome = QStringLiteral("conveniados correcao");
    correcao.corrigirVinculo = true;
    correcao.somenteSimulado = true;
    correcao.recusados = QStringList{QStringLiteral("^\\s*Select C.CD_CONV, .* From RC_CLI R INNER JOIN RC_CLI_CONV_RC_CLI C"),
                                     QStringLiteral("From RC_VD_CONV"),
                                     QStringLiteral("^Select CD_CLI From RC_CLI_CONV_RC_CLI Where"),
                                     QStringLiteral("^Select NR_CARTAO From RC_CLI_FIDELI_CARTAO Where")};
    correcao.roteiro = roteiroConveniados(true);
    casos << correcao;
    return casos;
}

// A value as the summary writes it: decimals without the zeros a product
// may add after the point.
QString TextoResumo(const QVariant& v)
{
    if (v.isNull())
        return QStringLiteral("<null>");
    bool numero = false;
    const QString t = v.toString();
    const double d = t.toDouble(&numero);
    return numero && t.contains(u'.') ? NumeroSql(d) : t;
}

class PainelFalha : public PainelTeste, public AcompanhamentoExecucao {
public:
    void execucaoEncerrada(const ResumoExecucao& r) override { resumo = r; }
    ResumoExecucao resumo;
};

} // namespace

class TestFalhaConsulta : public QObject {
    Q_OBJECT

private:
    BancoTeste m_db;
    QString m_tabelaAusente;


    QStringList resumir(const QString& sql)
    {
        QStringList r;
        for (const QVariantList& linha : m_db.linhas(sql)) {
            QStringList c;
            for (const QVariant& v : linha)
                c << TextoResumo(v);
            r << c.join(u'|');
        }
        return r;
    }

    // The case's lines in the input file, as one run of its job.
    EntradaTrabalho entrada(const CasoTrabalho& caso, OpcoesImportacao opcoes = {})
    {
        opcoes.corrigirVinculo = caso.corrigirVinculo;
        return {caso.tipo, PastaEntrada(m_db), {{Arquivo, caso.linhas}}, opcoes};
    }

    void executar(const CasoTrabalho& caso, PainelFalha& painel)
    {
        EstadoExecucao estado;
        RodarTrabalho(entrada(caso), painel, estado);
    }

    // PostgreSQL: another connection holds the table in ACCESS EXCLUSIVE
    // mode, and the run's connection waits a moment at most for a lock.
    bool travarTabela(const QString& tabela)
    {
        QSqlDatabase trava = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), NomeTrava);
        trava.setDatabaseName(m_db.nomeDsn());
        if (!trava.open() || !trava.transaction())
            return false;
        QSqlQuery q(trava);
        if (!q.exec(QStringLiteral("LOCK TABLE ") + tabela + QStringLiteral(" IN ACCESS EXCLUSIVE MODE")))
            return false;
        QSqlQuery espera(Global().Conexao.banco());
        return espera.exec(QStringLiteral("SET lock_timeout = '300ms'"));
    }

    // SQLite: the table is not there when the look-up runs (a statement the
    // database refuses, as a conversion error is).
    bool esconderTabela(const QString& tabela)
    {
        m_tabelaAusente = tabela;
        return m_db.executar(QStringLiteral("ALTER TABLE ") + tabela + QStringLiteral(" RENAME TO ") + tabela + QStringLiteral("_FORA"));
    }

    void liberar()
    {
        if (QSqlDatabase::contains(NomeTrava)) {
            {
                QSqlDatabase trava = QSqlDatabase::database(NomeTrava, false);
                if (trava.isOpen()) {
                    trava.commit();
                    trava.close();
                }
            }
            QSqlDatabase::removeDatabase(NomeTrava);
        }
        if (!m_tabelaAusente.isEmpty()) {
            m_db.executar(QStringLiteral("ALTER TABLE ") + m_tabelaAusente + QStringLiteral("_FORA RENAME TO ") + m_tabelaAusente);
            m_tabelaAusente.clear();
        }
    }

private slots:
    void cleanup()
    {
        liberar();
        m_db.destruir();
    }

    // Each job × each way a look-up fails on a real database × the
    // operator's answer.
    void falhaNoBanco_data()
    {
        QTest::addColumn<int>("caso");
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("falha");
        QTest::addColumn<QString>("resposta");
        const QList<CasoTrabalho> casos = Casos();
        for (int i = 0; i < casos.size(); ++i) {
            if (casos[i].somenteSimulado)
                continue;
            const QList<QPair<QString, QString>> falhas{{QStringLiteral("POSTGRESQL"), QStringLiteral("tabela bloqueada")},
                                                        {QStringLiteral("SQLITE"), QStringLiteral("tabela ausente")}};
            for (const auto& [produto, falha] : falhas)
                for (const char* resposta : {"REPETIR", "CANCELAR"})
                    QTest::addRow("%s %s %s %s", qPrintable(casos[i].nome), qPrintable(produto), qPrintable(falha), resposta)
                        << i << produto << falha << QString::fromLatin1(resposta);
        }
    }

    void falhaNoBanco()
    {
        QFETCH(int, caso);
        QFETCH(QString, produto);
        QFETCH(QString, falha);
        QFETCH(QString, resposta);
        const CasoTrabalho c = Casos()[caso];
        QVERIFY(PrepararBancoTrabalho(m_db, produto));
        for (const QString& sql : c.preparo)
            QVERIFY(m_db.executar(sql));
        const QStringList antes = resumir(c.resumo);

        if (falha == u"tabela bloqueada")
            QVERIFY(travarTabela(c.tabela));
        else
            QVERIFY(esconderTabela(c.tabela));

        OperadorTeste op;
        // The database given back, as an operator would wait for it before
        // answering "Repetir".
        op.aoDialogo = [this] { liberar(); };
        op.respostas << resposta;
        PainelFalha painel;
        executar(c, painel);
        liberar();

        QCOMPARE(op.dialogos.size(), 1);
        QVERIFY(op.dialogos[0].repetirPermitido);
        QVERIFY(op.dialogos[0].cancelarPermitido);
        QVERIFY(!Global().Conexao.emTransacao());
        // Never "not found": line 2 logged nothing.
        const QString log = CaminhoLog(m_db, c.log);
        QCOMPARE(LinhasLog(log), QStringList{c.ocorrenciaLinha1});
        // Line 1 ran again with line 2 (their group was undone while the
        // operator decided): its occurrence is counted once, as logged.
        QCOMPARE(painel.resumo.desfechos.quantidade(Desfecho::Ocorrencia), 1);
        QCOMPARE(painel.resumo.desfechos.ocorrencias.size(), 1);
        if (resposta == u"REPETIR") {
            QCOMPARE(resumir(c.resumo), c.completo);
            QVERIFY(painel.infos.contains(TextoProcessoConcluido()));
            QVERIFY(!painel.resumo.interrompida);
        } else {
            QCOMPARE(resumir(c.resumo), antes);
            QVERIFY(!painel.infos.contains(TextoProcessoConcluido()));
            // What the command line reports: stopped at line 2 of the file.
            QVERIFY(painel.resumo.interrompida);
            QCOMPARE(QFileInfo(painel.resumo.arquivoParada).fileName(), Arquivo);
            QCOMPARE(painel.resumo.linhaParada, 2);
            QCOMPARE(painel.linhas.last(), TextoLinha(2));
        }
    }

    // The same jobs under the SQL Server dialect, each look-up of line 2 in
    // turn refused by the scripted server: once (the operator answers
    // "Repetir" and the statement answers the second time), or for good
    // ("Cancelar").
    void falhaNoSqlServer_data()
    {
        QTest::addColumn<int>("caso");
        QTest::addColumn<QString>("recusado");
        QTest::addColumn<QString>("resposta");
        const QList<CasoTrabalho> casos = Casos();
        for (int i = 0; i < casos.size(); ++i)
            for (const QString& recusado : casos[i].recusados)
                for (const char* resposta : {"REPETIR", "CANCELAR"})
                    QTest::addRow("%s: %s %s", qPrintable(casos[i].nome), qPrintable(recusado), resposta)
                        << i << recusado << QString::fromLatin1(resposta);
    }

    void falhaNoSqlServer()
    {
        QFETCH(int, caso);
        QFETCH(QString, recusado);
        QFETCH(QString, resposta);
        const CasoTrabalho c = Casos()[caso];
        QVERIFY(PrepararBancoTrabalho(m_db, QStringLiteral("SQLITE")));
        OperadorTeste op;
        op.respostas << resposta;
        PainelFalha painel;
        const QStringList comandos = RodarNoSqlServer(
            entrada(c),
            [&](SqlServerSimulado& sim) {
                sim.recusar(recusado, QStringLiteral("Lock request time out period exceeded."), resposta == u"REPETIR" ? 1 : -1);
                c.roteiro(sim);
            },
            painel);
        QCOMPARE(op.dialogos.size(), 1);
        QVERIFY(op.dialogos[0].repetirPermitido);
        QVERIFY2(op.dialogos[0].detalhe.endsWith(QStringLiteral("Lock request time out period exceeded.")),
                 qPrintable(op.dialogos[0].detalhe));
        QCOMPARE(LinhasLog(CaminhoLog(m_db, c.log)), QStringList{c.ocorrenciaLinha1});

        const QRegularExpression padrao(recusado, QRegularExpression::CaseInsensitiveOption);
        const QRegularExpression escrita(QStringLiteral("^\\s*(insert|update)\\b"), QRegularExpression::CaseInsensitiveOption);
        qsizetype primeiro = -1;
        int vezes = 0;
        int escritasDepois = 0;
        for (qsizetype i = 0; i < comandos.size(); ++i) {
            if (padrao.match(comandos[i]).hasMatch()) {
                ++vezes;
                if (primeiro < 0)
                    primeiro = i;
            } else if (primeiro >= 0 && escrita.match(comandos[i]).hasMatch() && !comandos[i].contains(QStringLiteral("KIVO_IMPORTACAO"))) {
                ++escritasDepois;
            }
        }
        QVERIFY(primeiro >= 0);
        if (resposta == u"REPETIR") {
            // The same look-up again, then the line's writes and line 3's.
            QVERIFY2(vezes >= 2, qPrintable(comandos.join(u'\n')));
            QVERIFY2(escritasDepois > 0, qPrintable(comandos.join(u'\n')));
            QVERIFY(painel.infos.contains(TextoProcessoConcluido()));
        } else {
            // Nothing written after the look-up that failed.
            QCOMPARE(vezes, 1);
            QVERIFY2(escritasDepois == 0, qPrintable(comandos.join(u'\n')));
            QVERIFY(!painel.infos.contains(TextoProcessoConcluido()));
            QCOMPARE(painel.resumo.linhaParada, 2);
        }
    }

    // The journal asked whether a file was imported before: unread, the
    // file is not taken for a new one (loaded and credited again); the run
    // stops before its first line.
    void diarioNaoLido()
    {
        QVERIFY(PrepararBancoTrabalho(m_db, QStringLiteral("SQLITE")));
        OperadorTeste op;
        PainelFalha painel;
        OpcoesImportacao opcoes;
        opcoes.diario = true;
        opcoes.decidirRepeticao = [](const QString&, const SituacaoDiario&) { return DecisaoRepeticao::Repetir; };
        const QStringList comandos = RodarNoSqlServer(
            {TipoImportacao::PontosAvulso, PastaEntrada(m_db), {{Arquivo, {QStringLiteral("555#1#2#2024-05-20#20#")}}}, opcoes},
            [](SqlServerSimulado& sim) {
                sim.recusar(QStringLiteral("FROM KIVO_IMPORTACAO WHERE TIPO"), QStringLiteral("Lock request time out period exceeded."));
            },
            painel);
        QCOMPARE(op.dialogos.size(), 1);
        QVERIFY2(op.dialogos[0].detalhe.endsWith(QStringLiteral("Lock request time out period exceeded.")),
                 qPrintable(op.dialogos[0].detalhe));
        QVERIFY(painel.resumo.interrompida);
        QCOMPARE(painel.resumo.linhas, 0);
        for (const QString& c : comandos)
            QVERIFY2(!c.startsWith(QStringLiteral("Insert"), Qt::CaseInsensitive), qPrintable(c));
    }

    // A member line run again after "Repetir" is the same line, not a gap
    // of a resumed file: the members absent from the file are still
    // dismissed at its end.
    void desativacaoDepoisDeRepetir()
    {
        QVERIFY(PrepararBancoTrabalho(m_db, QStringLiteral("SQLITE")));
        PermissaoDesativarAusentes() = [] { return true; };
        OperadorTeste op;
        op.respostas << QStringLiteral("REPETIR");
        PainelFalha painel;
        OpcoesImportacao opcoes;
        opcoes.desativar = true;
        const QStringList comandos = RodarNoSqlServer(
            {TipoImportacao::Conveniados, PastaEntrada(m_db),
             {{Arquivo,
               {QStringLiteral("83451276000113#MARIA#123#0#500,00#52998224725#1"),
                QStringLiteral("83451276000113#JOANA#124#0#300,00#11144477735#1")}}},
             opcoes},
            [](SqlServerSimulado& sim) {
                sim.recusar(QStringLiteral("^Select A.CD_CLI, B.RZ_CLI, .* From.*'00000124'"),
                            QStringLiteral("Lock request time out period exceeded."), 1);
                roteiroConveniados(false)(sim);
                sim.responderValor(QStringLiteral("MAX\\(CD_CONV_DEMITE\\)"), 31);
            },
            painel);
        PermissaoDesativarAusentes() = PermissaoPadraoDesativacao;
        QCOMPARE(op.dialogos.size(), 1);
        QVERIFY(painel.infos.contains(TextoProcessoConcluido()));
        QVERIFY2(comandos.filter(QStringLiteral("INSERT INTO WEB_CONV_DEMITE (")).size() == 1, qPrintable(comandos.join(u'\n')));
    }

    // On a server the member import reads a group's look-ups ahead: when
    // those statements fail, each line looks up for itself, and the member
    // that exists is found (read as "nobody", it would be created again).
    void adianteRecusadoConveniados_data()
    {
        QTest::addColumn<QString>("recusado");
        QTest::newRow("todas as leituras adiante") << QStringLiteral("^SELECT (0 AS |K\\.)KIVO_N");
        // The holders of the group's numbers, read in one statement joined
        // to their stored forms.
        QTest::newRow("titulares") << QStringLiteral("^SELECT K\\.KIVO_N, A\\.CD_CLI");
    }
    void adianteRecusadoConveniados()
    {
        QFETCH(QString, recusado);
        QVERIFY(PrepararBancoTrabalho(m_db, QStringLiteral("SQLITE")));
        OperadorTeste op;
        PainelFalha painel;
        const QStringList comandos = RodarNoSqlServer(
            {TipoImportacao::Conveniados, PastaEntrada(m_db), {{Arquivo, {QStringLiteral("83451276000113#MARIA#123#0#500,00#52998224725#1")}}}},
            [&recusado](SqlServerSimulado& sim) {
                sim.recusar(recusado, QStringLiteral("Lock request time out period exceeded."));
                // Answered, the holders read ahead would be nobody: the
                // member found only by the line's own look-up shows the
                // refusal was not taken for that answer.
                sim.responder(QStringLiteral("^SELECT K\\.KIVO_N, A\\.CD_CLI"),
                              {QStringLiteral("KIVO_N"), QStringLiteral("CD_CLI"), QStringLiteral("RZ_CLI"), QStringLiteral("MATRICULA")}, {});
                roteiroConveniados(true)(sim);
            },
            painel);
        QVERIFY(op.dialogos.isEmpty());
        QVERIFY(painel.infos.contains(TextoProcessoConcluido()));
        QVERIFY2(!comandos.filter(QRegularExpression(recusado)).isEmpty(), qPrintable(comandos.join(u'\n')));
        QVERIFY2(!comandos.filter(QRegularExpression(QStringLiteral("^Select A.CD_CLI, B.RZ_CLI"))).isEmpty(), qPrintable(comandos.join(u'\n')));
        QVERIFY2(comandos.filter(QRegularExpression(QStringLiteral("^Insert Into RC_CLI"))).isEmpty(), qPrintable(comandos.join(u'\n')));
    }

    // Resuming, the journal is asked whether a later import of the kind made
    // the log over: unread, the run does not go on with a log that would
    // get the occurrences of the lines it runs again a second time.
    void ultimaEntradaNaoLida()
    {
        QVERIFY(PrepararBancoTrabalho(m_db, QStringLiteral("SQLITE")));
        OperadorTeste op;
        PainelFalha painel;
        OpcoesImportacao opcoes;
        opcoes.diario = true;
        opcoes.decidirRepeticao = [](const QString&, const SituacaoDiario&) { return DecisaoRepeticao::Retomar; };
        const QStringList comandos = RodarNoSqlServer(
            {TipoImportacao::PontosAvulso, PastaEntrada(m_db),
             {{Arquivo, {QStringLiteral("555#1#2#2024-05-20#20#"), QStringLiteral("555#1#3#2024-05-20#20#")}}}, opcoes},
            [](SqlServerSimulado& sim) {
                sim.responder(QStringLiteral("FROM KIVO_IMPORTACAO WHERE TIPO = .* AND HASH_ARQUIVO"),
                              {QStringLiteral("ID"), QStringLiteral("SITUACAO"), QStringLiteral("ULTIMA_LINHA"), QStringLiteral("INICIO"),
                               QStringLiteral("FIM"), QStringLiteral("CD_USU"), QStringLiteral("TAMANHO_LOG")},
                              {{5, QStringLiteral("INTERROMPIDO"), 1, QString(), QString(), 7, 0}});
                sim.recusar(QStringLiteral("SELECT MAX\\(ID\\) FROM KIVO_IMPORTACAO WHERE TIPO"),
                            QStringLiteral("Lock request time out period exceeded."));
            },
            painel);
        QCOMPARE(op.dialogos.size(), 1);
        QVERIFY2(op.dialogos[0].detalhe.endsWith(QStringLiteral("Lock request time out period exceeded.")),
                 qPrintable(op.dialogos[0].detalhe));
        QVERIFY(painel.resumo.interrompida);
        QCOMPARE(painel.resumo.linhas, 0);
        for (const QString& c : comandos)
            QVERIFY2(!c.contains(QStringLiteral("RC_CLI_FIDELI_PONTOS_CREDITO")), qPrintable(c));
    }

    // The dismissal batch's key, read back after the batch is written: a
    // look-up that fails is reported as the failure it is (not as a batch
    // that was never written), and nobody is listed in a batch of a key
    // nobody read.
    void chaveDoLoteDeDemissao()
    {
        QVERIFY(PrepararBancoTrabalho(m_db, QStringLiteral("SQLITE")));
        PermissaoDesativarAusentes() = [] { return true; };
        OperadorTeste op;
        PainelFalha painel;
        OpcoesImportacao opcoes;
        opcoes.desativar = true;
        const QStringList comandos = RodarNoSqlServer(
            {TipoImportacao::Conveniados, PastaEntrada(m_db), {{Arquivo, {QStringLiteral("83451276000113#MARIA#123#0#500,00#52998224725#1")}}},
             opcoes},
            [](SqlServerSimulado& sim) {
                sim.recusar(QStringLiteral("MAX\\(CD_CONV_DEMITE\\)"), QStringLiteral("Lock request time out period exceeded."));
                roteiroConveniados(false)(sim);
            },
            painel);
        PermissaoDesativarAusentes() = PermissaoPadraoDesativacao;
        QCOMPARE(op.dialogos.size(), 1);
        QVERIFY2(op.dialogos[0].detalhe.endsWith(QStringLiteral("Lock request time out period exceeded.")),
                 qPrintable(op.dialogos[0].detalhe));
        QVERIFY(!painel.infos.contains(TextoProcessoConcluido()));
        QVERIFY(painel.resumo.interrompida);
        for (const QString& c : comandos)
            QVERIFY2(!c.contains(QStringLiteral("WEB_CONV_DEMITE_RC_CLI")) && !c.contains(QStringLiteral("WEB_CONV_DEMITE_WEB_CONV_USU")),
                     qPrintable(c));
    }
};

QTEST_GUILESS_MAIN(TestFalhaConsulta)
#include "tst_falhaconsulta.moc"
